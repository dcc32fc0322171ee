#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The flat, themed style of the standard JUCE widgets in the plug-in's window (sliders, combo
    boxes, text buttons, labels, text editors, menus, alert windows, list boxes), and the one
    monospaced typeface, embedded in the plug-in, for every text.

    The editor owns one, installs it on itself and as the default look-and-feel while the window
    is open, and calls applyThemeColours after every theme change. JUCE 7 caches typefaces by
    name: whoever installs this as the default look-and-feel clears that cache
    (juce::Typeface::clearTypefaceCache) so that fonts already resolved pick up the embedded face.

    The plug-in's own buttons paint themselves and use none of this. Message thread only.
*/
class qVextrelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** Takes the palette's current colours (applyThemeColours). */
    qVextrelLookAndFeel();
    ~qVextrelLookAndFeel() override;

    /** Copies the palette's colours and sets the widgets' colour ids from them. Widgets show the
        new colours at their next repaint; the caller repaints what it needs to. */
    void applyThemeColours();

    /** The embedded regular face for every font, whatever family, weight or style it asks for;
        when the embedded face is unavailable, the font's own style in the plug-in's
        monospaced family. */
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font& font) override;

    /** The embedded regular face, made on the first call and shared by every instance for the
        life of the module; null when it could not be made. */
    static juce::Typeface::Ptr getEmbeddedTypeface();

    /** JUCE's alert window, drawn by this look-and-feel rather than the process-wide default
        (a window of its own would otherwise take the default, which belongs to whichever editor
        set it last). A window still open when this look-and-feel goes falls back to the default. */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    //==============================================================================
    void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawButtonText (juce::Graphics& g, juce::TextButton& button,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                      bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted,
                      bool shouldDrawButtonAsDown) override;

    void drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle style, juce::Slider& slider) override;
    int getSliderThumbRadius (juce::Slider& slider) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    //==============================================================================
    /** The side of a juce::ToggleButton's tick box for a button of this height. */
    static float getToggleTickSize (int buttonHeight);

    /** Where a juce::ToggleButton's text goes: right of the tick box and a 10-pixel gap. */
    static juce::Rectangle<int> getToggleTextArea (juce::Rectangle<int> buttonBounds);

    /** The radius of a rotary slider drawn into an area of this size (0 or less: only the track). */
    static int getRotaryRadius (int width, int height);

private:
    // Copies of the palette, renewed by applyThemeColours.
    juce::Colour backgroundColour, surfaceColour, borderColour, accentColour,
                 textColour, dimTextColour, panelColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (qVextrelLookAndFeel)
};
