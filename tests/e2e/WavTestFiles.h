#pragma once

#include "E2ETestSupport.h"
#include "host/WavFiles.h"

#include <cstring>
#include <vector>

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

    /** A RIFF WAVE file of this "fmt " chunk and a "data" chunk that announces announcedBytes
        and holds the given bytes. */
    inline void writeRiffWave (const juce::File& file, const juce::MemoryBlock& format, juce::uint32 announcedBytes,
                               const juce::MemoryBlock& data)
    {
        const auto headerSize = static_cast<juce::uint32> (12 + format.getSize() + 8);
        const auto riffSize = announcedBytes > 0xffffffffu - headerSize ? 0xffffffffu : headerSize - 8 + announcedBytes;
        juce::MemoryOutputStream out;
        out.write ("RIFF", 4);
        out.writeInt (static_cast<int> (riffSize));
        out.write ("WAVEfmt ", 8);
        out.writeInt (static_cast<int> (format.getSize()));
        out << format;
        out.write ("data", 4);
        out.writeInt (static_cast<int> (announcedBytes));
        out.write (data.getData(), data.getSize());
        ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    }

    /** The first 16 bytes of a "fmt " chunk of this encoding. */
    inline juce::MemoryBlock makeWavFormat (int formatTag, int numChannels, juce::int64 sampleRate, int bitsPerSample)
    {
        const auto blockAlign = juce::jmax (1, numChannels * bitsPerSample / 8);
        const auto field = [] (juce::int64 value) { return static_cast<int> (static_cast<juce::uint32> (value)); };
        juce::MemoryOutputStream out;
        out.writeShort (static_cast<short> (formatTag));
        out.writeShort (static_cast<short> (numChannels));
        out.writeInt (field (sampleRate));
        out.writeInt (field (sampleRate * blockAlign));
        out.writeShort (static_cast<short> (blockAlign));
        out.writeShort (static_cast<short> (bitsPerSample));
        return out.getMemoryBlock();
    }

    /** A WAV file as other programs write it, made by hand: a 16-byte "fmt " chunk of this
        encoding, a "data" chunk that announces announcedBytes and holds the given bytes. */
    inline void writeWavFile (const juce::File& file, int formatTag, int numChannels, int sampleRate, int bitsPerSample,
                              juce::uint32 announcedBytes, const juce::MemoryBlock& data = {})
    {
        writeRiffWave (file, makeWavFormat (formatTag, numChannels, sampleRate, bitsPerSample), announcedBytes, data);
    }

    /** A WAVE_FORMAT_EXTENSIBLE file: a 40-byte "fmt " chunk whose sub-format is the registered
        GUID of this encoding (1 integer PCM, 3 IEEE float), and a "data" chunk of these bytes. */
    inline void writeExtensibleWavFile (const juce::File& file, int subFormatTag, int numChannels, int sampleRate,
                                        int bitsPerSample, const juce::MemoryBlock& data)
    {
        static const juce::uint8 registeredGuidEnd[12] { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        juce::MemoryOutputStream format;
        format << makeWavFormat (0xfffe, numChannels, sampleRate, bitsPerSample);
        format.writeShort (22);
        format.writeShort (static_cast<short> (bitsPerSample));
        format.writeInt (numChannels == 2 ? 3 : 0);
        format.writeInt (subFormatTag);
        format.write (registeredGuidEnd, sizeof (registeredGuidEnd));
        writeRiffWave (file, format.getMemoryBlock(), static_cast<juce::uint32> (data.getSize()), data);
    }

    /** One chunk of a WAV file made by hand: its name, the size that its header gives (that of
        its body when left at -1), its body, and whether a body of odd size gets the pad byte
        that should follow it. */
    struct WavChunk
    {
        const char* name;
        juce::MemoryBlock body;
        juce::int64 announcedSize = -1;
        bool padded = true;
    };

    /** A ds64 chunk, which an RF64 file has first: the RIFF size, the samples' size (as signed
        64-bit numbers) and the frame count, without a table of other chunks' sizes. */
    inline WavChunk makeDs64Chunk (juce::int64 riffSize, juce::int64 dataSize, juce::int64 numFrames)
    {
        juce::MemoryOutputStream out;
        out.writeInt64 (riffSize);
        out.writeInt64 (dataSize);
        out.writeInt64 (numFrames);
        out.writeInt (0);
        return { "ds64", out.getMemoryBlock() };
    }

    /** A file of these chunks (each body padded to an even size, unless it says not) after a header of this form
        ("RIFF", "RF64", "RIFX") whose size counts them all (0xffffffff for RF64, which keeps
        its sizes in its ds64 chunk), or gives riffSize. */
    inline void writeChunkedWav (const juce::File& file, const char* form, const std::vector<WavChunk>& chunks,
                                 juce::int64 riffSize = -1)
    {
        juce::MemoryOutputStream body;

        for (const auto& chunk : chunks)
        {
            body.write (chunk.name, 4);
            body.writeInt (static_cast<int> (chunk.announcedSize >= 0 ? chunk.announcedSize
                                                                      : static_cast<juce::int64> (chunk.body.getSize())));
            body << chunk.body;

            if ((chunk.body.getSize() & 1) != 0 && chunk.padded)
                body.writeByte (0);
        }

        const auto isRf64 = std::strncmp (form, "RF64", 4) == 0;
        juce::MemoryOutputStream out;
        out.write (form, 4);
        out.writeInt (riffSize >= 0 ? static_cast<int> (riffSize) : isRf64 ? -1 : static_cast<int> (body.getDataSize() + 4));
        out.write ("WAVE", 4);
        out << body.getMemoryBlock();
        ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    }
}
