/*
 * Checks that each themed colour id in qVextrelLookAndFeel matches ThemePalette in every theme. A
 * table pairs each JUCE colour id with a lambda that reads the expected colour from the palette
 * only when it is called, so the value follows ThemePalette::setTheme. The first test compares a
 * look-and-feel refreshed with applyThemeColours against one built fresh under the same theme. The
 * second shows that an instance keeps the colours it was built with when the theme changes and no
 * refresh follows. The third renders a combo box to show that a refresh reaches the drawn pixels.
 */
#include "UiTestSupport.h"

#include "ui/qVextrelLookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace UiTestSupport;
using namespace ImageProbes;

namespace
{
    // One row of the table: a name shown through SCOPED_TRACE on failure, the JUCE colour id to
    // look up, and how to work out the colour that is due.
    struct ColourIdCase
    {
        const char* name;
        int id;
        // A function rather than a stored colour, because ThemePalette's members change with each
        // setTheme call and must be read after the theme is switched.
        std::function<juce::Colour()> expected;   // from the palette in force
    };

    // Callers pass 0 to 255, which the uint8 cast keeps unchanged; the result is the accent of the
    // current theme with only its alpha replaced.
    juce::Colour accentWithAlpha (int alpha)   { return ThemePalette::accent.withAlpha ((juce::uint8) alpha); }

    // Most rows name a palette colour directly, some derive one (brighter, or accent with a given
    // alpha), and the text box outline is a fixed fully transparent colour that no theme changes.
    const ColourIdCase colourIdCases[] {
        { "window background",        juce::ResizableWindow::backgroundColourId,       [] { return ThemePalette::background; } },
        { "slider thumb",             juce::Slider::thumbColourId,                     [] { return ThemePalette::accent; } },
        { "slider track",             juce::Slider::trackColourId,                     [] { return ThemePalette::border; } },
        { "slider background",        juce::Slider::backgroundColourId,                [] { return ThemePalette::surface; } },
        { "slider box text",          juce::Slider::textBoxTextColourId,               [] { return ThemePalette::textSecondary; } },
        { "slider box background",    juce::Slider::textBoxBackgroundColourId,         [] { return ThemePalette::panelBackground; } },
        { "slider box outline",       juce::Slider::textBoxOutlineColourId,            [] { return juce::Colour (0x00000000); } },
        { "label text",               juce::Label::textColourId,                       [] { return ThemePalette::textSecondary; } },
        { "toggle text",              juce::ToggleButton::textColourId,                [] { return ThemePalette::textSecondary; } },
        { "toggle tick",              juce::ToggleButton::tickColourId,                [] { return ThemePalette::accent; } },
        { "toggle tick disabled",     juce::ToggleButton::tickDisabledColourId,        [] { return ThemePalette::textDim; } },
        { "combo background",         juce::ComboBox::backgroundColourId,              [] { return ThemePalette::panelBackground; } },
        { "combo text",               juce::ComboBox::textColourId,                    [] { return ThemePalette::textSecondary; } },
        { "combo outline",            juce::ComboBox::outlineColourId,                 [] { return ThemePalette::border; } },
        { "combo button",             juce::ComboBox::buttonColourId,                  [] { return accentWithAlpha (0x38); } },
        { "combo arrow",              juce::ComboBox::arrowColourId,                   [] { return ThemePalette::accent.brighter (0.35f); } },
        { "menu background",          juce::PopupMenu::backgroundColourId,             [] { return ThemePalette::background.brighter (0.08f); } },
        { "menu text",                juce::PopupMenu::textColourId,                   [] { return ThemePalette::textSecondary; } },
        { "menu highlight",           juce::PopupMenu::highlightedBackgroundColourId,  [] { return accentWithAlpha (0x4C); } },
        { "menu highlighted text",    juce::PopupMenu::highlightedTextColourId,        [] { return ThemePalette::textSecondary; } },
        { "alert background",         juce::AlertWindow::backgroundColourId,           [] { return ThemePalette::background; } },
        { "alert text",               juce::AlertWindow::textColourId,                 [] { return ThemePalette::textSecondary; } },
        { "alert outline",            juce::AlertWindow::outlineColourId,              [] { return ThemePalette::panelBackground; } },
        { "editor background",        juce::TextEditor::backgroundColourId,            [] { return ThemePalette::panelBackground; } },
        { "editor text",              juce::TextEditor::textColourId,                  [] { return ThemePalette::textSecondary; } },
        { "editor highlight",         juce::TextEditor::highlightColourId,             [] { return accentWithAlpha (0x66); } },
        { "editor outline",           juce::TextEditor::outlineColourId,               [] { return ThemePalette::border; } },
        { "editor focused outline",   juce::TextEditor::focusedOutlineColourId,        [] { return ThemePalette::accent; } },
        { "list background",          juce::ListBox::backgroundColourId,               [] { return ThemePalette::panelBackground; } },
        { "list text",                juce::ListBox::textColourId,                     [] { return ThemePalette::textSecondary; } },
        { "list outline",             juce::ListBox::outlineColourId,                  [] { return ThemePalette::border; } },
        { "text button",              juce::TextButton::buttonColourId,                [] { return ThemePalette::accent; } },
        { "text button text off",     juce::TextButton::textColourOffId,               [] { return ThemePalette::textSecondary; } },
        { "text button text on",      juce::TextButton::textColourOnId,                [] { return ThemePalette::textSecondary; } },
    };

    using LookAndFeelColours = ThemedTest;
}

TEST_F (LookAndFeelColours, EveryColourIdFollowsEachTheme)
{
    // The row count is pinned, so adding or removing a row fails here until this number is updated
    // as well.
    ASSERT_EQ (std::size (colourIdCases), 34u);

    // One instance is kept across every theme, so the check proves that applyThemeColours
    // overwrites each id and does not rely on construction.
    qVextrelLookAndFeel refreshed;   // built under "Balanced", refreshed after each change

    for (const auto theme : allThemes)
    {
        SCOPED_TRACE (themeName (theme));
        ThemePalette::setTheme (theme);
        refreshed.applyThemeColours();
        // A new instance on each pass checks that the constructor alone reads the palette in
        // force.
        const qVextrelLookAndFeel fresh;   // built under this theme

        for (const auto& c : colourIdCases)
        {
            SCOPED_TRACE (c.name);
            // On failure the actual colour is printed with its alpha, so a difference that lies
            // only in transparency shows up.
            EXPECT_EQ (refreshed.findColour (c.id), c.expected()) << refreshed.findColour (c.id).toDisplayString (true);
            EXPECT_EQ (fresh.findColour (c.id), c.expected());
        }
    }
}

// Each instance holds the colours from when it was built, because no applyThemeColours call
// follows the second setTheme.
TEST_F (LookAndFeelColours, KeepsItsThemeUntilRefreshed)
{
    // Two windows' look-and-feels: each holds the colours it was last refreshed with.
    ThemePalette::setTheme (ThemePalette::darkTheme);
    qVextrelLookAndFeel dark;
    const auto darkPanel = ThemePalette::panelBackground;

    ThemePalette::setTheme (ThemePalette::lightTheme);
    qVextrelLookAndFeel light;
    // If the two themes shared a panel colour, the checks below would pass without proving
    // anything, so the test stops here instead.
    ASSERT_NE (ThemePalette::panelBackground, darkPanel);

    EXPECT_EQ (dark.findColour (juce::ComboBox::backgroundColourId), darkPanel);
    EXPECT_EQ (light.findColour (juce::ComboBox::backgroundColourId), ThemePalette::panelBackground);
}

TEST_F (LookAndFeelColours, ComboBoxShowsTheNewPanelColourAfterARefresh)
{
    // Built under the fixture's starting theme and then refreshed on each pass, which is the path
    // a window takes when the theme changes.
    qVextrelLookAndFeel lookAndFeel;
    juce::ComboBox box;
    box.setLookAndFeel (&lookAndFeel);
    box.setBounds (0, 0, 120, 24);

    std::vector<juce::Image> pictures;

    for (const auto theme : allThemes)
    {
        SCOPED_TRACE (themeName (theme));
        ThemePalette::setTheme (theme);
        lookAndFeel.applyThemeColours();

        // The image from render is probed here, while the picture from reviewPicture only goes
        // into the PNG for visual review.
        const auto image = render (box);
        pictures.push_back (reviewPicture (box));
        // Samples mid-height, a third of the way across, clear of the outline, with a tolerance of
        // 1.
        EXPECT_TRUE (coloursNear (image.getPixelAt (40, 12), ThemePalette::panelBackground, 1));
    }

    writePng (sideBySide (pictures, 12, juce::Colours::magenta), "ui-lookandfeel-combobox-themes");
    // Clears the box's pointer to the local look-and-feel before either goes out of scope.
    box.setLookAndFeel (nullptr);
}
