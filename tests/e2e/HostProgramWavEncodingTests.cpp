// The host program and the encodings of its input files: it reads those that JUCE's reader
// converts correctly, with the values they hold, and refuses every other by name, before any
// work, instead of processing what JUCE's buffer held before (or never ending).
#include "E2ETestSupport.h"
#include "WavTestFiles.h"

#include <functional>

namespace
{
    using namespace E2E;

    /** numFrames stereo frames of 0.5 (left) and 0.25 (right) in this encoding. */
    juce::MemoryBlock makeSamples (int bitsPerSample, bool isFloat, int numFrames)
    {
        juce::MemoryOutputStream out;

        for (int i = 0; i < numFrames; ++i)
        {
            for (const auto value : { 0.5, 0.25 })
            {
                if (isFloat)
                {
                    out.writeFloat (static_cast<float> (value));
                    continue;
                }

                // Integer samples are full scale at 2^(bits - 1); 8-bit ones are unsigned.
                const auto scaled = static_cast<juce::int64> (value * static_cast<double> (1ll << (bitsPerSample - 1)))
                                  + (bitsPerSample == 8 ? 128 : 0);

                for (int byte = 0; byte < bitsPerSample / 8; ++byte)
                    out.writeByte (static_cast<char> ((scaled >> (8 * byte)) & 0xff));
            }
        }

        return out.getMemoryBlock();
    }

    TEST (HostProgram, ReadsOnlyTheWavEncodingsThatJuceConvertsCorrectly)
    {
        const ScratchFolder scratch;
        const auto input = scratch.getFile ("in.wav"), output = scratch.getFile ("out.wav");
        constexpr int numFrames = 4800;
        constexpr int pcm = 1, ieeeFloat = 3;

        const auto plain = [] (int tag, int bits, bool isFloat)
        {
            return [=] (const juce::File& file)
            {
                const auto data = makeSamples (bits, isFloat, numFrames);
                writeWavFile (file, tag, 2, 48000, bits, static_cast<juce::uint32> (data.getSize()), data);
            };
        };
        const auto extensible = [] (int subFormat, int bits, bool isFloat)
        {
            return [=] (const juce::File& file) { writeExtensibleWavFile (file, subFormat, 2, 48000, bits, makeSamples (bits, isFloat, numFrames)); };
        };
        // Zeros: silence in any integer encoding.
        const auto silent = [] (int tag, int numChannels, int bits)
        {
            return [=] (const juce::File& file)
            {
                const auto bytes = static_cast<size_t> (numChannels * bits / 8 * 4);
                writeWavFile (file, tag, numChannels, 48000, bits, static_cast<juce::uint32> (bytes), juce::MemoryBlock (bytes, true));
            };
        };
        // 1.0 in IEEE half precision.
        const auto halfFloat = [] (const juce::File& file)
        {
            juce::MemoryOutputStream data;

            for (int i = 0; i < 2 * numFrames; ++i)
                data.writeShort (0x3c00);

            writeWavFile (file, ieeeFloat, 2, 48000, 16, static_cast<juce::uint32> (data.getDataSize()), data.getMemoryBlock());
        };

        struct Case { const char* what; std::function<void (const juce::File&)> write; juce::String encoding; };

        const Case cases[] = {
            { "8-bit integer",                   plain (pcm, 8, false),             {} },
            { "16-bit integer",                  plain (pcm, 16, false),            {} },
            { "24-bit integer",                  plain (pcm, 24, false),            {} },
            { "32-bit integer",                  plain (pcm, 32, false),            {} },
            { "32-bit float",                    plain (ieeeFloat, 32, true),       {} },
            { "extensible, 24-bit integer",      extensible (pcm, 24, false),       {} },
            { "extensible, 32-bit float",        extensible (ieeeFloat, 32, true),  {} },
            // JUCE reads a frame as channels x bits / 8 bytes and has no conversion for 12 bits:
            // the levels of what its buffer held, or, for a frame larger than its read buffer
            // (4000 channels: 6000 bytes), a loop that never ends.
            { "silent 12-bit integer",           silent (pcm, 2, 12),               "12-bit integer samples" },
            { "12-bit integer, 4000 channels",   silent (pcm, 4000, 12),            "12-bit integer samples" },
            { "extensible, 12-bit integer",      extensible (pcm, 12, false),       "12-bit integer samples" },
            { "64-bit integer",                  silent (pcm, 2, 64),               "64-bit integer samples" },
            // Read as integers taken for float bits: 1.0 became 0.0078.
            { "16-bit float of 1.0",             halfFloat,                         "16-bit floating-point samples" },
            { "extensible, 24-bit float",        extensible (ieeeFloat, 24, false), "24-bit floating-point samples" },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            c.write (input);

            // Under a time limit: a run that hangs fails the case instead of the whole suite.
            const auto result = runHost ({ "process", getBundle().getFullPathName(), "--input", input.getFullPathName(),
                                           "--output", output.getFullPathName() }, { "timeout", "60" });

            if (c.encoding.isEmpty())
            {
                ASSERT_EQ (result.exitCode, 0) << result.output;
                const auto processed = readWav (output, 48000.0);
                EXPECT_EQ (processed.getNumSamples(), numFrames);
                expectConstant (processed, 0.5f, 0.25f);
            }
            else
            {
                EXPECT_EQ (result.exitCode, 1) << result.output;
                EXPECT_TRUE (result.output.contains ("cannot read WAV file " + input.getFullPathName() + ": it holds " + c.encoding
                                                     + ", which the tool does not read (it reads 8-, 16-, 24- and 32-bit integer "
                                                       "and 32-bit floating-point samples)"))
                    << result.output;
                EXPECT_FALSE (output.exists());
            }

            output.deleteFile();
        }
    }
}
