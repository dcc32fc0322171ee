#include "WavFiles.h"

namespace WavFiles
{
    bool read (const juce::File& file, juce::AudioBuffer<float>& buffer, double& sampleRate, juce::String& error)
    {
        const auto cannotRead = "cannot read WAV file " + file.getFullPathName() + ": ";

        if (! file.existsAsFile())
        {
            error = cannotRead + (file.isDirectory() ? "it is a folder" : "no such file");
            return false;
        }

        auto stream = file.createInputStream();

        if (stream == nullptr)
        {
            error = cannotRead + "it cannot be opened";
            return false;
        }

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (stream.release(), true));

        if (reader == nullptr)
        {
            error = cannotRead + "not a WAV file";
            return false;
        }

        constexpr juce::int64 maximumLength = std::numeric_limits<int>::max();

        if (reader->lengthInSamples > maximumLength || reader->numChannels == 0)
        {
            error = "unsupported WAV file " + file.getFullPathName();
            return false;
        }

        const auto length = static_cast<int> (reader->lengthInSamples);
        buffer.setSize (static_cast<int> (reader->numChannels), length);

        if (! reader->read (&buffer, 0, length, 0, true, true))
        {
            error = "cannot read the samples of " + file.getFullPathName();
            return false;
        }

        sampleRate = reader->sampleRate;
        return true;
    }

    bool write (const juce::File& file, const juce::AudioBuffer<float>& buffer, double sampleRate, juce::String& error)
    {
        file.deleteFile();
        auto stream = file.createOutputStream();

        if (stream == nullptr)
        {
            error = "cannot create " + file.getFullPathName();
            return false;
        }

        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (stream.get(), sampleRate,
                                                                                  static_cast<unsigned int> (buffer.getNumChannels()),
                                                                                  32, {}, 0));

        if (writer == nullptr)
        {
            error = "cannot write WAV data to " + file.getFullPathName();
            return false;
        }

        stream.release(); // the writer owns the stream now

        if (! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
        {
            error = "cannot write the samples to " + file.getFullPathName();
            return false;
        }

        if (! writer->flush())
        {
            error = "cannot complete " + file.getFullPathName();
            return false;
        }

        return true;
    }
}
