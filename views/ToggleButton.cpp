#include "ToggleButton.h"

#include "ControlPlate.h"
#include "ThemePalette.h"
#include "UIFonts.h"

namespace
{
    constexpr float contentInset = 3.0f;      // each side, around an icon-only drawable
    constexpr float iconTextGap = 10.0f;
    constexpr float glowRadiusFactor = 1.2f;  // glow radius as a multiple of the icon size
    constexpr juce::uint8 glowAlpha = 0x26;
}

ToggleButton::ToggleButton (const juce::String& buttonText, juce::Colour colourToUse, float fontHeightToUse)
    : juce::Button (buttonText), colour (colourToUse), fontHeight (fontHeightToUse)
{
    setClickingTogglesState (true);
}

ToggleButton::~ToggleButton()
{
    // The binding listens to this button: it goes before anything else of it.
    parameterBinding.reset();
}

void ToggleButton::setIcon (const juce::String& svgText, float newIconSize)
{
    icon.setSvg (svgText);
    iconSize = newIconSize;
    repaint();
}

void ToggleButton::setIconOnly (const juce::String& svgText)
{
    iconOnly.setSvg (svgText);
    repaint();
}

void ToggleButton::setButtonColour (juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void ToggleButton::attachToParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID)
{
    // The old binding goes first: the new one sets the toggle state with a click notification
    // at once, which the old one would otherwise write into its own parameter.
    parameterBinding.reset();

    if (auto* parameter = state.getParameter (parameterID))
        parameterBinding = std::make_unique<ToggleParameterBinding> (*parameter, *this, state.undoManager);
}

void ToggleButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto bounds = ControlPlate::getBounds (getWidth(), getHeight());

    if (shouldDrawButtonAsHighlighted)
        ControlPlate::fillHighlighted (g, bounds);

    auto textColour = ThemePalette::textDim;
    auto iconColourNow = textColour;

    if (! isEnabled())
    {
        textColour = ThemePalette::textDim.withAlpha (ControlPlate::disabledAlpha);
        iconColourNow = textColour;
    }
    else if (getToggleState())
    {
        textColour = ThemePalette::textSecondary;
        iconColourNow = colour;
    }
    else if (shouldDrawButtonAsHighlighted)
    {
        textColour = ThemePalette::textMuted;
        iconColourNow = textColour;
    }

    if (iconOnly.isSet())
    {
        iconOnly.draw (g, iconColourNow, bounds.reduced (contentInset));
    }
    else if (icon.isSet())
    {
        paintIconAndText (g, bounds, textColour, iconColourNow);
    }
    else
    {
        g.setColour (textColour);
        g.setFont (UIFonts::getMonoBoldFont (fontHeight));
        g.drawText (getButtonText(), bounds, juce::Justification::centred, true);
    }
}

void ToggleButton::paintIconAndText (juce::Graphics& g, juce::Rectangle<float> bounds,
                                     juce::Colour textColour, juce::Colour iconColourNow)
{
    const auto font = UIFonts::getMonoBoldFont (fontHeight);

    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText (font, getButtonText(), 0.0f, 0.0f);
    const auto textWidth = glyphs.getBoundingBox (0, -1, true).getWidth();

    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    const auto side = iconSize > 0.0f ? iconSize : juce::jmax (0.0f, h - 2.0f * contentInset);

    // Icon and text form one group centred in the button; a text wider than the button is not
    // cut: the group then reaches past both edges and is clipped there.
    const auto x0 = (w / 2.0f + 0.5f) - (side + iconTextGap + textWidth) / 2.0f;
    const auto y0 = (h / 2.0f + 0.5f) - side / 2.0f;

    if (side > 0.0f)
    {
        if (getToggleState() && isEnabled())
        {
            const juce::Point<float> centre { x0 + side / 2.0f, y0 + side / 2.0f };
            const auto radius = glowRadiusFactor * side;

            g.setGradientFill (juce::ColourGradient (colour.withAlpha (glowAlpha), centre,
                                                     colour.withAlpha ((juce::uint8) 0), centre.translated (radius, 0.0f),
                                                     true));
            g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));
        }

        icon.draw (g, iconColourNow, { x0, y0, side, side });
    }

    g.setColour (textColour);
    g.setFont (font);
    g.drawText (getButtonText(), juce::Rectangle<float> (x0 + side + iconTextGap, 0.5f, textWidth, h),
                juce::Justification::centredLeft, true);
}
