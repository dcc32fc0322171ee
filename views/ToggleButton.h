#pragma once

#include "SvgIcon.h"
#include "ToggleParameterBinding.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The plug-in's own on/off switch (not juce::ToggleButton): it paints itself as text alone,
    an icon followed by its text, or an icon alone; a switched-on button shows its colour on the
    icon with a soft glow behind it. It can be bound to a boolean parameter.

    Clicking toggles the state; owners may turn that off with setClickingTogglesState (false).
    Icons are SVG texts drawn in black ("#000000"), which the button recolours as it paints.
*/
class ToggleButton : public juce::Button
{
public:
    ToggleButton (const juce::String& buttonText, juce::Colour colour, float fontHeight);
    ~ToggleButton() override;

    /** An icon drawn to the left of the text, iconSize pixels square (0: the button's height
        less 6). Text that does not parse as XML keeps the current icon; the size is taken anyway. */
    void setIcon (const juce::String& svgText, float iconSize);

    /** An icon that replaces the whole content: no text is drawn while it is set. */
    void setIconOnly (const juce::String& svgText);

    /** The colour of the icon and the glow while switched on. */
    void setButtonColour (juce::Colour newColour);

    /** Binds the toggle state to the parameter in both directions, replacing any binding; the
        state takes the parameter's value at once. An ID the tree does not hold leaves the
        button unbound. Host automation on the audio thread reaches the button through a timer
        while its window is showing (see ToggleParameterBinding). */
    void attachToParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterID);

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    void paintIconAndText (juce::Graphics& g, juce::Rectangle<float> bounds,
                           juce::Colour textColour, juce::Colour iconColourNow);

    juce::Colour colour;
    float fontHeight;
    SvgIcon iconOnly;
    SvgIcon icon;
    float iconSize = 0.0f;
    std::unique_ptr<ToggleParameterBinding> parameterBinding;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleButton)
};
