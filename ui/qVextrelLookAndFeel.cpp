/*
 * Gives the plug-in's JUCE widgets one themed look. applyThemeColours copies the palette into
 * member colours and JUCE colour ids, and the drawing overrides read those members, so the
 * constructor calls it before anything can paint. Every font resolves to one typeface built from
 * embedded binary data. The data is checked for a font header before FreeType sees it, and the
 * typeface is kept in a singleton that JUCE deletes at shutdown; when it cannot be made, fonts
 * fall back to the monospaced family. Alert windows are bound to this instance, and the destructor
 * hands any desktop window still using it back to the default.
 */
#include "qVextrelLookAndFeel.h"

#include "BinaryData.h"
#include "views/ThemePalette.h"
#include "views/UIFonts.h"

#include <cstring>

namespace
{
    constexpr const char* regularFaceResource = "JetBrainsMonoRegular_ttf";

    /** True when the bytes start like a TrueType or OpenType font. JUCE hands whatever it is
        given to FreeType, and on Linux bytes that are no font crash it rather than failing. */
    bool looksLikeFont (const char* data, int size)
    {
        // Twelve bytes is the shortest input accepted, so the four-byte comparisons below never
        // read past the data; a missing resource arrives as null with size 0 and is refused here.
        if (data == nullptr || size < 12)
            return false;

        static constexpr char trueTypeTag[] { 0x00, 0x01, 0x00, 0x00 };
        return std::memcmp (data, trueTypeTag, 4) == 0
            || std::memcmp (data, "true", 4) == 0
            || std::memcmp (data, "OTTO", 4) == 0;
    }

    juce::Typeface::Ptr makeEmbeddedTypeface()
    {
        int size = 0;
        // getNamedResource writes the resource's byte count into size and returns null when no
        // resource has that name, which looksLikeFont turns into a null typeface.
        const auto* data = BinaryData::getNamedResource (regularFaceResource, size);

        if (! looksLikeFont (data, size))
            return nullptr;

        auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);

        // FreeType refusing the bytes still gives a typeface, but one without a name or glyphs.
        if (typeface == nullptr || typeface->getName().isEmpty())
            return nullptr;

        return typeface;
    }

    bool isHorizontal (juce::Slider::SliderStyle style)
    {
        return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
            || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
    }

    bool isTwoValue (juce::Slider::SliderStyle style)
    {
        return style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
    }

    bool isThreeValue (juce::Slider::SliderStyle style)
    {
        return style == juce::Slider::ThreeValueHorizontal || style == juce::Slider::ThreeValueVertical;
    }
}

qVextrelLookAndFeel::qVextrelLookAndFeel()
{
    applyThemeColours();
}

qVextrelLookAndFeel::~qVextrelLookAndFeel()
{
    // Windows of their own that still draw with this (an alert box or a menu left open while
    // the editor closes) go back to the default look-and-feel instead of a dead one.
    auto& desktop = juce::Desktop::getInstance();

    // Counting down from the last index means that, if the desktop list shrinks during the walk,
    // the indices still to be visited stay valid.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i))
            if (&window->getLookAndFeel() == this)
                window->setLookAndFeel (nullptr);
}

// The member colours are set first because the colour-id table below and every draw method read
// them; calling this again after a theme change overwrites each listed id, while ids not listed
// keep their LookAndFeel_V4 values.
void qVextrelLookAndFeel::applyThemeColours()
{
    backgroundColour = ThemePalette::background;
    surfaceColour    = ThemePalette::surface;
    borderColour     = ThemePalette::border;
    accentColour     = ThemePalette::accent;
    textColour       = ThemePalette::textSecondary;
    dimTextColour    = ThemePalette::textDim;
    panelColour      = ThemePalette::panelBackground;

    // Each pair is one JUCE colour id and its value; the slider text box outline gets an empty
    // juce::Colour, which is fully transparent, so no outline shows.
    const std::pair<int, juce::Colour> colourIds[] {
        { juce::ResizableWindow::backgroundColourId,         backgroundColour },
        { juce::Slider::thumbColourId,                       accentColour },
        { juce::Slider::trackColourId,                       borderColour },
        { juce::Slider::backgroundColourId,                  surfaceColour },
        { juce::Slider::textBoxTextColourId,                 textColour },
        { juce::Slider::textBoxBackgroundColourId,           panelColour },
        { juce::Slider::textBoxOutlineColourId,              juce::Colour() },
        { juce::Label::textColourId,                         textColour },
        { juce::ToggleButton::textColourId,                  textColour },
        { juce::ToggleButton::tickColourId,                  accentColour },
        { juce::ToggleButton::tickDisabledColourId,          dimTextColour },
        { juce::ComboBox::backgroundColourId,                panelColour },
        { juce::ComboBox::textColourId,                      textColour },
        { juce::ComboBox::outlineColourId,                   borderColour },
        { juce::ComboBox::buttonColourId,                    accentColour.withAlpha ((juce::uint8) 0x38) },
        { juce::ComboBox::arrowColourId,                     accentColour.brighter (0.35f) },
        { juce::PopupMenu::backgroundColourId,               backgroundColour.brighter (0.08f) },
        { juce::PopupMenu::textColourId,                     textColour },
        { juce::PopupMenu::highlightedBackgroundColourId,    accentColour.withAlpha ((juce::uint8) 0x4C) },
        { juce::PopupMenu::highlightedTextColourId,          textColour },
        { juce::AlertWindow::backgroundColourId,             backgroundColour },
        { juce::AlertWindow::textColourId,                   textColour },
        { juce::AlertWindow::outlineColourId,                panelColour },
        { juce::TextEditor::backgroundColourId,              panelColour },
        { juce::TextEditor::textColourId,                    textColour },
        { juce::TextEditor::highlightColourId,               accentColour.withAlpha ((juce::uint8) 0x66) },
        { juce::TextEditor::outlineColourId,                 ThemePalette::border },
        { juce::TextEditor::focusedOutlineColourId,          accentColour },
        { juce::ListBox::backgroundColourId,                 panelColour },
        { juce::ListBox::textColourId,                       textColour },
        { juce::ListBox::outlineColourId,                    ThemePalette::border },
        { juce::TextButton::buttonColourId,                  accentColour },
        { juce::TextButton::textColourOffId,                 textColour },
        { juce::TextButton::textColourOnId,                  textColour },
    };

    for (const auto& [id, colour] : colourIds)
        setColour (id, colour);
}

//==============================================================================
/** Keeps the embedded typeface for as long as JUCE runs. It is released when JUCE shuts down
    (the host closes the last instance), not at the module's static destruction, which comes after
    JUCE has already counted its glyph objects as leaked; a later start makes it again. */
class EmbeddedTypefaceHolder : private juce::DeletedAtShutdown
{
public:
    // Clearing the singleton pointer as the holder dies lets a later getInstance build a fresh
    // holder instead of handing out the deleted one.
    ~EmbeddedTypefaceHolder() override { clearSingletonInstance(); }

    // Built once, when the holder is constructed; a failed load stays null for this holder's whole
    // life, so every font falls back until JUCE shuts down.
    const juce::Typeface::Ptr typeface = makeEmbeddedTypeface();

    JUCE_DECLARE_SINGLETON (EmbeddedTypefaceHolder, false)
};

JUCE_IMPLEMENT_SINGLETON (EmbeddedTypefaceHolder)

juce::Typeface::Ptr qVextrelLookAndFeel::getEmbeddedTypeface()
{
    return EmbeddedTypefaceHolder::getInstance()->typeface;
}

juce::Typeface::Ptr qVextrelLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    if (auto embedded = getEmbeddedTypeface())
        return embedded;

    // A copy leaves the caller's font untouched; only the family name changes, so size and style
    // still reach the base class lookup.
    auto monospaced = font;
    monospaced.setTypefaceName (UIFonts::getMonospaceFamilyName());
    return juce::LookAndFeel::getTypefaceForFont (monospaced);
}

juce::AlertWindow* qVextrelLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                          const juce::String& button1, const juce::String& button2,
                                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                                          int numButtons, juce::Component* associatedComponent)
{
    // The base class builds and lays out the window; setting this instance on it afterwards makes
    // its painting use these colours and fonts instead of the process-wide default.
    auto* window = juce::LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3,
                                                            iconType, numButtons, associatedComponent);
    window->setLookAndFeel (this);
    return window;
}

//==============================================================================
void qVextrelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                bool shouldDrawButtonAsHighlighted, bool)
{
    const auto colour = shouldDrawButtonAsHighlighted ? ThemePalette::controlBase.brighter (0.1f)
                                                      : ThemePalette::controlBase;
    g.setColour (colour);
    // Inset by half a pixel and shrunk by one, the same plate as ControlPlate::getBounds; a button
    // under one pixel wide gets a zero-size rectangle, not a negative one.
    g.fillRoundedRectangle (0.5f, 0.5f,
                            juce::jmax (0.0f, (float) button.getWidth() - 1.0f),
                            juce::jmax (0.0f, (float) button.getHeight() - 1.0f), 4.0f);
}

void qVextrelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    g.setFont (UIFonts::getMonoBoldFont (14.0f));
    g.setColour (accentColour);
    g.drawFittedText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, 1);
}

float qVextrelLookAndFeel::getToggleTickSize (int buttonHeight)
{
    // Height 16: min (15, 12) = 12, times 1.1 gives 13.2; any height of 20 or more caps at 15 ×
    // 1.1 = 16.5.
    return juce::jmin (15.0f, (float) buttonHeight * 0.75f) * 1.1f;
}

// A 100 by 16 button: the 13.2 tick rounds to 13, plus 10 trims 23 from the left, and 2 more go
// from the right, leaving 75 pixels for the text.
juce::Rectangle<int> qVextrelLookAndFeel::getToggleTextArea (juce::Rectangle<int> buttonBounds)
{
    // JUCE's own rounding, as its toggle buttons have always placed their text.
    return buttonBounds.withTrimmedLeft (juce::roundToInt (getToggleTickSize (buttonBounds.getHeight())) + 10)
                       .withTrimmedRight (2);
}

void qVextrelLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto height = (float) button.getHeight();
    // Font and tick share the min (15, 0.75 × height) base; at height 16 the font is 12 and the
    // 13.2 tick sits at x 4, y (16 − 13.2) / 2 = 1.4.
    const auto fontSize = juce::jmin (15.0f, height * 0.75f);
    const auto tickSize = getToggleTickSize (button.getHeight());

    drawTickBox (g, button, 4.0f, (height - tickSize) * 0.5f, tickSize, tickSize,
                 button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (UIFonts::getMonoFont (fontSize));

    // setOpacity changes the alpha of the colour already set, so it has to follow setColour; in
    // the other order the dimming would be lost.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    g.drawFittedText (button.getButtonText(), getToggleTextArea (button.getLocalBounds()),
                      juce::Justification::centredLeft, 10);
}

void qVextrelLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                       bool ticked, bool, bool, bool)
{
    // The box uses the member surface colour, but the tick uses the component's tickColourId, so a
    // toggle button can override the tick alone; the enabled and hover flags are ignored.
    g.setColour (surfaceColour);
    g.fillRoundedRectangle (x, y, w, h, 3.0f);

    // A 4-pixel margin on every side: a 13.2 box gets a 5.2 by 5.2 tick area, and a box 8 pixels
    // or less across leaves an empty area, so only the box is drawn.
    const juce::Rectangle<float> tickArea { x + 4.0f, y + 4.0f, juce::jmax (0.0f, w - 8.0f), juce::jmax (0.0f, h - 8.0f) };

    if (! ticked || tickArea.isEmpty())
        return;

    const auto tick = getTickShape (0.75f);
    g.setColour (component.findColour (juce::ToggleButton::tickColourId));
    g.fillPath (tick, tick.getTransformToScaleToFit (tickArea, false));
}

//==============================================================================
int qVextrelLookAndFeel::getSliderThumbRadius (juce::Slider& slider)
{
    const auto across = isHorizontal (slider.getSliderStyle()) ? slider.getHeight() : slider.getWidth();
    // Measured across the track: a horizontal slider 30 pixels high gets min (12, 15) = 12, and
    // one 10 pixels high gets 5.
    return juce::jmin (12, (int) (0.5f * (float) across));
}

void qVextrelLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPos, float minSliderPos, float maxSliderPos,
                                            juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto horizontal = isHorizontal (style);
    const auto fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;

    // Bar styles draw only a rectangle in the track colour from the area's edge to sliderPos, with
    // no thumb; returning here skips the track and thumb code below.
    if (style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical)
    {
        g.setColour (slider.findColour (juce::Slider::trackColourId));

        if (horizontal)
            g.fillRect (juce::Rectangle<float> (fx, fy + 0.5f, sliderPos - fx, fh - 1.0f));
        else
            g.fillRect (juce::Rectangle<float> (fx + 0.5f, sliderPos, fw - 1.0f, fy + (fh - sliderPos)));

        return;
    }

    const auto trackWidth = juce::jmin (6.0f, (horizontal ? fh : fw) * 0.25f);
    const juce::PathStrokeType trackStroke { trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };

    const juce::Point<float> start = horizontal ? juce::Point<float> (fx, fy + fh * 0.5f)
                                                : juce::Point<float> (fx + fw * 0.5f, fy + fh);
    const juce::Point<float> end = horizontal ? juce::Point<float> (fx + fw, start.y)
                                              : juce::Point<float> (start.x, fy);

    juce::Path background;
    background.startNewSubPath (start);
    background.lineTo (end);
    g.setColour (surfaceColour);
    g.strokePath (background, trackStroke);

    // The two- and three-value styles place their marks without the area's offset.
    const auto markAt = [&] (float position)
    {
        return horizontal ? juce::Point<float> (position, fh * 0.5f) : juce::Point<float> (fw * 0.5f, position);
    };

    const auto multiValue = isTwoValue (style) || isThreeValue (style);
    // For single-value styles the value track runs from the track start to sliderPos; for two- and
    // three-value styles it starts at the min mark. The gradient always spans min to max, even
    // where a three-value stroke stops at the thumb.
    const auto minPoint = multiValue ? markAt (minSliderPos) : start;
    const auto maxPoint = multiValue ? markAt (maxSliderPos)
                                     : (horizontal ? juce::Point<float> (sliderPos, fy + fh * 0.5f)
                                                   : juce::Point<float> (fx + fw * 0.5f, sliderPos));
    const auto thumbPoint = isThreeValue (style) ? markAt (sliderPos) : maxPoint;

    juce::Path valueTrack;
    valueTrack.startNewSubPath (minPoint);
    valueTrack.lineTo (thumbPoint);

    const auto lightAccent = accentColour.brighter (0.3f);

    // A ramp between two equal points has no direction: the track is then one dot of the start colour.
    if (minPoint == maxPoint)
        g.setColour (lightAccent);
    else
        g.setGradientFill (juce::ColourGradient (lightAccent, minPoint, accentColour, maxPoint, false));

    g.strokePath (valueTrack, trackStroke);

    if (isTwoValue (style))
        return;

    // The outer disc's diameter is getSliderThumbRadius's value, 12 at most, and the darker inner
    // disc is 60 percent of it; for single-value styles both centre on the value point.
    const auto diameter = (float) getSliderThumbRadius (slider);
    g.setColour (accentColour.brighter (0.5f));
    g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (thumbPoint));
    g.setColour (accentColour.darker (0.2f));
    g.fillEllipse (juce::Rectangle<float> (diameter * 0.6f, diameter * 0.6f).withCentre (thumbPoint));
}

int qVextrelLookAndFeel::getRotaryRadius (int width, int height)
{
    // An area of 60 by 40 gives min (30, 20) − 4 = 16; one of 8 by 8 gives 0, and drawRotarySlider
    // then draws nothing.
    return juce::jmin (width / 2, height / 2) - 4;
}

void qVextrelLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                            float sliderPosProportional, float rotaryStartAngle,
                                            float rotaryEndAngle, juce::Slider&)
{
    const auto radius = (float) getRotaryRadius (width, height);

    // No room for a knob: a zero or negative radius would draw the caps of an empty arc.
    if (radius <= 0.0f)
        return;

    const juce::Point<float> centre { (float) x + (float) width * 0.5f, (float) y + (float) height * 0.5f };
    // Position 0.5 with angles −2.4 and 2.4 gives 0, straight up, since JUCE's angles start at
    // twelve o'clock and grow clockwise.
    const auto angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    g.setColour (surfaceColour);
    g.fillEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre));

    juce::Path arc;
    arc.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, rotaryStartAngle, angle, true);
    g.setColour (accentColour);
    g.strokePath (arc, juce::PathStrokeType (4.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    juce::Path pointer;
    // The pointer is a 3-pixel bar from the rim inward over 60 percent of the radius. It is built
    // pointing up around the origin, then rotated by the same angle as the arc's end and moved to
    // the centre.
    pointer.addRectangle (-1.5f, -radius, 3.0f, radius * 0.6f);
    pointer.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
    g.setColour (accentColour.brighter (0.5f));
    g.fillPath (pointer);
}
