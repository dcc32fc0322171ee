#pragma once

#include "views/SvgIcon.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The plug-in's rounded push button: its text, or an icon in place of the text, in one colour on
    a flat rounded plate that lightens under the pointer. It paints itself; the look-and-feel's
    button drawing does not apply, and it does not show its toggle state.

    Clicking toggles the state unless the owner turns that off (setClickingTogglesState).
    With an icon set, the button's text is not drawn and serves as its name.
*/
class PillButton : public juce::Button
{
public:
    PillButton (const juce::String& buttonText, juce::Colour colour, float fontHeight);
    ~PillButton() override;

    /** An icon drawn in place of the text, from SVG text drawn in black. Text that is not XML
        keeps the current icon; XML that is not SVG removes it. */
    void setIcon (const juce::String& svgText);

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::Colour colour;
    float fontHeight;
    SvgIcon icon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PillButton)
};
