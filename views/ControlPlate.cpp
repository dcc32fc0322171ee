/*
 * Shared drawing of the rounded control plate: getBounds sizes it, and fill chooses between a flat
 * fill and the hover gradient.
 */
#include "ControlPlate.h"

#include "ThemePalette.h"

namespace ControlPlate
{
    juce::Rectangle<float> getBounds (int width, int height)
    {
        return { 0.5f, 0.5f, juce::jmax (0.0f, (float) width - 1.0f), juce::jmax (0.0f, (float) height - 1.0f) };
    }

    void fillHighlighted (juce::Graphics& g, juce::Rectangle<float> plate)
    {
        const auto top = ThemePalette::controlBase.brighter (0.1f);
        // The gradient's ends sit at y 0 and at y equal to the plate's height, whatever the
        // plate's own y.
        g.setGradientFill (juce::ColourGradient (top, 0.0f, 0.0f, top.darker (1.0f), 0.0f, plate.getHeight(), false));
        g.fillRoundedRectangle (plate, cornerSize);
    }

    void fill (juce::Graphics& g, juce::Rectangle<float> plate, bool highlighted)
    {
        if (highlighted)
        {
            fillHighlighted (g, plate);
            return;
        }

        g.setColour (ThemePalette::controlBase);
        g.fillRoundedRectangle (plate, cornerSize);
    }
}
