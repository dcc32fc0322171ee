/*
 * Paints the product name with its first letter in the accent colour, then the maker and version
 * line, all measured from that letter's ink width.
 */
#include "Logo.h"

#include "../views/ThemePalette.h"
#include "../views/UIFonts.h"

namespace
{
    constexpr const char* firstLetter = "q";
    constexpr const char* restOfName = "Vextrel";
    constexpr const char* makerLine = "by KelmoAudio";
    constexpr const char* version = "1.0.0";

    constexpr float nameFontHeight = 24.0f;
    constexpr float makerFontHeight = 12.0f;

    constexpr float restOfNameWidth = 100.0f;
    constexpr float makerLineOffset = 90.0f;    // from the first letter's width
    constexpr float makerLineWidth = 220.0f;

    /** Width of the glyphs themselves (trailing white space not counted), truncated. */
    int inkWidth (const juce::String& text, const juce::Font& font)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, text, 0.0f, 0.0f);
        // Trailing white space is excluded (false), and the cast truncates the width to whole
        // pixels.
        return static_cast<int> (glyphs.getBoundingBox (0, -1, false).getWidth());
    }
}

void Logo::paint (juce::Graphics& g)
{
    const auto height = static_cast<float> (getHeight());
    const auto nameFont = UIFonts::getMonoBoldFont (nameFontHeight);
    const auto w = static_cast<float> (inkWidth (firstLetter, nameFont));

    g.setFont (nameFont);
    g.setColour (ThemePalette::primaryAccent);
    // Two pixels of slack keep the letter from being clipped by the rounded-down width.
    g.drawText (firstLetter, juce::Rectangle<float> (0.0f, 0.0f, w + 2.0f, height), juce::Justification::centredLeft, true);

    g.setColour (ThemePalette::textPrimary);
    // Starts one pixel inside the letter's box so the name reads as one word.
    g.drawText (restOfName, juce::Rectangle<float> (w + 1.0f, 0.0f, restOfNameWidth, height), juce::Justification::centredLeft, true);

    g.setFont (juce::Font (UIFonts::getMonospaceFamilyName(), makerFontHeight, juce::Font::plain));
    g.setColour (ThemePalette::textSecondary);
    // Placed at the letter's width plus 90; a 14-pixel letter puts this line at x 104.
    g.drawText (juce::String (makerLine) + "  v" + version,
                juce::Rectangle<float> (w + makerLineOffset, 0.0f, makerLineWidth, height),
                juce::Justification::centredLeft, true);
}
