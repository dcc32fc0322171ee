/*
 * Checks DropdownPill's caption, its popup menu, its painting and its icon layout. Caption and
 * menu are compared against the item list and selected index, including indices outside the list.
 * Painted pixels are compared against ThemePalette colours in every theme, with the pill enabled,
 * hovered and disabled. The icon, the gap and the caption are located by ink runs. menuItems
 * copies a built menu into plain records, and HoverablePill reaches the hovered painting that no
 * test can produce by pointer. Review pictures are written as PNG files beside the numeric checks.
 */
#include "UiTestSupport.h"

#include "ui/DropdownPill.h"
#include "views/UIFonts.h"

#include <gtest/gtest.h>

#include <climits>

using namespace UiTestSupport;
using namespace ImageProbes;

namespace
{
    using DropdownPillTest = ThemedTest;

    // The pill's accent colour: caption and arrow ink are expected in it, and the separator is
    // expected as it blended over controlBase.
    const juce::Colour pillGreen { 0xFF30D060 };
    // Four items, so index 4 is one past the end and a valid menu has item IDs 1 to 4.
    const juce::StringArray decayItems { "Off", "Fast", "Med", "Slow" };

    // The fields of one menu item that the tests compare, copied so they can be checked after the
    // menu is gone.
    struct MenuItemInfo
    {
        int itemId;
        juce::String text;
        bool ticked, enabled;
    };

    // Walks the menu with JUCE's MenuItemIterator and returns its items in menu order; an empty
    // menu gives an empty vector.
    std::vector<MenuItemInfo> menuItems (const juce::PopupMenu& menu)
    {
        std::vector<MenuItemInfo> result;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            result.push_back ({ item.itemID, item.text, item.isTicked, item.isEnabled });
        }

        return result;
    }

    /** Exposes the pill's painting with the pointer over it, which a test cannot place. */
    struct HoverablePill : public DropdownPill
    {
        using DropdownPill::DropdownPill;
        // Calls paintPill with its hover flag set, so the hover ramp can be rendered without a
        // mouse.
        void paintHovered (juce::Graphics& g)   { paintPill (g, true); }
    };

    // Starts from a cleared ARGB image of the pill's size, so pixels the rounded plate leaves
    // uncovered stay transparent.
    juce::Image renderHovered (HoverablePill& pill)
    {
        juce::Image image (juce::Image::ARGB, pill.getWidth(), pill.getHeight(), true);
        juce::Graphics g (image);
        pill.paintHovered (g);
        return image;
    }
}

// The caption is the selected item upper-cased, for example "4x" gives "4X". Any index outside the
// list, including INT_MAX, INT_MIN and any index into an empty list, gives an empty caption rather
// than a failure.
TEST (DropdownPill, CaptionIsTheSelectedItemInCapitalsAndEmptyOutsideTheList)
{
    struct Case { juce::StringArray items; int index; const char* caption; };

    const Case cases[] {
        { decayItems,            0, "OFF" },
        { decayItems,            2, "MED" },
        { decayItems,            3, "SLOW" },
        { { "2x", "4x", "8x" },  1, "4X" },
        { { "+4.5" },            0, "+4.5" },
        { decayItems,            4, "" },
        { decayItems,           -1, "" },
        { decayItems,      INT_MAX, "" },
        { decayItems,      INT_MIN, "" },
        { {},                    0, "" },
    };

    for (const auto& c : cases)
    {
        DropdownPill pill (c.items, pillGreen);
        pill.setSelectedIndex (c.index);
        EXPECT_EQ (pill.getCaption(), c.caption) << c.index;
        EXPECT_EQ (pill.getSelectedIndex(), c.index);   // kept as given, for the keys that step it
    }
}

// Menu item IDs are the index plus one, so a tickedId of 0 means no item is ticked.
TEST (DropdownPill, MenuListsTheItemsAsTypedAndTicksTheSelectedOne)
{
    DropdownPill pill (decayItems, pillGreen);

    struct Case { int index; int tickedId; };

    // Index 2 is expected to tick ID 3; indices 4 and -1 lie outside the list and tick nothing.
    for (const auto& c : { Case { 0, 1 }, Case { 2, 3 }, Case { 3, 4 }, Case { 4, 0 }, Case { -1, 0 } })
    {
        SCOPED_TRACE (c.index);
        pill.setSelectedIndex (c.index);
        const auto items = menuItems (pill.createMenu());
        // ASSERT rather than EXPECT, so the indexing below never reads past the vector.
        ASSERT_EQ (items.size(), 4u);

        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ (items[(size_t) i].itemId, i + 1);
            EXPECT_EQ (items[(size_t) i].text, decayItems[i]);
            EXPECT_TRUE (items[(size_t) i].enabled);
            // With index 2, only i = 2 gives i + 1 == 3, so exactly one item is ticked.
            EXPECT_EQ (items[(size_t) i].ticked, i + 1 == c.tickedId);
        }
    }

    // An empty item list builds an empty menu.
    EXPECT_TRUE (menuItems (DropdownPill ({}, pillGreen).createMenu()).empty());
}

//==============================================================================
TEST_F (DropdownPillTest, PlateSeparatorArrowAndDisabledLookInEveryTheme)
{
    constexpr int width = 64, height = 20;
    // The pill sits in a parent so the test can disable the parent and check that the pill draws
    // as disabled.
    juce::Component parent;
    parent.setBounds (0, 0, width, height);
    HoverablePill pill (decayItems, pillGreen);
    parent.addAndMakeVisible (pill);
    pill.setBounds (0, 0, width, height);
    // Selects "Fast", giving a non-empty caption whose ink the checks below can find.
    pill.setSelectedIndex (1);

    const auto separatorX = width - DropdownPill::arrowWidth;   // a 1-pixel line on the boundary of two columns
    std::vector<juce::Image> pictures;

    // setTheme changes the palette globally, so every expected colour below is read after it is
    // set.
    for (const auto theme : allThemes)
    {
        SCOPED_TRACE (themeName (theme));
        ThemePalette::setTheme (theme);

        parent.setEnabled (true);
        const auto normal = render (pill);
        const auto hovered = renderHovered (pill);
        parent.setEnabled (false);   // a disabled bar disables its pills
        const auto disabled = render (pill);

        // Two review pictures per theme, disabled then enabled, in the order they are laid side by
        // side.
        pictures.push_back (reviewPicture (pill));
        parent.setEnabled (true);
        pictures.push_back (reviewPicture (pill));

        // Plate: flat, or the hover ramp; rounded corners.
        EXPECT_TRUE (normal.getPixelAt (0, 0).isTransparent());
        // The normal plate is flat controlBase, while corner pixel (0, 0) stays transparent
        // because of the rounding.
        EXPECT_TRUE (coloursNear (normal.getPixelAt (3, 10), ThemePalette::controlBase, 1));

        // Three rows, near the top, middle and bottom, are sampled against expectedRampAt with a
        // tolerance of 2.
        for (const auto y : { 2, 10, 17 })
            EXPECT_TRUE (coloursNear (hovered.getPixelAt (3, y), expectedRampAt (y, height), 2)) << y;

        // Separator: half of the line's alpha 0x40 on each of the two columns, rows 5 to 15.
        const auto expectedSeparator = ThemePalette::controlBase.overlaidWith (pillGreen.withAlpha (0.5f * 0x40 / 255.0f));

        // The separator straddles two columns, so both must show the blend at row 10 while rows 3
        // and 16, outside rows 5 to 15, show the bare plate.
        for (const auto x : { separatorX - 1, separatorX })
        {
            EXPECT_TRUE (coloursNear (normal.getPixelAt (x, 10), expectedSeparator, 2)) << x;
            EXPECT_TRUE (coloursNear (normal.getPixelAt (x, 3), ThemePalette::controlBase, 1)) << x;
            EXPECT_TRUE (coloursNear (normal.getPixelAt (x, 16), ThemePalette::controlBase, 1)) << x;
        }

        // Caption and arrow in the pill's colour while enabled.
        EXPECT_TRUE (coloursNear (strongestInk (normal, { 4, 3, separatorX - 8, 14 }, 2), pillGreen, 2));
        // The arrow's region begins two pixels right of the separator, so the line itself never
        // counts as arrow ink.
        EXPECT_TRUE (coloursNear (strongestInk (normal, { separatorX + 2, 3, 14, 14 }, 2), pillGreen, 2));

        // Disabled: flat plate, an outline and the texts in dimmed textDim.
        const auto dim = ThemePalette::textDim.withAlpha ((juce::uint8) 0x4C);
        // The expected strongest ink of a disabled caption and arrow: textDim at alpha 0x4C laid
        // over controlBase.
        const auto dimText = ThemePalette::controlBase.overlaidWith (dim);
        EXPECT_TRUE (coloursNear (disabled.getPixelAt (3, 10), ThemePalette::controlBase, 1));
        // The top-edge pixel at x = 30 must differ from the plate by more than 2 per channel,
        // which shows that an outline is drawn.
        EXPECT_GT (channelDistance (disabled.getPixelAt (30, 0), ThemePalette::controlBase), 2);   // outline, top edge
        EXPECT_TRUE (coloursNear (strongestInk (disabled, { 4, 3, separatorX - 8, 14 }, 2), dimText, 2));
        EXPECT_TRUE (coloursNear (strongestInk (disabled, { separatorX + 2, 3, 14, 14 }, 2), dimText, 2));
    }

    // Review pictures are joined with 12-pixel magenta gaps so the boundaries between them stand
    // out.
    writePng (sideBySide (pictures, 12, juce::Colours::magenta), "ui-dropdownpill-enabled-disabled");
}

// The arrow must form one run of ink columns centred near width - 9, for example 55 at width 64
// and 111 at width 120, wider than 2 pixels.
TEST_F (DropdownPillTest, ArrowSitsCentredInItsBox)
{
    for (const auto width : { 64, 120 })
    {
        DropdownPill pill (decayItems, pillGreen);
        pill.setBounds (0, 0, width, 20);
        const auto image = render (pill);

        // The box starts one column past the separator line and is two columns narrower than the
        // arrow area, so neither the line nor the edge counts as ink.
        const auto box = juce::Rectangle<int> (width - DropdownPill::arrowWidth + 1, 2, DropdownPill::arrowWidth - 2, 16);
        const auto columns = inkRuns (inkOverBackground (image, box, ThemePalette::controlBase, pillGreen, true), 0.1f);
        ASSERT_EQ (columns.size(), 1u) << width;
        EXPECT_NEAR ((columns[0].start + columns[0].end) * 0.5f, (float) width - 9.0f, 1.0f) << width;
        EXPECT_GT (columns[0].size(), 2.0f);
    }
}

// Icon, a 10-pixel gap and caption are centred as one group in width - 18. A positive iconSize is
// used as given, while 0 or a negative size takes the height less 6, for example 28 gives 22.
TEST_F (DropdownPillTest, IconGapAndCaptionAreCentredLeftOfTheSeparator)
{
    struct Case { int width, height; float iconSize, expectedSide; };

    const Case cases[] {
        { 90, 20, 10.0f, 10.0f },
        { 90, 20,  0.0f, 14.0f },   // 0: the height less 6
        { 120, 28, -3.0f, 22.0f },
        { 120, 28, 16.0f, 16.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + ", icon " + juce::String (c.iconSize));
        DropdownPill pill ({ "M/S", "L/R" }, pillGreen);
        pill.setIcon (squareSvg, c.iconSize);
        pill.setBounds (0, 0, c.width, c.height);
        const auto image = render (pill);

        juce::GlyphArrangement glyphs;
        // The caption's width is measured in the mono bold font at 14, the size the test assumes
        // the pill uses, so the group's width can be predicted.
        glyphs.addCurtailedLineOfText (UIFonts::getMonoBoldFont (14.0f), "M/S", 0.0f, 0.0f, 1.0e10f, false);
        const auto captionWidth = glyphs.getBoundingBox (0, -1, true).getWidth();
        // Left edge of the centred group. With width 90 and side 10 it is 36 - (20 + captionWidth)
        // / 2.
        const auto x0 = (float) (c.width - 18) * 0.5f - (c.expectedSide + 10.0f + captionWidth) * 0.5f;

        // The icon is the only ink that fills whole rows of its square: find it by its rows.
        const auto left = juce::Rectangle<int> (3, 3, juce::roundToInt (x0 + c.expectedSide) + 2, c.height - 6);
        // A threshold of 0.5 keeps only columns that are at least half ink, and the icon's square
        // reaches that while caption glyphs do not.
        const auto iconColumns = inkRuns (inkOverBackground (image, left, ThemePalette::controlBase, pillGreen, true), 0.5f);
        ASSERT_FALSE (iconColumns.empty());
        EXPECT_NEAR (iconColumns.front().start, x0, 0.6f);
        EXPECT_NEAR (iconColumns.front().end, x0 + c.expectedSide, 0.6f);

        // A 2-pixel strip two columns inside the icon, scanned by rows, gives the icon's vertical
        // extent.
        const auto iconRows = inkRuns (inkOverBackground (image, { juce::roundToInt (x0 + 2.0f), 1, 2, c.height - 2 },
                                                           ThemePalette::controlBase, pillGreen, false), 0.5f);
        ASSERT_EQ (iconRows.size(), 1u);
        // The icon is centred vertically: at height 20 with side 10 it spans rows 5 to 15.
        EXPECT_NEAR (iconRows[0].start, (float) c.height * 0.5f - c.expectedSide * 0.5f, 0.6f);
        EXPECT_NEAR (iconRows[0].end, (float) c.height * 0.5f + c.expectedSide * 0.5f, 0.6f);

        // The caption begins after the 10-pixel gap.
        const auto right = juce::Rectangle<int> (juce::roundToInt (x0 + c.expectedSide) + 2, 1,
                                                 c.width - 18 - juce::roundToInt (x0 + c.expectedSide) - 3, c.height - 2);
        // A low threshold of 0.1 catches thin glyph strokes, and the 2-pixel tolerance below
        // allows for the glyphs' side bearing.
        const auto captionColumns = inkRuns (inkOverBackground (image, right, ThemePalette::controlBase, pillGreen, true), 0.1f);
        ASSERT_FALSE (captionColumns.empty());
        EXPECT_NEAR (captionColumns.front().start, x0 + c.expectedSide + 10.0f, 2.0f);

        // Only the first case, with a 10-pixel icon, is written out as a review picture.
        if (c.iconSize == 10.0f)
            writePng (reviewPicture (pill), "ui-dropdownpill-icon");
    }
}

// Text that does not parse as XML leaves the current icon in place. "<html/>" parses but is not
// drawn, and the pill then paints exactly as it did with no icon.
TEST (DropdownPill, SetIconKeepsTheIconOnTextThatIsNotXml)
{
    DropdownPill pill ({ "M/S" }, pillGreen);
    pill.setBounds (0, 0, 90, 20);
    const auto plain = render (pill);

    pill.setIcon (squareSvg, 10.0f);
    const auto withIcon = render (pill);
    // Guards the later checks: unless the icon visibly changes pixel (20, 10), keeping or removing
    // it could not be told apart.
    ASSERT_NE (withIcon.getPixelAt (20, 10), plain.getPixelAt (20, 10));

    pill.setIcon ("not xml at all", 10.0f);
    EXPECT_EQ (render (pill).getPixelAt (20, 10), withIcon.getPixelAt (20, 10));

    pill.setIcon ("<html/>", 10.0f);
    const auto noIcon = render (pill);

    // The whole of row 10, which passes through icon and caption, must match the picture without
    // an icon.
    for (int x = 0; x < 90; ++x)
        ASSERT_EQ (noIcon.getPixelAt (x, 10), plain.getPixelAt (x, 10)) << x;
}
