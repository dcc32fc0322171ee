#pragma once

#include <juce_graphics/juce_graphics.h>

/** The rounded plate behind the plug-in's own buttons and pills, and its hover shading. */
namespace ControlPlate
{
    constexpr float cornerSize = 4.0f;

    /** Alpha of a disabled control's content. */
    constexpr juce::uint8 disabledAlpha = 0x4C;

    /** The plate of a control of this size: inset by half a pixel, so that its edges lie on
        pixel centres, and never of negative size. */
    juce::Rectangle<float> getBounds (int width, int height);

    /** Fills the plate with the hover shading: the control colour brightened by 0.1 at the top,
        blending down to that colour at half brightness at the plate's bottom edge. */
    void fillHighlighted (juce::Graphics& g, juce::Rectangle<float> plate);

    /** Fills the plate: the hover shading when highlighted, else the flat control colour. */
    void fill (juce::Graphics& g, juce::Rectangle<float> plate, bool highlighted);
}
