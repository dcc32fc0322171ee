#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** An icon made from SVG text drawn in black ("#000000"), recoloured each time it is drawn.

    The drawable keeps the colour it was last drawn in, so each draw replaces that colour by the
    new one and remembers it.
*/
class SvgIcon
{
public:
    /** Parses the text. XML replaces the icon: with a drawable for SVG, with none for other XML.
        Text that is not XML keeps the current icon, and the colour it carries; returns false then. */
    bool setSvg (const juce::String& svgText);

    bool isSet() const noexcept   { return drawable != nullptr; }

    /** Recolours the icon and draws it centred and scaled to fit into the area, proportions kept;
        nothing is drawn into an empty area. */
    void draw (juce::Graphics& g, juce::Colour colour, juce::Rectangle<float> area);

private:
    std::unique_ptr<juce::Drawable> drawable;
    juce::Colour carriedColour { 0xFF000000 };
};
