/*
 * Renders ToggleButton into images with the ImageProbes helpers and checks pixel colours and ink
 * positions. The first test covers text, icon, hover-background and glow colours for seven states,
 * three content layouts and all three themes. Later tests cover the icon-and-text group's size and
 * centring, icon-only placement, overflow with long text, recolouring when the SVG or button
 * colour changes, and icon size when the new icon text does not parse. Positions come from inkRuns
 * over columnInk and rowInk profiles, and colours are compared within a tolerance through
 * coloursNear. Some tests write PNG sheets of the rendered buttons. The fixture sets the balanced
 * theme before and after each test, because the button reads the palette while it paints.
 */
#include "ImageProbes.h"

#include "views/ThemePalette.h"
#include "views/ToggleButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace ImageProbes;

namespace
{
    // A filled 10x10 square: its ink is a solid block, so the measured width and height of its run
    // equal the side of the drawn icon.
    const juce::String squareSvg { R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
                                   R"(<rect x="0" y="0" width="10" height="10" fill="#000000"/></svg>)" };

    // Outline brackets, used only for the image written at the end of
    // UnparsableIconTextStillTakesTheNewSize.
    const juce::String bracketsSvg { R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
                                     R"(<path d="M1 4V1h3M6 1h3v3M9 6v3H6M4 9H1V6" fill="none" stroke="#000000" stroke-width="1.4"/></svg>)" };

    // The colours a button carries: buttonRed in most tests, with buttonBlue set part-way through
    // the recolouring test.
    const juce::Colour buttonRed { 0xFFFF2020 };
    const juce::Colour buttonBlue { 0xFF2040FF };

    class ToggleButtonTest : public ::testing::Test
    {
    protected:
        // Whatever theme an earlier test left, each test starts and ends on balanced.
        void SetUp() override      { ThemePalette::setTheme (ThemePalette::balancedTheme); }
        void TearDown() override   { ThemePalette::setTheme (ThemePalette::balancedTheme); }
    };
}

//==============================================================================
namespace
{
    enum class Content { text, iconAndText, iconOnly };

    struct ContentCase
    {
        const char* name;
        Content content;
        int width;
    };

    // Icon-only is 40 px wide; the other two layouts have 120 px for an icon and text.
    const ContentCase contentCases[] {
        { "text",        Content::text,        120 },
        { "icon+text",   Content::iconAndText, 120 },
        { "icon-only",   Content::iconOnly,     40 },
    };

    struct StateCase
    {
        const char* name;
        bool on, enabled, parentEnabled, highlighted;
    };

    // The first row, "off", doubles as the reference picture used to locate the icon.
    const StateCase stateCases[] {
        { "off",                false, true,  true,  false },
        { "on",                 true,  true,  true,  false },
        { "off-hover",          false, true,  true,  true  },
        { "on-hover",           true,  true,  true,  true  },
        { "on-disabled",        true,  false, true,  false },
        { "off-disabled",       false, false, true,  false },
        { "on-parent-disabled", true,  true,  false, false },
    };

    constexpr int buttonHeight = 28;

    // Disabled, own or parent, is checked first, then on, then hover. For example, "on-disabled"
    // expects textDim at alpha 0x4C rather than textSecondary.
    juce::Colour expectedTextColour (const StateCase& s)
    {
        if (! s.enabled || ! s.parentEnabled)  return ThemePalette::textDim.withAlpha ((juce::uint8) 0x4C);
        if (s.on)                              return ThemePalette::textSecondary;
        if (s.highlighted)                     return ThemePalette::textMuted;
        return ThemePalette::textDim;
    }

    juce::Colour expectedIconColour (const StateCase& s)
    {
        // The icon takes the button colour only when on and fully enabled; otherwise it matches
        // the text, so "on-parent-disabled" expects faint textDim, not red.
        return (s.on && s.enabled && s.parentEnabled) ? buttonRed : expectedTextColour (s);
    }

    /** The highlighted background: a ramp from the control colour brightened by 0.1 at the top
        to that colour darkened by 1.0 at the bottom, sampled at the centre of row y. */
    juce::Colour expectedBackgroundAtRow (int y, int height)
    {
        const auto top = ThemePalette::controlBase.brighter (0.1f);
        const auto bottom = top.darker (1.0f);
        // The fraction runs from the row centre over height - 1. For height 28, row 1 samples at
        // 1.5 / 27, about 0.056, and row 26 at 26.5 / 27, about 0.98.
        return top.interpolatedWith (bottom, ((float) y + 0.5f) / (float) (height - 1));
    }

    // Wraps the button in a parent so that the parent's enabled flag can be switched. Both get the
    // same bounds, so the button fills the rendered area.
    struct ButtonUnderTest
    {
        explicit ButtonUnderTest (const ContentCase& c)
        {
            // An icon size of 0 asks for the automatic size.
            if (c.content == Content::iconAndText)
                button.setIcon (squareSvg, 0.0f);
            else if (c.content == Content::iconOnly)
                button.setIconOnly (squareSvg);

            parent.addAndMakeVisible (button);
            parent.setBounds (0, 0, c.width, buttonHeight);
            button.setBounds (0, 0, c.width, buttonHeight);
        }

        void applyState (const StateCase& s)
        {
            parent.setEnabled (s.parentEnabled);
            button.setEnabled (s.enabled);
            button.setToggleState (s.on, juce::dontSendNotification);
            // The hover look is forced through setState rather than a mouse, so highlighted is
            // deterministic.
            button.setState (s.highlighted ? juce::Button::buttonOver : juce::Button::buttonNormal);
        }

        juce::Component parent;
        // parent is declared first, so the button is destroyed before the component that holds it.
        ToggleButton button { "MID", buttonRed, 13.0f };
    };
}

TEST_F (ToggleButtonTest, ColoursFollowStateThemeAndContent)
{
    // The sheet has one 130x34 cell per state across and one row per layout, scaled by 3. That
    // gives 3 * 130 * 7 = 2730 by 3 * 34 * 3 = 306 pixels.
    constexpr float sheetScale = 3.0f;
    constexpr int cellWidth = 130, cellHeight = 34;
    const int numStates = (int) std::size (stateCases);

    // The same buttons through every theme: they read the palette as they paint.
    std::vector<std::unique_ptr<ButtonUnderTest>> subjects;
    for (const auto& content : contentCases)
        subjects.push_back (std::make_unique<ButtonUnderTest> (content));

    for (const auto theme : { ThemePalette::balancedTheme, ThemePalette::darkTheme, ThemePalette::lightTheme })
    {
        ThemePalette::setTheme (theme);
        juce::Image sheet (juce::Image::ARGB, juce::roundToInt (sheetScale * (float) (cellWidth * numStates)),
                           juce::roundToInt (sheetScale * (float) (cellHeight * (int) std::size (contentCases))), true);
        juce::Graphics sheetGraphics (sheet);
        sheetGraphics.fillAll (ThemePalette::panelBackground);

        for (int row = 0; row < (int) std::size (contentCases); ++row)
        {
            const auto& content = contentCases[row];
            auto& subject = *subjects[(size_t) row];

            // Where the icon sits: from the plain "off" picture, whose ink is the content alone.
            subject.applyState (stateCases[0]);
            // In the off picture the first ink run is the icon for icon layouts, or the first
            // glyph for text only.
            const auto offRuns = inkRuns (columnInk (render (subject.button)));
            ASSERT_FALSE (offRuns.empty());
            const auto& iconRun = offRuns.front();
            // The centre pixel of that run. A run from 49.5 to 70.5 gives roundToInt (59.5), which
            // is 60.
            const auto iconX = juce::roundToInt ((iconRun.start + iconRun.end) / 2.0f - 0.5f);
            const auto centreY = buttonHeight / 2;
            // A column 8 px in from the right edge serves both as the background probe and as the
            // right limit of the text search.
            const auto backgroundX = content.width - 8;

            if (content.content == Content::iconOnly)
            {
                EXPECT_EQ (offRuns.size(), 1u) << "an icon-only button draws no text";
            }

            for (int column = 0; column < numStates; ++column)
            {
                const auto& state = stateCases[column];
                SCOPED_TRACE (juce::String (content.name) + " " + state.name + " theme " + juce::String (theme));

                subject.applyState (state);
                const auto image = render (subject.button);

                if (content.content != Content::text)
                {
                    // The centre of the icon must be within 4 of the expected icon colour.
                    EXPECT_TRUE (coloursNear (image.getPixelAt (iconX, centreY), expectedIconColour (state), 4)) << "icon";
                }

                if (content.content != Content::iconOnly)
                {
                    // Inside the rounded corners and the half-covered outer rows and columns.
                    const auto inner = image.getBounds().reduced (3);
                    // Text only searches from the inset left edge. With an icon, the search starts
                    // 3 px past the icon's last ink column so icon pixels are not taken for text.
                    const auto textArea = content.content == Content::text ? inner.withRight (backgroundX - 1)
                                                                           : inner.withLeft (iconRun.last + 3).withRight (backgroundX - 1);
                    EXPECT_TRUE (coloursNear (strongestInk (image, textArea, backgroundX), expectedTextColour (state), 4)) << "text";
                }

                for (const auto y : { 1, buttonHeight - 2 })
                {
                    // Rows 1 and 26 lie near both ends of the ramp. Without hover nothing may be
                    // painted there, since a default juce::Colour is transparent black.
                    const auto expected = state.highlighted ? expectedBackgroundAtRow (y, buttonHeight) : juce::Colour();
                    EXPECT_TRUE (coloursNear (image.getPixelAt (backgroundX, y), expected, 3)) << "background at row " << y;
                }

                // Above the icon, inside the glow's radius.
                if (content.content == Content::iconAndText && ! state.highlighted)
                {
                    const auto glow = image.getPixelAt (iconX, 1);

                    if (state.on && state.enabled && state.parentEnabled)
                    {
                        // An on, enabled icon gets a faint red halo: alpha above 8 and at most
                        // 0x26, with a red channel above 200 that comes from buttonRed.
                        EXPECT_GT (glow.getAlpha(), 8);
                        EXPECT_LE (glow.getAlpha(), 0x26);
                        EXPECT_GT (glow.getRed(), 200);
                    }
                    else
                    {
                        EXPECT_EQ (glow.getAlpha(), 0) << "no glow";
                    }
                }

                // A 3x render on the theme background goes into this state's cell, 5 px across and
                // 3 px down within it.
                sheetGraphics.drawImageAt (render (subject.button, sheetScale, ThemePalette::background),
                                           juce::roundToInt (sheetScale * (float) (column * cellWidth + 5)),
                                           juce::roundToInt (sheetScale * (float) (row * cellHeight + 3)));
            }
        }

        // One sheet per theme, named by its index.
        writePng (sheet, "ToggleButton-states-theme" + juce::String (theme));
    }
}

TEST_F (ToggleButtonTest, IconAndTextFormOneCentredGroup)
{
    // icon size 0 is automatic: the button's height less 7 (the last pixel row is not drawn on)
    const struct { int width, height; float iconSize, expectedSide; } cases[] {
        { 120, 28,  0.0f, 21.0f },
        { 120, 28, 10.0f, 10.0f },
        { 100, 20,  6.0f,  6.0f },
        { 140, 40,  0.0f, 33.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.height) + " high, icon size " + juce::String (c.iconSize));

        ToggleButton button ("HOLD", buttonRed, 12.0f);
        button.setIcon (squareSvg, c.iconSize);
        button.setBounds (0, 0, c.width, c.height);
        const auto image = render (button);

        const auto runs = inkRuns (columnInk (image));
        // The icon comes first, followed by one or more runs of text glyphs.
        ASSERT_GE (runs.size(), 2u);
        const auto& icon = runs.front();
        // Rows are scanned only within the icon's columns, so text ink cannot extend its vertical
        // run.
        const auto iconRows = inkRuns (rowInk (image, icon.first, icon.last));
        ASSERT_EQ (iconRows.size(), 1u);

        EXPECT_NEAR (icon.size(), c.expectedSide, 0.1f);
        EXPECT_NEAR (iconRows[0].size(), c.expectedSide, 0.1f);
        // A centre at height / 2, for example 14 for a height of 28, means the top and bottom
        // margins are equal.
        EXPECT_NEAR ((iconRows[0].start + iconRows[0].end) / 2.0f, (float) c.height / 2.0f, 0.1f) << "vertically centred";

        // The text starts 10 pixels after the icon (its first glyph's side bearing aside), and
        // the group is centred: equal margins left of the icon and right of the text.
        const auto textStart = runs[1].start;
        const auto textEnd = runs.back().end;
        EXPECT_GE (textStart - icon.end, 10.0f);
        EXPECT_LE (textStart - icon.end, 12.5f);
        // The margin left of the icon must match the margin right of the text within 3 px. With
        // width 120 and the icon starting at 30, the text should end near 90.
        EXPECT_NEAR (icon.start, (float) c.width - textEnd, 3.0f);
    }
}

TEST_F (ToggleButtonTest, IconOnlyFillsTheInsetAreaCentred)
{
    const struct { int width, height; float left, top, side; } cases[] {
        { 40, 28,  9.5f, 3.5f, 21.0f },   // area (3.5, 3.5, 33, 21): the square is 21, centred across
        { 28, 40,  3.5f, 9.5f, 21.0f },   // area (3.5, 3.5, 21, 33): centred down
    };

    for (const auto& c : cases)
    {
        ToggleButton button ("FS", buttonRed, 12.0f);
        button.setIconOnly (squareSvg);
        button.setBounds (0, 0, c.width, c.height);
        const auto image = render (button);

        const auto columns = inkRuns (columnInk (image));
        ASSERT_EQ (columns.size(), 1u);
        // The icon is the only ink, so rows are scanned across the full width.
        const auto rows = inkRuns (rowInk (image, 0, c.width - 1));
        ASSERT_EQ (rows.size(), 1u);

        EXPECT_NEAR (columns[0].start, c.left, 0.1f);
        EXPECT_NEAR (columns[0].size(), c.side, 0.1f);
        EXPECT_NEAR (rows[0].start, c.top, 0.1f);
        EXPECT_NEAR (rows[0].size(), c.side, 0.1f);
    }
}

TEST_F (ToggleButtonTest, TextWiderThanTheButton)
{
    const juce::String longText { "TRANSIENT-TONAL" };

    ToggleButton textOnly (longText, buttonRed, 12.0f);
    textOnly.setBounds (0, 0, 48, 24);
    const auto textImage = render (textOnly);

    ToggleButton withIcon (longText, buttonRed, 12.0f);
    withIcon.setIcon (squareSvg, 6.0f);
    withIcon.setBounds (0, 0, 48, 24);
    const auto iconImage = render (withIcon);

    // Text alone is shortened with an ellipsis and stays inside the button ...
    const auto textRuns = inkRuns (columnInk (textImage));
    ASSERT_FALSE (textRuns.empty());
    // In the 48 px button the ink must start after 0.5 and end before 47.5, so no glyph reaches
    // either edge.
    EXPECT_GT (textRuns.front().start, 0.5f);
    EXPECT_LT (textRuns.back().end, 47.5f);

    // ... while the icon's text keeps its full width: the group overflows and is cut at both edges.
    const auto iconInk = columnInk (iconImage);
    // Ink above 0.3 within the first and the last three columns shows that the group reaches both
    // edges and is clipped there.
    EXPECT_GT (*std::max_element (iconInk.begin(), iconInk.begin() + 3), 0.3f);
    EXPECT_GT (*std::max_element (iconInk.end() - 3, iconInk.end()), 0.3f);

    writePng (sideBySide ({ render (textOnly, 4.0f, ThemePalette::background), render (withIcon, 4.0f, ThemePalette::background) },
                          40, ThemePalette::panelBackground),
              "ToggleButton-long-text");
}

TEST_F (ToggleButtonTest, RecolouringFollowsTheCarriedColour)
{
    // Each step: an optional new SVG text, an optional new button colour, the toggle state, and
    // what the middle of the icon must show afterwards.
    enum class Svg { none, square, notXml, notSvg };

    // The steps run in turn on one button, so each expectation depends on what earlier steps left.
    // For example, "a fresh icon takes the colour" relies on the blue set one step before.
    struct Step
    {
        const char* what;
        Svg svg;
        juce::Colour newColour;
        bool on;
        bool iconExpected;
        // A function rather than a value, so palette colours such as textDim are read when the
        // step is checked.
        juce::Colour (*expected)();
    };

    const Step steps[] {
        { "icon switched on",               Svg::square, {},         true,  true,  [] { return buttonRed; } },
        { "off again",                      Svg::none,   {},         false, true,  [] { return ThemePalette::textDim; } },
        { "on again",                       Svg::none,   {},         true,  true,  [] { return buttonRed; } },
        { "unparsable text keeps the icon", Svg::notXml, {},         false, true,  [] { return ThemePalette::textDim; } },
        { "... which still recolours",      Svg::none,   {},         true,  true,  [] { return buttonRed; } },
        { "new button colour",              Svg::none,   buttonBlue, true,  true,  [] { return buttonBlue; } },
        { "a fresh icon takes the colour",  Svg::square, {},         true,  true,  [] { return buttonBlue; } },
        { "and recolours",                  Svg::none,   {},         false, true,  [] { return ThemePalette::textDim; } },
        { "XML that is not SVG: no icon",   Svg::notSvg, {},         true,  false, [] { return buttonBlue; } },
    };

    const auto svgText = [] (Svg svg) -> juce::String
    {
        switch (svg)
        {
            case Svg::square: return squareSvg;
            case Svg::notXml: return "this is not an icon";
            // Well-formed XML whose root element is not svg.
            case Svg::notSvg: return "<group><rect width=\"10\" height=\"10\"/></group>";
            case Svg::none:   break;
        }

        // Svg::none is never passed, because steps without new text skip the icon call.
        return {};
    };

    // The whole sequence runs twice, once with icon and text and once icon only, each on a new
    // button.
    for (const auto iconOnly : { false, true })
    {
        ToggleButton button ("REF", buttonRed, 12.0f);
        button.setBounds (0, 0, iconOnly ? 40 : 120, buttonHeight);

        for (const auto& step : steps)
        {
            SCOPED_TRACE (juce::String (iconOnly ? "icon only: " : "icon and text: ") + step.what);

            if (step.svg != Svg::none)
            {
                if (iconOnly)
                    button.setIconOnly (svgText (step.svg));
                else
                    button.setIcon (svgText (step.svg), 0.0f);
            }

            // A default juce::Colour is transparent, which here means "keep the current colour".
            if (! step.newColour.isTransparent())
                button.setButtonColour (step.newColour);

            button.setToggleState (step.on, juce::dontSendNotification);
            const auto image = render (button);
            const auto runs = inkRuns (columnInk (image));

            // Every pixel, made opaque, must be more than 40 away from the expected colour by
            // channelDistance, so no trace of the button colour may remain.
            if (! step.iconExpected)
            {
                // Text alone (or, icon only, nothing at all): no pixel of the button colour.
                for (int x = 0; x < image.getWidth(); ++x)
                    for (int y = 0; y < image.getHeight(); ++y)
                        ASSERT_GT (channelDistance (image.getPixelAt (x, y).withAlpha (1.0f), step.expected()), 40);

                continue;
            }

            ASSERT_FALSE (runs.empty());
            // The first ink run is the icon; its centre column is sampled at mid-height.
            const auto x = juce::roundToInt ((runs.front().start + runs.front().end) / 2.0f - 0.5f);
            EXPECT_TRUE (coloursNear (image.getPixelAt (x, buttonHeight / 2), step.expected(), 2));
        }
    }
}

TEST_F (ToggleButtonTest, UnparsableIconTextStillTakesTheNewSize)
{
    ToggleButton button ("MID", buttonRed, 12.0f);
    button.setBounds (0, 0, 120, buttonHeight);

    button.setIcon (squareSvg, 10.0f);
    // The width of the first ink run is the icon's side.
    EXPECT_NEAR (inkRuns (columnInk (render (button))).front().size(), 10.0f, 0.1f);

    button.setIcon ("{ not xml }", 6.0f);
    // The new text does not parse, yet the side becomes 6: the size is applied while the previous
    // icon stays.
    EXPECT_NEAR (inkRuns (columnInk (render (button))).front().size(), 6.0f, 0.1f);

    // The icon a reviewer sees in the footer: brackets, on and off.
    ToggleButton fullscreen ("FS", ThemePalette::accent, 12.0f);
    fullscreen.setIconOnly (bracketsSvg);
    fullscreen.setBounds (0, 0, 28, 24);
    fullscreen.setToggleState (true, juce::dontSendNotification);
    const auto on = render (fullscreen, 4.0f, ThemePalette::background);
    fullscreen.setToggleState (false, juce::dontSendNotification);
    const auto off = render (fullscreen, 4.0f, ThemePalette::background);
    writePng (sideBySide ({ on, off }, 20, ThemePalette::panelBackground), "ToggleButton-icon-only-brackets");
}
