#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Reads a WAV file block by block, as a render consumes it, so that a long file is never held
    in memory. A file whose header announces more frames than it holds (one written to a pipe,
    which cannot go back to fill in the length, or one cut short) gives the frames that it
    holds. Only the encodings that JUCE's reader converts correctly, in files whose chunks it
    reads as the tool judged them, are read (WavHeader); the others are named in the message, as
    is a file cut inside its header or one that is not a file the reader can seek in (a pipe). */
class WavFileReader
{
public:
    WavFileReader() = default;

    /** The highest sample rate that the tool reads (and generates). */
    static constexpr int maximumSampleRate = 768000;

    /** False with a message when the file cannot be read. */
    bool open (const juce::File& file, juce::String& error);

    int getNumChannels() const noexcept                   { return reader != nullptr ? static_cast<int> (reader->numChannels) : 0; }
    double getSampleRate() const noexcept                 { return reader != nullptr ? reader->sampleRate : 0.0; }

    /** The frames that the file holds. */
    juce::int64 getLength() const noexcept                { return length; }

    /** The frames that the file's header announces (more than it holds when it was cut short). */
    juce::int64 getAnnouncedLength() const noexcept       { return reader != nullptr ? reader->lengthInSamples : 0; }

    /** Reads the next numFrames frames into the first frames of the buffer (which has
        getNumChannels() channels and room for them); silence after the last frame. False with
        a message when the file gives fewer bytes than it held when it was opened (cut or
        changed since) or cannot be read: JUCE's reader would give silence for them. */
    bool read (juce::AudioBuffer<float>& buffer, int numFrames, juce::String& error);

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String path;
    juce::int64 length = 0, position = 0, dataStart = 0, bytesPerFrame = 0;

    JUCE_DECLARE_NON_COPYABLE (WavFileReader)
};
