#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reading and writing the WAV files that the host program takes in and writes out. */
namespace WavFiles
{
    /** Reads a whole WAV file; false with a message when it cannot be read. */
    bool read (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error);

    /** Writes the buffer as 32-bit floating-point WAV ("fmt " chunk of 18 bytes and a "fact"
        chunk, as sox reads without a warning), replacing the file; false with a message when
        it cannot be written. */
    bool write (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, juce::String& error);
}
