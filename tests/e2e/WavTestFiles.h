#pragma once

#include "E2ETestSupport.h"
#include "host/WavFiles.h"

/** WAV files for the host program's tests: written by the tool's own writer, read back, or made
    by hand as other programs write them. */
namespace E2E
{
    inline void writeConstantWav (const juce::File& file, float left, float right, int numSamples, double sampleRate)
    {
        juce::String error;
        ASSERT_TRUE (WavFiles::write (file, makeConstant (left, right, numSamples), sampleRate, error)) << error;
    }

    inline juce::AudioBuffer<float> readWav (const juce::File& file, double expectedRate)
    {
        juce::AudioBuffer<float> buffer;
        double sampleRate = 0.0;
        juce::String error;
        EXPECT_TRUE (WavFiles::read (file, buffer, sampleRate, error)) << error;
        EXPECT_EQ (sampleRate, expectedRate);
        return buffer;
    }

    /** A WAV file as other programs write it, made by hand: a 16-byte "fmt " chunk of this
        encoding, a "data" chunk that announces announcedBytes and holds the given bytes. */
    inline void writeWavFile (const juce::File& file, int formatTag, int numChannels, int sampleRate, int bitsPerSample,
                       juce::uint32 announcedBytes, const juce::MemoryBlock& data = {})
    {
        const auto blockAlign = juce::jmax (1, numChannels * bitsPerSample / 8);
        const auto riffSize = announcedBytes > 0xffffffffu - 36 ? 0xffffffffu : 36 + announcedBytes;
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (static_cast<int> (riffSize));
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        out.writeShort (static_cast<short> (formatTag));
        out.writeShort (static_cast<short> (numChannels));
        out.writeInt (sampleRate);
        out.writeInt (sampleRate * blockAlign);
        out.writeShort (static_cast<short> (blockAlign));
        out.writeShort (static_cast<short> (bitsPerSample));
        out.write ("data", 4);
        out.writeInt (static_cast<int> (announcedBytes));
        out.write (data.getData(), data.getSize());
        ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    }
}
