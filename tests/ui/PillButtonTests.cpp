/*
 * Tests PillButton by rendering it and probing its pixels. A helper puts the pill inside a parent
 * component, so both its own and its parent's enabled state can be varied. The tests cover the
 * plate and the text colour across each state and theme, how an SVG icon is placed in the inset
 * box, what setIcon does with bad input, how long text wraps, and click toggling.
 * ThemePalette::setTheme runs before each render, so expected colours are read from the theme in
 * force.
 */
#include "UiTestSupport.h"

#include "ui/PillButton.h"

#include <gtest/gtest.h>

using namespace UiTestSupport;
using namespace ImageProbes;

namespace
{
    using PillButtonTest = ThemedTest;

    // The pill's content colour; the ink probes look for this red against the plate's controlBase.
    const juce::Colour pillRed { 0xFFE03030 };

    struct StateCase
    {
        const char* name;
        juce::Button::ButtonState state;
        bool enabled, parentEnabled;
    };

    // The parent-disabled row uses buttonOver to show that a disabled parent removes the plate and
    // highlight even while the pointer is over the pill.
    const StateCase stateCases[] {
        { "normal",          juce::Button::buttonNormal, true,  true  },
        { "over",            juce::Button::buttonOver,   true,  true  },
        { "down",            juce::Button::buttonDown,   true,  true  },
        { "disabled",        juce::Button::buttonNormal, false, true  },
        { "parent-disabled", juce::Button::buttonOver,   true,  false },
    };

    // Holds a parent and a pill that fills it, so that the parent's enabled flag can be varied
    // apart from the pill's own.
    struct PillUnderTest
    {
        PillUnderTest (const juce::String& text, int width, int height)
        {
            parent.setBounds (0, 0, width, height);
            parent.addAndMakeVisible (pill);
            pill.setBounds (0, 0, width, height);
            pill.setButtonText (text);
        }

        // The parent and pill flags are set before the button state, so the state applies to their
        // final enabled combination.
        void apply (const StateCase& s)
        {
            parent.setEnabled (s.parentEnabled);
            pill.setEnabled (s.enabled);
            pill.setState (s.state);
        }

        juce::Component parent;
        PillButton pill { {}, pillRed, 14.0f };
    };
}

TEST_F (PillButtonTest, PlateHighlightRampAndDisabledContentInEveryTheme)
{
    constexpr int width = 90, height = 28;
    PillUnderTest subject ("AB", width, height);
    const juce::Rectangle<int> textArea { 30, 4, 30, 20 };

    for (const auto theme : allThemes)
    {
        SCOPED_TRACE (themeName (theme));
        ThemePalette::setTheme (theme);
        std::vector<juce::Image> pictures;

        for (const auto& s : stateCases)
        {
            SCOPED_TRACE (s.name);
            subject.apply (s);
            const auto image = render (subject.pill);
            pictures.push_back (reviewPicture (subject.pill));

            // The pill counts as active only when it and its parent are both enabled.
            const auto active = s.enabled && s.parentEnabled;

            if (! active)
            {
                // No plate at all; the text at alpha 0x4C.
                EXPECT_TRUE (image.getPixelAt (4, 14).isTransparent());
                const auto ink = strongestInk (image, textArea, 4);
                // Alpha is set back to full before comparing the hue, because a premultiplied
                // pixel at low alpha loses precision in its colour channels.
                EXPECT_TRUE (coloursNear (ink.withAlpha (1.0f), pillRed, 4));   // premultiplied rounding
                EXPECT_NEAR ((int) ink.getAlpha(), 0x4C, 2);
                continue;
            }

            EXPECT_TRUE (image.getPixelAt (0, 0).isTransparent());              // rounded corner
            // The plate's left edge lies on pixel centres, so column 0 gets about half coverage,
            // an alpha near 128.
            EXPECT_NEAR ((int) image.getPixelAt (0, 14).getAlpha(), 128, 3);    // edge on pixel centres

            if (s.state == juce::Button::buttonNormal)
            {
                for (const auto y : { 2, 14, 25 })
                    EXPECT_TRUE (coloursNear (image.getPixelAt (4, y), ThemePalette::controlBase, 1)) << y;
            }
            else
            {
                // Highlighted (over, or pressed): the ramp from the top down to the bottom edge.
                for (const auto y : { 2, 8, 14, 20, 25 })
                    EXPECT_TRUE (coloursNear (image.getPixelAt (4, y), expectedRampAt (y, height), 2)) << y;
            }

            EXPECT_TRUE (coloursNear (strongestInk (image, textArea, 4), pillRed, 2));
        }

        writePng (sideBySide (pictures, 12, juce::Colours::magenta), juce::String ("ui-pillbutton-states-") + themeName (theme));
    }
}

TEST_F (PillButtonTest, IconFillsTheInsetBoxCentred)
{
    // The expected left, right, top and bottom edges of the icon's ink, in pixels.
    struct Case { int width, height; float left, right, top, bottom; };

    // The inset box is 15 pixels smaller than the pill in each direction, and the icon is the
    // largest square centred in it; for 60 by 28 the box is 45 by 13, so the square spans 30 ± 6.5
    // across (23.5 to 36.5) and 14 ± 6.5 down (7.5 to 20.5).
    const Case cases[] {
        { 60, 28, 23.5f, 36.5f, 7.5f, 20.5f },    // box 45 x 13: a 13-pixel square about x 30
        { 28, 28,  7.5f, 20.5f, 7.5f, 20.5f },
        { 100, 40, 37.5f, 62.5f, 7.5f, 32.5f },   // box 85 x 25
        { 40, 60,  7.5f, 32.5f, 17.5f, 42.5f },   // box 25 x 45: a 25-pixel square about y 30
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        PillUnderTest subject ("GEAR", c.width, c.height);
        subject.pill.setIcon (squareSvg);

        const auto image = render (subject.pill);
        // Trims 2 pixels so that the plate's anti-aliased edge is not counted as ink.
        const auto interior = juce::Rectangle<int> (c.width, c.height).reduced (2);
        const auto columns = inkRuns (inkOverBackground (image, interior, ThemePalette::controlBase, pillRed, true));
        const auto rows = inkRuns (inkOverBackground (image, interior, ThemePalette::controlBase, pillRed, false));

        // The icon alone: no text beside it.
        ASSERT_EQ (columns.size(), 1u);
        ASSERT_EQ (rows.size(), 1u);
        EXPECT_NEAR (columns[0].start, c.left, 0.1f);
        EXPECT_NEAR (columns[0].end, c.right, 0.1f);
        EXPECT_NEAR (rows[0].start, c.top, 0.1f);
        EXPECT_NEAR (rows[0].end, c.bottom, 0.1f);
    }

    // Narrower than 15 pixels: the box is empty and no icon shows, but the plate does.
    PillUnderTest narrow ("GEAR", 14, 28);
    narrow.pill.setIcon (squareSvg);
    const auto image = render (narrow.pill);
    EXPECT_TRUE (coloursNear (image.getPixelAt (7, 14), ThemePalette::controlBase, 0));
    EXPECT_TRUE (inkRuns (inkOverBackground (image, { 2, 2, 10, 24 }, ThemePalette::controlBase, pillRed, true)).empty());
}

TEST_F (PillButtonTest, SetIconKeepsOrRemovesAndTheIconStillFollowsTheState)
{
    PillUnderTest subject ("AB", 60, 28);
    const auto plain = render (subject.pill);

    subject.pill.setIcon (squareSvg);
    const auto withIcon = render (subject.pill);
    // The pixel at the centre must change once the icon is set, or the checks that follow would
    // not tell icon from text.
    ASSERT_FALSE (coloursNear (withIcon.getPixelAt (30, 14), plain.getPixelAt (30, 14), 10));

    // Not XML: the icon stays, and it still takes the disabled colour, although it was drawn
    // in the enabled colour before the failed call.
    subject.pill.setIcon ("<svg unterminated");
    EXPECT_EQ (render (subject.pill).getPixelAt (30, 14), withIcon.getPixelAt (30, 14));

    subject.pill.setEnabled (false);
    const auto disabledIcon = render (subject.pill).getPixelAt (30, 14);
    EXPECT_TRUE (coloursNear (disabledIcon.withAlpha (1.0f), pillRed, 4));
    EXPECT_NEAR ((int) disabledIcon.getAlpha(), 0x4C, 2);

    // XML that is not SVG: no icon any more, the text is back.
    subject.pill.setEnabled (true);
    // XML that parses but is not SVG clears the icon, so the button draws its text again.
    subject.pill.setIcon ("<notsvg/>");
    const auto textAgain = render (subject.pill);

    // The whole middle row must match the render taken before any icon was set, pixel for pixel.
    for (int x = 0; x < 60; ++x)
        ASSERT_EQ (textAgain.getPixelAt (x, 14), plain.getPixelAt (x, 14)) << x;
}

TEST_F (PillButtonTest, LongTextWrapsOntoCentredLines)
{
    // At 60 by 70 the text cannot fit on one line and wraps onto three.
    PillUnderTest subject ("SAVE AS NEW PRESET", 60, 70);
    const auto image = render (subject.pill);
    writePng (reviewPicture (subject.pill), "ui-pillbutton-wrapped");

    const auto interior = juce::Rectangle<int> (60, 70).reduced (2);
    const auto rows = inkRuns (inkOverBackground (image, interior, ThemePalette::controlBase, pillRed, false));
    ASSERT_EQ (rows.size(), 3u);

    // The block of lines is centred vertically, each line horizontally.
    EXPECT_NEAR ((rows.front().start + rows.back().end) * 0.5f, 35.0f, 2.0f);

    for (const auto& row : rows)
    {
        const auto line = juce::Rectangle<int> (2, row.first, 56, row.last - row.first + 1);
        // An explicit threshold of 0.02 is passed to inkRuns for these thin single-line strips.
        const auto columns = inkRuns (inkOverBackground (image, line, ThemePalette::controlBase, pillRed, true), 0.02f);
        ASSERT_FALSE (columns.empty());
        // Each line's ink is centred about x 30, half the width of 60.
        EXPECT_NEAR ((columns.front().start + columns.back().end) * 0.5f, 30.0f, 1.5f);
    }
}

// No themed fixture here, because only the click behaviour is checked.
TEST (PillButton, ClickingTogglesByDefault)
{
    PillButton pill ("SAVE", pillRed, 14.0f);
    int clicks = 0;
    pill.onClick = [&] { ++clicks; };

    // triggerClick delivers the click through the message loop, so the loop is pumped before the
    // count is checked.
    pill.triggerClick();
    UiTestSupport::pumpMessages (20);
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (pill.getToggleState());

    // With toggling switched off, a click still calls onClick but leaves the toggle state true.
    pill.setClickingTogglesState (false);
    pill.triggerClick();
    UiTestSupport::pumpMessages (20);
    EXPECT_EQ (clicks, 2);
    EXPECT_TRUE (pill.getToggleState());
}
