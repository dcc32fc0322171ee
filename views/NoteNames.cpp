/*
 * Turns a frequency into the nearest equal-tempered note by rounding the fractional MIDI note
 * number; the remainder, within half a semitone, becomes cents (-50..50).
 */
#include "NoteNames.h"

#include <cmath>

juce::String frequencyToNoteName (float hz)
{
    if (! std::isfinite (hz) || hz < 8.18f)
        return {};

    static const char* const names[] { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };

    // hz is finite and at least 8.18, so the note number lies between 0 and about 1600.
    const auto exactNote = 12.0 * std::log2 ((double) hz / 440.0) + 69.0;
    const auto note = (int) std::round (exactNote);
    const auto cents = (int) std::round ((exactNote - note) * 100.0);

    // The doubled modulo keeps the name index in 0..11; octave is note / 12 - 1, so note 69 gives
    // "A4".
    auto text = juce::String (names[((note % 12) + 12) % 12]) + juce::String (note / 12 - 1);

    if (cents != 0)
        text << (cents > 0 ? " +" : " ") << juce::String (cents) << juce::String::charToString ((juce::juce_wchar) 0xA2);

    return text;
}
