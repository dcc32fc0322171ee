/*
 * Tests three small panel components. The vertical divider's line geometry is checked case by case
 * and its rendering in every theme; the panel divider's drag steps, press and hover highlight and
 * cursor are checked; and the panel backdrop's click handling is checked, including a handler that
 * deletes the backdrop. Tests that render use the ThemedTest fixture under the name DividerTest;
 * the plain TEST cases size components by hand and call their mouse handlers directly with events
 * from mouseEventAt, reading pixels through ImageProbes.
 */
#include "UiTestSupport.h"

#include "ui/PanelBackdrop.h"
#include "ui/PanelDivider.h"
#include "ui/VerticalDivider.h"

#include <gtest/gtest.h>

#include <memory>

using namespace UiTestSupport;
using namespace ImageProbes;

namespace
{
    using DividerTest = ThemedTest;
}

TEST (VerticalDivider, LineLengthFollowsTheInsetsAndVanishesWhenTheyMeet)
{
    struct Case { int width, height; juce::Rectangle<float> line; };

    const Case cases[] {
        { 12, 28, {  6.0f, 8.0f, 1.0f, 12.0f } },   // the bars' divider
        { 12, 24, {  6.0f, 8.0f, 1.0f,  8.0f } },   // the hint bar's
        { 12, 17, {  6.0f, 8.0f, 1.0f,  1.0f } },
        { 12, 16, {} },                              // 16 pixels or less: nothing
        { 12, 10, {} },
        { 12,  0, {} },
        { 13, 40, {  6.0f, 8.0f, 1.0f, 24.0f } },   // centre 6.5, truncated
        { 5,  40, {  4.0f, 8.0f, 1.0f, 24.0f } },   // narrower than the insets: at the left inset
    };

    for (const auto& c : cases)
    {
        VerticalDivider divider (8.0f, 4.0f);
        divider.setSize (c.width, c.height);
        EXPECT_EQ (divider.getLineArea(), c.line) << c.width << " x " << c.height;
    }
}

TEST_F (DividerTest, VerticalDividerDrawsOneCrispBorderColumnAndLetsClicksThrough)
{
    VerticalDivider divider (8.0f, 4.0f);
    divider.setSize (12, 28);

    // Both flags start true, so the checks fail unless getInterceptsMouseClicks overwrites them
    // with false.
    bool interceptsSelf = true, interceptsChildren = true;
    divider.getInterceptsMouseClicks (interceptsSelf, interceptsChildren);
    EXPECT_FALSE (interceptsSelf);
    EXPECT_FALSE (interceptsChildren);

    std::vector<juce::Image> pictures;

    for (const auto theme : allThemes)
    {
        SCOPED_TRACE (themeName (theme));
        ThemePalette::setTheme (theme);
        const auto image = render (divider);
        // The review pictures of all themes are joined into one image after the loop.
        pictures.push_back (reviewPicture (divider));

        // A single run whose first and last column are both 6 is a one-pixel line at the x the
        // first geometry case predicts.
        const auto columns = inkRuns (columnInk (image));
        ASSERT_EQ (columns.size(), 1u);
        EXPECT_EQ (columns[0].first, 6);
        EXPECT_EQ (columns[0].last, 6);

        // Rows 8 to 19 are 12 rows, the 28 - 16 of that same case.
        const auto rows = inkRuns (rowInk (image, 0, 11));
        ASSERT_EQ (rows.size(), 1u);
        EXPECT_EQ (rows[0].first, 8);
        EXPECT_EQ (rows[0].last, 19);
        // An exact match with no tolerance: a line falling between two columns would blend and
        // fail here.
        EXPECT_EQ (image.getPixelAt (6, 14), ThemePalette::border);
    }

    // At 16 pixels tall the line area is empty, so no column has ink.
    divider.setSize (12, 16);
    EXPECT_TRUE (inkRuns (columnInk (render (divider))).empty());

    writePng (sideBySide (pictures, 12, juce::Colours::magenta), "ui-verticaldivider-themes");
}

//==============================================================================
TEST_F (DividerTest, PanelDividerReportsScreenStepsWhileTheLayoutFollows)
{
    // The divider sits in a row at x 300; each step the editor widens the panel on its right by
    // the value reported, which moves the divider left by as much.
    juce::Component row;
    row.setBounds (0, 0, 800, 100);
    PanelDivider divider;
    row.addAndMakeVisible (divider);
    divider.setBounds (300, 0, 5, 100);

    std::vector<int> reported;
    divider.onDrag = [&] (int step)
    {
        reported.push_back (step);
        divider.setTopLeftPosition (divider.getX() - step, 0);
    };

    // Turns a row x into the divider's local x at its current position, so each event accounts for
    // the previous move.
    const auto at = [&] (int screenX) { return mouseEventAt (divider, { (float) (screenX - divider.getX()), 50.0f }); };

    struct Step { int pointerX, expected; };
    // Pressed at local x 2 (row x 302, divider at 300). A drag to 292 is local -8, so the step is
    // 2 - (-8) = 10 and the handler moves the divider to 290. The next 292 is local 2 and step 0,
    // and 280 from x 300 is local -20 and step 22.
    const Step steps[] { { 292, 10 }, { 292, 0 }, { 302, -10 }, { 280, 22 }, { 281, -1 } };

    divider.mouseDown (at (302));

    for (const auto& s : steps)
    {
        reported.clear();
        divider.mouseDrag (at (s.pointerX));
        ASSERT_EQ (reported.size(), 1u);
        EXPECT_EQ (reported[0], s.expected) << "pointer at " << s.pointerX;
        // Each move keeps the press offset of 2 under the pointer.
        EXPECT_EQ (divider.getX(), s.pointerX - 2);   // the divider stays under the pointer
    }

    divider.mouseUp (at (281));
}

TEST_F (DividerTest, PanelDividerHighlightsFromPressToReleaseWithoutAHandler)
{
    PanelDivider divider;
    divider.setBounds (0, 0, 5, 40);
    const auto event = mouseEventAt (divider, { 2.0f, 20.0f });

    // Renders and returns the pixel at x 2; columns 1 and 3 must stay transparent, so the line is
    // one pixel wide in every state.
    const auto lineColour = [&]
    {
        const auto image = render (divider);
        EXPECT_TRUE (image.getPixelAt (1, 20).isTransparent());
        EXPECT_TRUE (image.getPixelAt (3, 20).isTransparent());
        return image.getPixelAt (2, 20);
    };

    // The accent at a fixed partial alpha, compared within tolerance 1.
    const auto highlight = ThemePalette::primaryAccent.withAlpha ((juce::uint8) 0x73);

    EXPECT_EQ (lineColour(), ThemePalette::border);
    divider.mouseDown (event);
    EXPECT_TRUE (coloursNear (lineColour(), highlight, 1));
    divider.mouseDrag (mouseEventAt (divider, { -8.0f, 20.0f }));   // no handler: nothing reported, nothing breaks
    EXPECT_TRUE (coloursNear (lineColour(), highlight, 1));
    divider.mouseUp (event);
    EXPECT_EQ (lineColour(), ThemePalette::border);

    // Hover has its own highlight state, set on enter and cleared on exit, apart from the press.
    divider.mouseEnter (event);
    EXPECT_TRUE (divider.isHighlighted());
    divider.mouseExit (event);
    EXPECT_FALSE (divider.isHighlighted());

    EXPECT_EQ (divider.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
}

TEST (PanelDivider, DragStepAsksForNoRepaintOfItsOwn)
{
    juce::Component row;
    row.setBounds (0, 0, 100, 40);
    PanelDivider divider;
    row.addAndMakeVisible (divider);
    divider.setBounds (50, 0, 5, 40);
    divider.mouseDown (mouseEventAt (divider, { 2.0f, 20.0f }));

    // Installed after mouseDown, so the press's own repaint is not counted: the drag must add none
    // and the release exactly one.
    auto& repaints = RepaintCounter::install (divider);
    divider.mouseDrag (mouseEventAt (divider, { -3.0f, 20.0f }));
    EXPECT_EQ (repaints.count, 0);

    divider.mouseUp (mouseEventAt (divider, { -3.0f, 20.0f }));
    EXPECT_EQ (repaints.count, 1);
}

//==============================================================================
TEST (PanelBackdrop, AHandlerThatDeletesTheBackdropRunsToItsEnd)
{
    // As the editor's handler does: close the panel, deleting the backdrop with it. The
    // handler's own captures must outlive that.
    auto backdrop = std::make_unique<PanelBackdrop>();
    backdrop->setBounds (0, 0, 200, 100);
    const auto event = mouseEventAt (*backdrop, { 10.0f, 10.0f });

    int closes = 0;
    // The shared_ptr capture is read after backdrop.reset() has destroyed the backdrop holding
    // this handler; closes reaches 1 only if the handler's captures were still alive at that
    // point.
    backdrop->onClick = [&backdrop, &closes, counted = std::make_shared<int> (1)]
    {
        backdrop.reset();
        closes += *counted;
    };

    backdrop->mouseDown (event);
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (backdrop, nullptr);

    // Without a handler a press does nothing; the backdrop draws nothing and takes clicks.
    PanelBackdrop plain;
    plain.setBounds (0, 0, 50, 50);
    plain.mouseDown (mouseEventAt (plain, { 5.0f, 5.0f }));
    // No ink in any column means the render drew nothing.
    EXPECT_TRUE (inkRuns (columnInk (render (plain))).empty());
    EXPECT_FALSE (plain.isOpaque());

    // Starts false, so only a true written by getInterceptsMouseClicks passes.
    bool interceptsSelf = false, interceptsChildren = false;
    plain.getInterceptsMouseClicks (interceptsSelf, interceptsChildren);
    EXPECT_TRUE (interceptsSelf);
}
