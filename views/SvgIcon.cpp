#include "SvgIcon.h"

bool SvgIcon::setSvg (const juce::String& svgText)
{
    const auto xml = juce::XmlDocument::parse (svgText);

    if (xml == nullptr)
        return false;

    // Only a new drawable starts out black again: a kept one still carries its last colour.
    drawable = juce::Drawable::createFromSVG (*xml);
    carriedColour = juce::Colour (0xFF000000);
    return true;
}

void SvgIcon::draw (juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> area)
{
    if (drawable == nullptr)
        return;

    drawable->replaceColour (carriedColour, colour);
    carriedColour = colour;

    if (! area.isEmpty())
        drawable->drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}
