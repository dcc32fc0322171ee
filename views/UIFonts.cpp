/*
 * Picks one monospaced family from a fixed preference list, checked against the installed
 * typefaces, and caches it. Plain, bold and light fonts of that family are then built on demand.
 */
#include "UIFonts.h"

namespace UIFonts
{
    juce::String chooseMonospaceFamily (const juce::StringArray& installedNames)
    {
        // List order is priority: the first installed entry wins even when later ones are also
        // installed.
        static constexpr const char* preferredFamilies[] {
            "JetBrains Mono", "Menlo", "SF Mono", "Consolas",
            "DejaVu Sans Mono", "Liberation Mono", "Monaco", "Courier New"
        };

        for (const auto* family : preferredFamilies)
            if (installedNames.contains (family, true))
                return family;

        return juce::Font::getDefaultMonospacedFontName();
    }

    juce::String getMonospaceFamilyName()
    {
        // A function-local static, so the system's typeface list is scanned once. Families
        // installed later are never seen.
        static const juce::String familyName = chooseMonospaceFamily (juce::Font::findAllTypefaceNames());
        return familyName;
    }

    juce::Font getMonoFont (float height)
    {
        return juce::Font (getMonospaceFamilyName(), height, juce::Font::plain);
    }

    juce::Font getMonoBoldFont (float height)
    {
        auto font = getMonoFont (height);
        font.setStyleFlags (font.getStyleFlags() | juce::Font::bold);
        return font;
    }

    juce::Font getMonoLightFont (float height)
    {
        auto font = getMonoFont (height);
        font.setTypefaceStyle ("Light");
        return font;
    }
}
