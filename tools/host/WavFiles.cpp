#include "WavFiles.h"
#include "OutputFiles.h"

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
        // Written here rather than with JUCE's writer, which gives a stereo float file a "fmt "
        // chunk of 16 bytes, without the extension size that non-PCM formats carry: sox warns
        // about that. This is the layout that sox itself writes for float data.
        constexpr juce::uint32 fmtSize = 18, factSize = 4, bytesPerSample = 4;
        const auto numChannels = static_cast<juce::uint32> (buffer.getNumChannels());
        const auto numFrames = static_cast<juce::uint64> (buffer.getNumSamples());
        const auto dataSize = numFrames * numChannels * bytesPerSample;
        const auto riffSize = 4 + (8 + fmtSize) + (8 + factSize) + (8 + dataSize);

        if (numChannels == 0 || riffSize > std::numeric_limits<juce::uint32>::max())
        {
            error = "cannot write " + file.getFullPathName() + ": " + (numChannels == 0 ? "no channels" : "too long for a WAV file");
            return false;
        }

        // Built in memory and written through the checked writer: a file that did not reach the
        // disk completely (a full disk) is never left behind, nor reported as written.
        juce::MemoryOutputStream stream (static_cast<size_t> (8 + riffSize));

        const auto chunk = [&stream] (const char* name, juce::uint64 size)
        {
            stream.write (name, 4);
            stream.writeInt (static_cast<int> (size));
        };

        chunk ("RIFF", riffSize);
        stream.write ("WAVE", 4);
        chunk ("fmt ", fmtSize);
        stream.writeShort (3);                                    // WAVE_FORMAT_IEEE_FLOAT
        stream.writeShort (static_cast<short> (numChannels));
        const auto rate = static_cast<juce::uint32> (juce::roundToInt (sampleRate));
        stream.writeInt (static_cast<int> (rate));
        stream.writeInt (static_cast<int> (rate * numChannels * bytesPerSample));
        stream.writeShort (static_cast<short> (numChannels * bytesPerSample));
        stream.writeShort (static_cast<short> (8 * bytesPerSample));
        stream.writeShort (0);                                    // no extension
        chunk ("fact", factSize);
        stream.writeInt (static_cast<int> (numFrames));
        chunk ("data", dataSize);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                stream.writeFloat (buffer.getSample (ch, i));

        return OutputFiles::write (file, stream.getData(), stream.getDataSize(), error);
    }
}
