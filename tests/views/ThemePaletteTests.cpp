/*
 * Checks the global theme palette against a table that gives each named colour's ARGB value under
 * the dark, light and balanced themes. Each test calls ThemePalette::setTheme and compares every
 * live colour with one column of that table. A global gtest environment records the theme index
 * and all 19 colours before any test body runs, so the default can be checked whatever the test
 * order. The fixture restores the balanced theme after each test. Indices outside 0..2 are
 * expected to pick the dark colours, while themeIndex keeps the raw value it was given.
 */
#include "views/ThemePalette.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>

namespace
{
    // One palette entry: its name for failure messages, the address of the static colour that
    // setTheme rewrites, and the ARGB expected under each theme. Holding a pointer lets the same
    // row be read again after every theme switch.
    struct PaletteRow
    {
        const char* name;
        const juce::Colour* colour;
        juce::uint32 dark, light, balanced;
    };

    // Row order matters: PaletteAtStart stores colours by position in this array, and its array
    // size must stay 19. An alpha below 0xFF (0xCC, 0xB3) marks the dimmed and translucent
    // entries.
    const std::array<PaletteRow, 19> paletteTable { {
        { "background",         &ThemePalette::background,         0xFF0D0F0D, 0xFFF2F5F2, 0xFF1A1C24 },
        { "controlBase",        &ThemePalette::controlBase,        0xFF0D0F0D, 0xFFF2F5F2, 0xFF1A1C24 },
        { "panelBackground",    &ThemePalette::panelBackground,    0xFF111411, 0xFFF8FAF8, 0xFF2C3038 },
        { "surface",            &ThemePalette::surface,            0xFF1A1F1A, 0xFFD3DBD3, 0xFF363C46 },
        { "border",             &ThemePalette::border,             0xFF2A2D2B, 0xFFAAB4AA, 0xFF474E58 },
        { "plotBorder",         &ThemePalette::plotBorder,         0xFF1E221E, 0xFFBFC8BF, 0xFF3C4450 },
        { "axisLabel",          &ThemePalette::axisLabel,          0xFF807820, 0xFF807820, 0xFF807820 },
        { "primaryAccent",      &ThemePalette::primaryAccent,      0xFF3DCC6E, 0xFF00FF70, 0xFF45B97C },
        { "secondaryAccent",    &ThemePalette::secondaryAccent,    0xFFFFFF00, 0xFFFFCC00, 0xFFCF9A3D },
        { "accent",             &ThemePalette::accent,             0xFF1E6ECC, 0xFF00A0FF, 0xFF4C8BD8 },
        { "referencePrimary",   &ThemePalette::referencePrimary,   0xFF4499FF, 0xFF00C8FF, 0xFF5EA9F2 },
        { "referenceSecondary", &ThemePalette::referenceSecondary, 0xFFFF66AA, 0xFFFF00CC, 0xFFE075AC },
        { "textPrimary",        &ThemePalette::textPrimary,        0xFFFFFFFF, 0xFF101410, 0xFFF4F7FA },
        { "textPrimaryDim",     &ThemePalette::textPrimaryDim,     0xCCFFFFFF, 0xCC101410, 0xCCF4F7FA },
        { "textSecondary",      &ThemePalette::textSecondary,      0xFFE0E0E0, 0xFF223022, 0xFFD2DAE4 },
        { "textDim",            &ThemePalette::textDim,            0xFF556055, 0xFF5A675A, 0xFF8893A0 },
        { "textMuted",          &ThemePalette::textMuted,          0xFF666666, 0xFF788578, 0xFF93A0AF },
        { "textTranslucent",    &ThemePalette::textTranslucent,    0xB3FFFFFF, 0xB3202A20, 0xB3F4F7FA },
        { "pinkTranslucent",    &ThemePalette::pinkTranslucent,    0xB3FFB6C1, 0xB3D47896, 0xB3FFB3C7 },
    } };

    enum class Column { dark, light, balanced };

    juce::uint32 expectedColour (const PaletteRow& row, Column column)
    {
        // Every enumerator returns; the trailing return keeps the function well-formed for
        // compilers that do not treat the switch as exhaustive.
        switch (column)
        {
            case Column::dark:     return row.dark;
            case Column::light:    return row.light;
            case Column::balanced: return row.balanced;
        }

        return 0;
    }

    void expectPaletteIs (Column column)
    {
        // The row name is streamed into the failure message, so a single mismatching entry among
        // the 19 is named.
        for (const auto& row : paletteTable)
            EXPECT_EQ (row.colour->getARGB(), expectedColour (row, column)) << row.name;
    }

    /** The palette as it stands before any test runs: taken after static initialisation, so the
        check does not depend on which test runs first. */
    struct PaletteAtStart : public ::testing::Environment
    {
        void SetUp() override
        {
            index = ThemePalette::themeIndex;

            // colours[i] lines up with paletteTable[i], which is how the default-theme test pairs
            // them.
            for (size_t i = 0; i < paletteTable.size(); ++i)
                colours[i] = paletteTable[i].colour->getARGB();
        }

        // -100 matches no theme index, so if SetUp never ran the index check fails instead of
        // passing.
        int index = -100;
        std::array<juce::uint32, 19> colours {};
    };

    // AddGlobalTestEnvironment takes ownership and returns the same pointer. The cast recovers the
    // derived type so tests can read index and colours. Registration happens in a namespace-scope
    // initialiser, so it precedes every test.
    auto* const paletteAtStart = static_cast<PaletteAtStart*> (::testing::AddGlobalTestEnvironment (new PaletteAtStart));

    class ThemePaletteTest : public ::testing::Test
    {
    protected:
        // Balanced is restored after every test so that no test hands its theme to the next one.
        void TearDown() override   { ThemePalette::setTheme (ThemePalette::balancedTheme); }
    };
}

TEST_F (ThemePaletteTest, BalancedIsInForceBeforeAnyThemeIsSet)
{
    // 2 is the balanced index, the one that EachThemeIndexSelectsItsColours maps to
    // Column::balanced.
    EXPECT_EQ (paletteAtStart->index, 2);

    for (size_t i = 0; i < paletteTable.size(); ++i)
        EXPECT_EQ (paletteAtStart->colours[i], paletteTable[i].balanced) << paletteTable[i].name;
}

TEST_F (ThemePaletteTest, EachThemeIndexSelectsItsColours)
{
    // Each case depends on the one before it, so setTheme must overwrite every colour and not only
    // those that differ from the previous theme.
    const struct { int index; Column column; } cases[] {
        { 0, Column::dark }, { 1, Column::light }, { 2, Column::balanced },
        { 1, Column::light }, { 0, Column::dark }, { 0, Column::dark },   // back and forth, and the current index again
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.index);
        ThemePalette::setTheme (c.index);
        EXPECT_EQ (ThemePalette::themeIndex, c.index);
        expectPaletteIs (c.column);
    }
}

TEST_F (ThemePaletteTest, OutOfRangeIndexSelectsDarkAndIsStoredAsGiven)
{
    // Values just outside 0..2 on both sides, plus the int extremes.
    for (const auto index : { 7, -1, 3, INT_MAX, INT_MIN })
    {
        SCOPED_TRACE (index);
        // Switching to light first means that dark colours afterwards can only come from the
        // out-of-range index, not from leftover state.
        ThemePalette::setTheme (ThemePalette::lightTheme);
        ThemePalette::setTheme (index);
        EXPECT_EQ (ThemePalette::themeIndex, index);
        expectPaletteIs (Column::dark);
    }
}

// These are relations between colours rather than the table's literals: controlBase mirrors
// background, axisLabel never changes, and the dim and translucent entries keep fixed alphas.
TEST_F (ThemePaletteTest, RulesThatHoldInEveryTheme)
{
    for (const auto index : { 0, 1, 2 })
    {
        SCOPED_TRACE (index);
        ThemePalette::setTheme (index);

        EXPECT_EQ (ThemePalette::controlBase, ThemePalette::background);
        EXPECT_EQ (ThemePalette::axisLabel.getARGB(), 0xFF807820u);
        // For example, balanced textPrimary 0xFFF4F7FA must give textPrimaryDim 0xCCF4F7FA.
        EXPECT_EQ (ThemePalette::textPrimaryDim, ThemePalette::textPrimary.withAlpha ((juce::uint8) 0xCC));
        EXPECT_EQ (ThemePalette::textTranslucent.getAlpha(), 0xB3);
        EXPECT_EQ (ThemePalette::pinkTranslucent.getAlpha(), 0xB3);
    }
}
