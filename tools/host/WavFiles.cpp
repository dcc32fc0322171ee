/*
 * Whole-file wrappers over the block reader and writer: read loads every frame into one buffer,
 * and write sends one buffer through open, write and finish.
 */
#include "WavFiles.h"
#include "WavFileReader.h"
#include "WavFileWriter.h"

namespace WavFiles
{
    bool read (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error)
    {
        WavFileReader reader;

        if (! reader.open (file, error))
            return false;

        // Buffer sizes are int, so a file with more frames than that cannot be held in one buffer.
        if (reader.getLength() > std::numeric_limits<int>::max())
        {
            error = "unsupported WAV file " + file.getFullPathName() + ": too long to hold in memory";
            return false;
        }

        // Sized to the frames the file holds, not the announced count, so the single read needs no
        // silence at the end.
        buffer.setSize (reader.getNumChannels(), static_cast<int> (reader.getLength()));

        // One read takes every frame, and the reader reports a file that shrank since it was
        // opened.
        if (! reader.read (buffer, buffer.getNumSamples(), error))
            return false;

        sampleRate = reader.getSampleRate();
        return true;
    }

    bool write (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, juce::String& error)
    {
        WavFileWriter writer;
        // Each step runs only when the one before it succeeded, and the failing step leaves its
        // message in error.
        return writer.open (file, buffer.getNumChannels(), sampleRate, buffer.getNumSamples(), error)
            && writer.write (buffer, buffer.getNumSamples(), error)
            && writer.finish (error);
    }
}
