#include "PillButton.h"

#include "views/ControlPlate.h"
#include "views/UIFonts.h"

namespace
{
    constexpr float iconInset = 7.0f;   // from the plate's edge to the icon's area, each side
}

PillButton::PillButton (const juce::String& buttonText, juce::Colour colourToUse, float fontHeightToUse)
    : juce::Button (buttonText), colour (colourToUse), fontHeight (fontHeightToUse)
{
    setClickingTogglesState (true);
}

PillButton::~PillButton() = default;

void PillButton::setIcon (const juce::String& svgText)
{
    icon.setSvg (svgText);
    repaint();
}

void PillButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool)
{
    const auto plate = ControlPlate::getBounds (getWidth(), getHeight());
    auto contentColour = colour;

    // A disabled button (or one in a disabled parent) shows only its faded content.
    if (isEnabled())
        ControlPlate::fill (g, plate, shouldDrawButtonAsHighlighted);
    else
        contentColour = colour.withAlpha (ControlPlate::disabledAlpha);

    if (icon.isSet())
    {
        // reduced never goes below an empty area: a button too small for the inset draws no icon.
        icon.draw (g, contentColour, plate.reduced (iconInset));
        return;
    }

    juce::AttributedString label;
    label.append (getButtonText(), UIFonts::getMonoBoldFont (fontHeight), contentColour);
    label.setJustification (juce::Justification::centred);
    label.setWordWrap (juce::AttributedString::byWord);

    const auto bounds = getLocalBounds().toFloat();
    juce::TextLayout layout;
    layout.createLayout (label, bounds.getWidth(), bounds.getHeight());
    layout.draw (g, bounds);
}
