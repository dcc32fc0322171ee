#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reading and writing whole WAV files in one call, for short signals held in memory (the
    tests'); the host program itself goes block by block through WavFileReader and
    WavFileWriter. */
namespace WavFiles
{
    /** Reads a whole WAV file (the frames that it holds); false with a message when it cannot
        be read or does not fit a buffer. */
    bool read (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error);

    /** Writes the buffer as WavFileWriter does, replacing the file; false with a message when
        it cannot be written. */
    bool write (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, juce::String& error);
}
