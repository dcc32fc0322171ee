/*
 * Checks the note name given for a frequency, with octave and cents, and the probe's frequency and
 * level texts; each table pairs an input with its exact expected string.
 */
#include "views/FrequencyProbe.h"
#include "views/NoteNames.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    juce::String utf8 (const char* text)   { return juce::String (juce::CharPointer_UTF8 (text)); }

    struct NoteCase
    {
        float hz;
        const char* expected;   // UTF-8; "\xc2\xa2" is the cent sign
    };

    // 446.4 Hz lies about 25 cents above A4 and 430 Hz about 40 cents below; inputs that are not
    // finite, not positive or below 8.18 Hz give an empty name.
    const NoteCase noteCases[] {
        { 440.0f,    "A4" },
        { 446.4f,    "A4 +25\xc2\xa2" },
        { 430.0f,    "A4 -40\xc2\xa2" },
        { 1000.0f,   "B5 +21\xc2\xa2" },
        { 261.63f,   "C4" },
        { 207.65f,   "G#3" },
        { 8.18f,     "C-1 +1\xc2\xa2" },
        { 8.1758f,   "" },                  // MIDI note 0 itself lies just below the 8.18 Hz limit
        { 8.0f,      "" },
        { 0.0f,      "" },
        { -440.0f,   "" },
        { 12543.85f, "G9" },
        { 20000.0f,  "D#10 +8\xc2\xa2" },
        { std::numeric_limits<float>::quiet_NaN(), "" },
        { std::numeric_limits<float>::infinity(),  "" },
    };
}

TEST (NoteNames, NearestNoteWithOctaveAndCents)
{
    for (const auto& c : noteCases)
        EXPECT_EQ (frequencyToNoteName (c.hz), utf8 (c.expected)) << c.hz << " Hz";
}

TEST (NoteNames, CentSignIsOneCharacter)
{
    const auto text = frequencyToNoteName (446.4f);
    // The cent sign counts as a single character, so "A4 +25" plus the sign makes 7.
    EXPECT_EQ (text.getLastCharacter(), (juce::juce_wchar) 0xA2);
    EXPECT_EQ (text.length(), 7);
}

TEST (ProbeTexts, FrequencyAndLevel)
{
    struct Case { float hz; const char* text; };

    // Hertz below 1 kHz are cut rather than rounded; from 1 kHz up, values show in kHz with two
    // decimals, so 19999 Hz reads 20.00 kHz.
    for (const auto& c : { Case { 999.9f, "999 Hz" }, Case { 1000.0f, "1.00 kHz" }, Case { 1250.0f, "1.25 kHz" },
                           Case { 440.7f, "440 Hz" }, Case { 20.0f, "20 Hz" }, Case { 19999.0f, "20.00 kHz" } })
        EXPECT_EQ (FrequencyProbe::frequencyText (c.hz), c.text) << c.hz;

    EXPECT_EQ (FrequencyProbe::levelText (-12.34f), "-12.3 dB");
    EXPECT_EQ (FrequencyProbe::levelText (0.0f), "0.0 dB");
    EXPECT_EQ (FrequencyProbe::levelText (2.96f), "3.0 dB");
}
