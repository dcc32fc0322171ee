/*
 * Holds three constant colour tables and one set of mutable colour globals that every painter
 * reads. setTheme picks a table by index and copies each of its nineteen fields into the matching
 * global. The globals start from the "Balanced" table, matching the initial themeIndex, so the
 * index and the colours agree before any call. No table is ever addressed through the index:
 * recordForIndex compares it against the two named constants and otherwise falls back to "Dark".
 */
#include "ThemePalette.h"

namespace
{
    /** One theme's colours as ARGB words, kept in read-only data. */
    struct ThemeRecord
    {
        // Each record below is initialised by position, so reordering or inserting a field here
        // shifts colours in all three tables unless every initialiser list changes the same way.
        juce::uint32 background, controlBase, panelBackground, surface, border, plotBorder,
                     axisLabel, primaryAccent, secondaryAccent, accent, referencePrimary,
                     referenceSecondary, textPrimary, textPrimaryDim, textSecondary, textDim,
                     textMuted, textTranslucent, pinkTranslucent;
    };

    // Besides being theme 0, this record is the fallback for any index that is neither lightTheme
    // nor balancedTheme, such as -1 or 5.
    constexpr ThemeRecord darkRecord {
        0xFF0D0F0D, 0xFF0D0F0D, 0xFF111411, 0xFF1A1F1A, 0xFF2A2D2B, 0xFF1E221E,
        0xFF807820, 0xFF3DCC6E, 0xFFFFFF00, 0xFF1E6ECC, 0xFF4499FF,
        0xFFFF66AA, 0xFFFFFFFF, 0xCCFFFFFF, 0xFFE0E0E0, 0xFF556055,
        0xFF666666, 0xB3FFFFFF, 0xB3FFB6C1
    };

    constexpr ThemeRecord lightRecord {
        0xFFF2F5F2, 0xFFF2F5F2, 0xFFF8FAF8, 0xFFD3DBD3, 0xFFAAB4AA, 0xFFBFC8BF,
        0xFF807820, 0xFF00FF70, 0xFFFFCC00, 0xFF00A0FF, 0xFF00C8FF,
        0xFFFF00CC, 0xFF101410, 0xCC101410, 0xFF223022, 0xFF5A675A,
        0xFF788578, 0xB3202A20, 0xB3D47896
    };

    constexpr ThemeRecord balancedRecord {
        0xFF1A1C24, 0xFF1A1C24, 0xFF2C3038, 0xFF363C46, 0xFF474E58, 0xFF3C4450,
        0xFF807820, 0xFF45B97C, 0xFFCF9A3D, 0xFF4C8BD8, 0xFF5EA9F2,
        0xFFE075AC, 0xFFF4F7FA, 0xCCF4F7FA, 0xFFD2DAE4, 0xFF8893A0,
        0xFF93A0AF, 0xB3F4F7FA, 0xB3FFB3C7
    };

    /** Chosen by comparison, so that no value of the index ever addresses memory. */
    const ThemeRecord& recordForIndex (int index)
    {
        // darkTheme is never compared; it is reached only by falling through, so setTheme (7)
        // paints with darkRecord while themeIndex reads 7.
        if (index == ThemePalette::lightTheme)     return lightRecord;
        if (index == ThemePalette::balancedTheme)  return balancedRecord;
        return darkRecord;
    }
}

namespace ThemePalette
{
    // Must name the same theme as the record the colours below copy, or themeIndex would report a
    // theme whose colours are not in force.
    int themeIndex = balancedTheme;

    // These copy balancedRecord, defined above in this file, so a read from running code before
    // any setTheme call sees the "Balanced" colours.
    juce::Colour background         { balancedRecord.background };
    juce::Colour controlBase        { balancedRecord.controlBase };
    juce::Colour panelBackground    { balancedRecord.panelBackground };
    juce::Colour surface            { balancedRecord.surface };
    juce::Colour border             { balancedRecord.border };
    juce::Colour plotBorder         { balancedRecord.plotBorder };
    juce::Colour axisLabel          { balancedRecord.axisLabel };
    juce::Colour primaryAccent      { balancedRecord.primaryAccent };
    juce::Colour secondaryAccent    { balancedRecord.secondaryAccent };
    juce::Colour accent             { balancedRecord.accent };
    juce::Colour referencePrimary   { balancedRecord.referencePrimary };
    juce::Colour referenceSecondary { balancedRecord.referenceSecondary };
    juce::Colour textPrimary        { balancedRecord.textPrimary };
    juce::Colour textPrimaryDim     { balancedRecord.textPrimaryDim };
    juce::Colour textSecondary      { balancedRecord.textSecondary };
    juce::Colour textDim            { balancedRecord.textDim };
    juce::Colour textMuted          { balancedRecord.textMuted };
    juce::Colour textTranslucent    { balancedRecord.textTranslucent };
    juce::Colour pinkTranslucent    { balancedRecord.pinkTranslucent };

    void setTheme (int index)
    {
        // Every editor of the process paints from these values: they may only change on the
        // thread that paints.
        JUCE_ASSERT_MESSAGE_THREAD

        themeIndex = index;

        // A reference into a constant record; nothing is allocated or copied until the assignments
        // below.
        const auto& r = recordForIndex (index);
        // The nineteen assignments take no lock. Because they run on the painting thread, no paint
        // can see a half-switched palette.
        background         = juce::Colour (r.background);
        controlBase        = juce::Colour (r.controlBase);
        panelBackground    = juce::Colour (r.panelBackground);
        surface            = juce::Colour (r.surface);
        border             = juce::Colour (r.border);
        plotBorder         = juce::Colour (r.plotBorder);
        axisLabel          = juce::Colour (r.axisLabel);
        primaryAccent      = juce::Colour (r.primaryAccent);
        secondaryAccent    = juce::Colour (r.secondaryAccent);
        accent             = juce::Colour (r.accent);
        referencePrimary   = juce::Colour (r.referencePrimary);
        referenceSecondary = juce::Colour (r.referenceSecondary);
        textPrimary        = juce::Colour (r.textPrimary);
        textPrimaryDim     = juce::Colour (r.textPrimaryDim);
        textSecondary      = juce::Colour (r.textSecondary);
        textDim            = juce::Colour (r.textDim);
        textMuted          = juce::Colour (r.textMuted);
        textTranslucent    = juce::Colour (r.textTranslucent);
        pinkTranslucent    = juce::Colour (r.pinkTranslucent);
    }
}
