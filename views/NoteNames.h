#pragma once

#include <juce_core/juce_core.h>

/** The nearest equal-tempered note (A4 = 440 Hz, MIDI note 0 = "C-1") with the deviation in
    cents when it is not 0, e.g. "A4", "A4 +25¢", "G#3 -7¢". Empty below 8.18 Hz (the lowest
    MIDI note) and for values that are not finite. */
juce::String frequencyToNoteName (float hz);
