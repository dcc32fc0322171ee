/*
 * Tests how the monospace family is chosen from a list of installed names, and that the fonts
 * built on that choice carry it. The first test runs one table of cases through
 * chooseMonospaceFamily. A name counts only when it matches a preferred family whole, ignoring
 * case, and the result is spelled as preferred. The earliest preference wins, whatever the list
 * order, and any other list gives JUCE's default monospaced name. The second test needs JetBrains
 * Mono installed and checks that the plain, bold and light fonts use it at the heights asked for.
 */
#include "views/UIFonts.h"

#include <gtest/gtest.h>

TEST (UIFontsTest, FamilyIsTheFirstPreferredOneInstalled)
{
    // The fallback is read from JUCE, so these cases hold on any platform.
    const auto systemDefault = juce::Font::getDefaultMonospacedFontName();

    const struct { const char* label; juce::StringArray installed; juce::String expected; } cases[] {
        { "first preference, listed last",    { "Arial", "Consolas", "JetBrains Mono" },      "JetBrains Mono" },
        { "preference order, not list order", { "Courier New", "Monaco", "DejaVu Sans Mono" }, "DejaVu Sans Mono" },
        { "other case, stored as preferred",  { "Arial", "consolas", "Courier New" },         "Consolas" },
        { "upper case",                       { "LIBERATION MONO" },                          "Liberation Mono" },
        { "last preference",                  { "Noto Sans", "Courier New" },                 "Courier New" },
        { "whole names only",                 { "JetBrains Mono NL", "Menlo Bold", "SF" },    systemDefault },
        { "none installed",                   { "Arial", "Helvetica" },                       systemDefault },
        { "empty list",                       {},                                              systemDefault },
    };

    // The label is streamed into the failure message, so a failing case names itself.
    for (const auto& c : cases)
        EXPECT_EQ (UIFonts::chooseMonospaceFamily (c.installed), c.expected) << c.label;
}

// The result depends on the machine's fonts: the assertion stops the test early if the family is
// missing.
TEST (UIFontsTest, InstalledFamilyIsChosenOnceAndUsedByEveryFont)
{
    // The build and test scripts install fonts-jetbrains-mono, the first preference.
    ASSERT_TRUE (juce::Font::findAllTypefaceNames().contains ("JetBrains Mono"));

    EXPECT_EQ (UIFonts::getMonospaceFamilyName(), "JetBrains Mono");
    // Two calls give the same name, as the test's name says the family is chosen once.
    EXPECT_EQ (UIFonts::getMonospaceFamilyName(), UIFonts::getMonospaceFamilyName());

    const auto plain = UIFonts::getMonoFont (13.0f);
    const auto bold = UIFonts::getMonoBoldFont (11.0f);
    const auto light = UIFonts::getMonoLightFont (9.5f);

    for (const auto& font : { plain, bold, light })
        EXPECT_EQ (font.getTypefaceName(), "JetBrains Mono");

    EXPECT_FLOAT_EQ (plain.getHeight(), 13.0f);
    EXPECT_FLOAT_EQ (bold.getHeight(), 11.0f);
    EXPECT_FLOAT_EQ (light.getHeight(), 9.5f);

    EXPECT_EQ (plain.getStyleFlags(), juce::Font::plain);
    EXPECT_TRUE (bold.isBold());
    EXPECT_FALSE (bold.isItalic());
    // Light is a style name, not a style flag, so it is checked through the typeface style.
    EXPECT_EQ (light.getTypefaceStyle(), "Light");
    EXPECT_FALSE (light.isBold());

    // The light face exists in this family: the font resolves to it rather than the regular one.
    EXPECT_EQ (light.getTypefacePtr()->getStyle(), "Light");
}
