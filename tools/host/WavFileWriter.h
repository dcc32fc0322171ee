#pragma once

#include "core/DurableFileWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Writes a 32-bit floating-point WAV file block by block, as a render produces it ("fmt "
    chunk of 18 bytes and a "fact" chunk, as sox reads without a warning). The length is known
    from the start, so the header is written first and never revisited. The samples go to a
    temporary file through the plug-in's checked writer and replace the file only when every
    frame is written and flushed: a failed, unfinished or interrupted write leaves nothing
    behind, and an earlier file of that name as it was. */
class WavFileWriter
{
public:
    WavFileWriter() = default;
    ~WavFileWriter();

    /** The most frames of this many channels that a WAV file holds (its sizes are 32-bit). */
    static juce::int64 getMaximumLength (int numChannels);

    /** Starts the file for numFrames frames; false with a message when they do not fit a WAV
        file or the file cannot be created. */
    bool open (const juce::File& file, int numChannels, double sampleRate, juce::int64 numFrames, juce::String& error);

    /** Appends the first numFrames frames of the buffer, which has the file's channels. */
    bool write (const juce::AudioBuffer<float>& buffer, int numFrames, juce::String& error);

    /** Completes the file and puts it in place, once every announced frame is written. */
    bool finish (juce::String& error);

private:
    bool append (const void* data, size_t numBytes, juce::String& error);

    DurableFileWriter::Stream stream;
    juce::File target;
    std::vector<char> bytes;
    int numChannels = 0;
    juce::int64 framesLeft = 0;

    JUCE_DECLARE_NON_COPYABLE (WavFileWriter)
};
