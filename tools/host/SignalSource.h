#pragma once

#include "WavFileReader.h"

/** The signal that feeds one bus of the plug-in in a render: a WAV file read as it goes, or a
    generated signal made as it goes, one block at a time. */
class SignalSource
{
public:
    SignalSource() = default;

    /** A WAV file; false with a message when it cannot be read. */
    bool openFile (const juce::File& file, juce::String& error);

    /** A generated signal (SignalGenerator's names) of that many frames; false with a message
        for an unknown name. */
    bool openGenerated (const juce::String& name, double sampleRate, juce::int64 numFrames, juce::String& error);

    bool isFile() const noexcept                      { return file != nullptr; }
    const WavFileReader* getFile() const noexcept     { return file.get(); }

    int getNumChannels() const noexcept;
    double getSampleRate() const noexcept;
    juce::int64 getLength() const noexcept;

    /** The next numFrames frames into the first frames of the buffer, which has
        getNumChannels() channels; silence after the end. False with a message when the
        file's samples cannot be read. */
    bool read (juce::AudioBuffer<float>& buffer, int numFrames, juce::String& error);

private:
    std::unique_ptr<WavFileReader> file;
    juce::String signalName;
    double generatedRate = 0.0;
    juce::int64 generatedLength = 0, position = 0;

    JUCE_DECLARE_NON_COPYABLE (SignalSource)
};
