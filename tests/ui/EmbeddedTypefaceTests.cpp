#include "UiTestSupport.h"

#include "BinaryData.h"
#include "ui/qVextrelLookAndFeel.h"
#include "views/UIFonts.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace UiTestSupport;

namespace
{
    const juce::File debianFontFolder { "/usr/share/fonts/truetype/jetbrains-mono" };

    struct ResourceCase
    {
        const char* name;         // as asked for
        const char* fileName;     // the file it was made from; null: no such entry
    };

    const ResourceCase resourceCases[] {
        { "JetBrainsMonoRegular_ttf",  "JetBrainsMono-Regular.ttf" },
        { "JetBrainsMonoBold_ttf",     "JetBrainsMono-Bold.ttf" },
        { "JetBrainsMonoLight_ttf",    "JetBrainsMono-Light.ttf" },
        { "README_md",                 "README.md" },
        { "",                          nullptr },
        { nullptr,                     nullptr },
        { "JetBrainsMono-Regular.ttf", nullptr },   // a file name is no resource name
        { "jetbrainsmonoregular_ttf",  nullptr },   // names are compared exactly
        { "JetBrainsMonoRegular_ttf ", nullptr },
        { "JetBrainsMonoItalic_ttf",   nullptr },
    };
}

TEST (EmbeddedResources, NamedLookupFindsEachEntryAndNothingElse)
{
    for (const auto& c : resourceCases)
    {
        SCOPED_TRACE (c.name == nullptr ? "(null)" : c.name);
        int size = -1;
        const auto* data = BinaryData::getNamedResource (c.name, size);

        if (c.fileName == nullptr)
        {
            EXPECT_EQ (data, nullptr);
            EXPECT_EQ (size, 0);
            continue;
        }

        ASSERT_NE (data, nullptr);
        EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename (c.name), c.fileName);

        if (juce::String (c.fileName).endsWith (".ttf"))
        {
            // A TrueType file, as large as the one of the installed package it was built from.
            ASSERT_GT (size, 100000);
            EXPECT_EQ (std::memcmp (data, "\x00\x01\x00\x00", 4), 0);

            const auto installed = debianFontFolder.getChildFile (c.fileName);
            if (installed.existsAsFile())
            {
                EXPECT_EQ ((juce::int64) size, installed.getSize());
            }
        }
        else
        {
            EXPECT_GT (size, 0);
        }
    }
}

//==============================================================================
TEST (EmbeddedTypeface, IsTheRegularJetBrainsMonoFace)
{
    const auto typeface = qVextrelLookAndFeel::getEmbeddedTypeface();
    ASSERT_NE (typeface, nullptr);
    EXPECT_EQ (typeface->getName(), "JetBrains Mono");
    EXPECT_EQ (typeface->getStyle(), "Regular");

    // One face for the whole module, shared by every look-and-feel.
    EXPECT_EQ (qVextrelLookAndFeel::getEmbeddedTypeface(), typeface);
}

TEST (EmbeddedTypeface, ServedForEveryFontOnceTheDefaultLookAndFeel)
{
    qVextrelLookAndFeel lookAndFeel;
    const auto embedded = qVextrelLookAndFeel::getEmbeddedTypeface();
    ASSERT_NE (embedded, nullptr);

    const juce::Font fonts[] {
        UIFonts::getMonoFont (12.0f),
        UIFonts::getMonoBoldFont (14.0f),
        UIFonts::getMonoLightFont (11.0f),
        juce::Font (13.0f),
        juce::Font (juce::Font::getDefaultSerifFontName(), 20.0f, juce::Font::bold | juce::Font::italic),
        juce::Font (juce::Font::getDefaultMonospacedFontName(), 9.0f, juce::Font::plain),
        juce::Font ("No Such Family", 15.0f, juce::Font::underlined),
    };

    // Asked directly, whatever family, weight or style the font names.
    for (const auto& font : fonts)
        EXPECT_EQ (lookAndFeel.getTypefaceForFont (font), embedded) << font.toString();

    // Through JUCE's font machinery, only while it is the default look-and-feel (and the cache
    // of typefaces resolved before has been cleared).
    {
        const ScopedDefaultLookAndFeel installed (lookAndFeel);

        for (auto font : fonts)
            EXPECT_EQ (font.getTypefacePtr(), embedded) << font.toString();
    }

    EXPECT_NE (juce::Font (13.0f).getTypefacePtr(), embedded);
}

TEST (EmbeddedTypeface, CarriesEveryCharacterTheWindowDraws)
{
    qVextrelLookAndFeel lookAndFeel;
    const ScopedDefaultLookAndFeel installed (lookAndFeel);   // no fallback face to hide a gap
    const auto typeface = qVextrelLookAndFeel::getEmbeddedTypeface();
    ASSERT_NE (typeface, nullptr);

    // A character the face lacks gets its "missing" glyph: outlines equal to that are gaps.
    juce::Path missing, alsoMissing;
    typeface->getOutlineForGlyph (0x4E00, missing);
    typeface->getOutlineForGlyph (0x4E01, alsoMissing);
    ASSERT_EQ (alsoMissing.toString(), missing.toString()) << "a gap would not show";

    juce::Array<juce::juce_wchar> drawn;
    for (juce::juce_wchar c = 0x21; c < 0x7F; ++c)
        drawn.add (c);

    drawn.add (0x25BE);   // the pills' drop-down arrow
    drawn.add (0x00A2);   // the cent sign of the pitch readout
    drawn.add (0x2026);   // the ellipsis of shortened texts

    for (const auto c : drawn)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) c));
        juce::Path outline;
        ASSERT_TRUE (typeface->getOutlineForGlyph ((int) c, outline));
        EXPECT_FALSE (outline.isEmpty());
        EXPECT_NE (outline.toString(), missing.toString());
    }

    // And the arrow takes room in a font of the face.
    EXPECT_GT (juce::Font (typeface).withHeight (14.0f).getStringWidthFloat (juce::String::charToString (0x25BE)), 4.0f);
}
