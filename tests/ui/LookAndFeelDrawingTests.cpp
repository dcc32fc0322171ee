#include "UiTestSupport.h"

#include "ui/qVextrelLookAndFeel.h"

#include <gtest/gtest.h>

using namespace UiTestSupport;
using namespace ImageProbes;

namespace
{
    using LookAndFeelDrawing = ThemedTest;
}

TEST (LookAndFeelNumbers, SliderThumbRadius)
{
    struct Case { juce::Slider::SliderStyle style; int width, height, expected; };

    const Case cases[] {
        { juce::Slider::LinearHorizontal,      200, 30, 12 },   // capped
        { juce::Slider::LinearHorizontal,      200, 17,  8 },   // integer part of 8.5
        { juce::Slider::LinearBar,             200, 20, 10 },
        { juce::Slider::TwoValueHorizontal,    200, 11,  5 },
        { juce::Slider::ThreeValueHorizontal,  200,  1,  0 },
        { juce::Slider::LinearVertical,         15, 300,  7 },   // vertical styles go by the width
        { juce::Slider::LinearBarVertical,      40, 300, 12 },
        { juce::Slider::TwoValueVertical,       22, 300, 11 },
        { juce::Slider::RotaryVerticalDrag,     18,  60,  9 },
    };

    qVextrelLookAndFeel lookAndFeel;

    for (const auto& c : cases)
    {
        juce::Slider slider (c.style, juce::Slider::NoTextBox);
        slider.setSize (c.width, c.height);
        EXPECT_EQ (lookAndFeel.getSliderThumbRadius (slider), c.expected) << c.width << " x " << c.height;
    }
}

TEST (LookAndFeelNumbers, RotaryRadiusAndToggleTextArea)
{
    struct RotaryCase { int width, height, radius; };

    for (const auto& c : { RotaryCase { 20, 20, 6 }, RotaryCase { 8, 40, 0 }, RotaryCase { 21, 23, 6 },
                           RotaryCase { 100, 60, 26 }, RotaryCase { 5, 5, -2 } })
        EXPECT_EQ (qVextrelLookAndFeel::getRotaryRadius (c.width, c.height), c.radius) << c.width << " x " << c.height;

    // Text right of the tick box (its side rounded as JUCE rounds, halves to even) and 10
    // pixels, 2 pixels clear of the right edge.
    struct ToggleCase { int height; float tickSize; int textX; };

    for (const auto& c : { ToggleCase { 24, 16.5f, 26 }, ToggleCase { 40, 16.5f, 26 },
                           ToggleCase { 16, 13.2f, 23 }, ToggleCase { 10, 8.25f, 18 } })
    {
        EXPECT_FLOAT_EQ (qVextrelLookAndFeel::getToggleTickSize (c.height), c.tickSize);
        EXPECT_EQ (qVextrelLookAndFeel::getToggleTextArea ({ 0, 0, 120, c.height }),
                   juce::Rectangle<int> (c.textX, 0, 120 - c.textX - 2, c.height)) << c.height;
    }
}

//==============================================================================
TEST_F (LookAndFeelDrawing, RotarySliderDiscArcAndPointer)
{
    qVextrelLookAndFeel lookAndFeel;
    juce::Slider knob (juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setLookAndFeel (&lookAndFeel);
    knob.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.5, juce::dontSendNotification);
    knob.setBounds (0, 0, 40, 40);

    std::vector<juce::Image> pictures;

    for (const auto theme : allThemes)
    {
        SCOPED_TRACE (themeName (theme));
        ThemePalette::setTheme (theme);
        lookAndFeel.applyThemeColours();
        const auto image = render (knob);
        pictures.push_back (reviewPicture (knob));

        // Radius 16 about (20, 20): the disc, the arc over its rim from lower left through the
        // left to the top, and the pointer straight up.
        EXPECT_TRUE (coloursNear (image.getPixelAt (26, 28), ThemePalette::surface, 1));            // inside, right of the pointer
        EXPECT_TRUE (image.getPixelAt (20, 38).isTransparent());                                   // below the rim
        EXPECT_TRUE (coloursNear (image.getPixelAt (4, 20), ThemePalette::accent, 8));              // arc at the left
        EXPECT_TRUE (coloursNear (image.getPixelAt (34, 20), ThemePalette::surface, 1));            // no arc at the right
        EXPECT_TRUE (coloursNear (image.getPixelAt (20, 8), ThemePalette::accent.brighter (0.5f), 8));   // pointer
    }

    // Too small for a knob: nothing at all.
    knob.setBounds (0, 0, 8, 40);
    const auto tiny = render (knob);
    EXPECT_TRUE (inkRuns (columnInk (tiny)).empty());

    writePng (sideBySide (pictures, 12, juce::Colours::magenta), "ui-lookandfeel-rotary-themes");
    knob.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelDrawing, LinearSliderThumbIsAsWideAsItsRadiusNumber)
{
    qVextrelLookAndFeel lookAndFeel;
    juce::Slider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setRange (0.0, 1.0);
    slider.setValue (0.5, juce::dontSendNotification);
    slider.setBounds (0, 0, 200, 30);

    const auto image = render (slider);
    writePng (reviewPicture (slider), "ui-lookandfeel-linear-slider");

    // The thumb radius number (12) is the thumb's diameter: outer ring out to 6 pixels, inner
    // disc out to 3.6 pixels.
    const auto cx = juce::roundToInt (slider.getPositionOfValue (0.5));
    const auto lightAccent = ThemePalette::accent.brighter (0.5f);
    EXPECT_TRUE (coloursNear (image.getPixelAt (cx, 15), ThemePalette::accent.darker (0.2f), 2));
    EXPECT_TRUE (coloursNear (image.getPixelAt (cx + 4, 15), lightAccent, 2));
    EXPECT_FALSE (coloursNear (image.getPixelAt (cx + 7, 15), lightAccent, 30));
    EXPECT_TRUE (image.getPixelAt (cx, 15 + 7).isTransparent());

    // The value track is lighter near its start than near the thumb; the rest of the track is
    // the surface colour.
    const auto nearStart = image.getPixelAt (16, 15);
    const auto nearThumb = image.getPixelAt (cx - 8, 15);
    EXPECT_GT (nearStart.getPerceivedBrightness(), nearThumb.getPerceivedBrightness());
    EXPECT_TRUE (coloursNear (image.getPixelAt (170, 15), ThemePalette::surface, 1));

    slider.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelDrawing, DisabledToggleHalvesItsTextButNotItsTickBox)
{
    qVextrelLookAndFeel lookAndFeel;
    juce::ToggleButton toggle ("WWWW");
    toggle.setLookAndFeel (&lookAndFeel);
    toggle.setToggleState (true, juce::dontSendNotification);
    toggle.setBounds (0, 0, 120, 24);

    const auto enabled = render (toggle);
    const auto enabledPicture = reviewPicture (toggle);
    toggle.setEnabled (false);
    const auto disabled = render (toggle);
    writePng (sideBySide ({ enabledPicture, reviewPicture (toggle) }, 12, juce::Colours::magenta), "ui-lookandfeel-toggle");

    const juce::Rectangle<int> textArea { 26, 0, 92, 24 };
    const auto enabledInk = strongestInk (enabled, textArea, 119);
    const auto disabledInk = strongestInk (disabled, textArea, 119);
    EXPECT_TRUE (coloursNear (enabledInk, ThemePalette::textSecondary, 1));
    EXPECT_NEAR (disabledInk.getFloatAlpha(), 0.5f, 0.02f);

    // The text starts in its area, right of the tick box and the gap.
    const auto runs = inkRuns (columnInk (enabled));
    ASSERT_GE (runs.size(), 2u);
    EXPECT_EQ (runs[0].first, 4);     // tick box from x 4, 16.5 wide
    EXPECT_EQ (runs[0].last, 20);
    EXPECT_GE (runs[1].first, 26);
    EXPECT_LE (runs[1].first, 28);

    // The tick box, ticked, is the same enabled or not: surface box, accent tick.
    for (int y = 4; y < 20; ++y)
        for (int x = 4; x < 21; ++x)
            ASSERT_EQ (enabled.getPixelAt (x, y), disabled.getPixelAt (x, y)) << x << ", " << y;

    EXPECT_TRUE (coloursNear (enabled.getPixelAt (6, 12), ThemePalette::surface, 1));
    EXPECT_TRUE (coloursNear (strongestInk (enabled, { 8, 8, 9, 9 }, 5), ThemePalette::accent, 2));

    toggle.setLookAndFeel (nullptr);
}

TEST_F (LookAndFeelDrawing, TextButtonPlateAndAccentText)
{
    qVextrelLookAndFeel lookAndFeel;
    juce::TextButton button ("OK");
    button.setLookAndFeel (&lookAndFeel);
    button.setBounds (0, 0, 80, 24);

    for (const auto theme : allThemes)
    {
        SCOPED_TRACE (themeName (theme));
        ThemePalette::setTheme (theme);
        lookAndFeel.applyThemeColours();

        button.setState (juce::Button::buttonNormal);
        const auto normal = render (button);
        button.setState (juce::Button::buttonOver);
        const auto over = render (button);

        EXPECT_TRUE (normal.getPixelAt (0, 0).isTransparent());   // rounded corner
        EXPECT_TRUE (coloursNear (normal.getPixelAt (6, 12), ThemePalette::controlBase, 1));
        EXPECT_TRUE (coloursNear (over.getPixelAt (6, 12), ThemePalette::controlBase.brighter (0.1f), 1));
        EXPECT_TRUE (coloursNear (strongestInk (normal, { 25, 4, 30, 16 }, 6), ThemePalette::accent, 2));
    }

    button.setLookAndFeel (nullptr);
}
