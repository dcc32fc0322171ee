// The host program and the encodings and chunks of its input files: it reads those that JUCE's
// reader converts correctly, with the values they hold, from the data chunk that it judged, and
// refuses every other by name, before any work, instead of processing what JUCE's buffer held
// before, another chunk than the one it judged, or never ending.
#include "E2ETestSupport.h"
#include "WavTestFiles.h"

#include <functional>
#include <vector>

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

    TEST (HostProgram, ReadsOnlyTheWavFilesThatJuceReadsAsTheToolJudgedThem)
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

        // 16-bit stereo samples in chunks made by hand.
        const auto samples = makeSamples (16, false, numFrames);
        const auto silence = juce::MemoryBlock (samples.getSize(), true);
        const auto format = makeWavFormat (pcm, 2, 48000, 16);
        const auto dataSize = static_cast<juce::int64> (samples.getSize());
        const auto chunked = [] (const char* form, std::vector<WavChunk> chunks, juce::int64 riffSize = -1)
        {
            return [=] (const juce::File& file) { writeChunkedWav (file, form, chunks, riffSize); };
        };
        const auto rf64 = [&] (juce::int64 ds64DataSize, juce::int64 riffSize = 4 + 36 + 24 + 8 + 19200,
                               juce::int64 dataChunkSize = 0xffffffff)
        {
            return chunked ("RF64", { makeDs64Chunk (riffSize, ds64DataSize, numFrames), { "fmt ", format },
                                      { "data", samples, dataChunkSize } });
        };
        // A ds64 chunk without the table size that ends it.
        auto shortDs64 = makeDs64Chunk (4 + 32 + 24 + 8 + 19200, dataSize, numFrames);
        shortDs64.body.setSize (24);
        // The first format chunk, which other programs read, and then the one that JUCE's reader
        // reads, with the samples' real format.
        const auto formatsBefore = [&] (const juce::MemoryBlock& firstFormat)
        {
            return chunked ("RIFF", { { "fmt ", firstFormat }, { "fmt ", format }, { "data", samples } });
        };
        const auto twoFormats = "it holds two format chunks that differ, at bytes 12 and 36: a WAV file has one, and "
                                "programs differ on which of them they read";
        const auto oddJunkChunk = [&] (bool padded)
        {
            return chunked ("RIFF", { { "fmt ", format }, { "JUNK", juce::MemoryBlock (13, true), -1, padded }, { "data", samples } });
        };
        const auto atRate = [&] (juce::int64 rate)
        {
            return chunked ("RIFF", { { "fmt ", makeWavFormat (pcm, 2, rate, 16) }, { "data", samples } });
        };
        // JUCE's reader stops walking the chunks at an empty one that it does not know: before
        // the format chunk, it finds none; before the data chunk, no samples.
        const auto emptyChunkBefore = [&] (const char* name)
        {
            return chunked ("RIFF", { { "fmt ", format }, { name, {} }, { "data", samples } });
        };
        const auto emptyChunk = [] (const char* name, int offset)
        {
            return "it has an empty \"" + juce::String (name) + "\" chunk before its samples, at byte " + juce::String (offset)
                 + ", where the WAV reader that the tool uses stops reading the header: the tool does not read such a file "
                   "(remove the chunk)";
        };
        const auto notRead = [] (const juce::String& encoding)
        {
            return "it holds " + encoding + ", which the tool does not read (it reads 8-, 16-, 24- and 32-bit integer "
                   "and 32-bit floating-point samples)";
        };
        const juce::String ds64Damaged ("its header is damaged: its ds64 chunk gives the samples a length of ");

        struct Case { const char* what; std::function<void (const juce::File&)> write; juce::String refusal; };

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
            { "silent 12-bit integer",           silent (pcm, 2, 12),               notRead ("12-bit integer samples") },
            { "12-bit integer, 4000 channels",   silent (pcm, 4000, 12),            notRead ("12-bit integer samples") },
            { "extensible, 12-bit integer",      extensible (pcm, 12, false),       notRead ("12-bit integer samples") },
            { "64-bit integer",                  silent (pcm, 2, 64),               notRead ("64-bit integer samples") },
            // Read as integers taken for float bits: 1.0 became 0.0078.
            { "16-bit float of 1.0",             halfFloat,                         notRead ("16-bit floating-point samples") },
            { "extensible, 24-bit float",        extensible (ieeeFloat, 24, false), notRead ("24-bit floating-point samples") },
            { "RF64",                            rf64 (dataSize),                   {} },
            { "a JUNK chunk before the format",  chunked ("RIFF", { { "JUNK", juce::MemoryBlock (28, true) }, { "fmt ", format },
                                                                    { "data", samples } }), {} },
            // The signal in the first of two data chunks of one size: JUCE's reader reads the
            // last, which holds silence, where other programs read the first.
            { "two data chunks",                 chunked ("RIFF", { { "fmt ", format }, { "data", samples }, { "data", silence } }),
                                                 "it holds two data chunks, at bytes 36 and 19244: a WAV file has one, and "
                                                 "programs differ on which of them they read" },
            // JUCE's reader takes the ds64 length as signed: -1 read as no frames, others as a
            // negative count.
            { "RF64 of -1 bytes",                rf64 (-1),                         ds64Damaged + "-1 bytes" },
            { "RF64 of -19200 bytes",            rf64 (-dataSize),                  ds64Damaged + "-19200 bytes" },
            // A file cut among its samples, as a RIFF file can be: the frames that it holds.
            { "RF64 larger than the file",       rf64 (1ll << 40),                  {} },
            // As written to a pipe, which cannot go back to fill in the sizes.
            { "RF64 of zero sizes",              rf64 (0, 0),                       "its header is damaged: its RIFF size (in its ds64 "
                                                                                     "chunk) ends it at byte 8, before its samples" },
            { "RF64 without ds64",               chunked ("RF64", { { "fmt ", format }, { "data", samples } }),
                                                 "its header is damaged: it is an RF64 file without the ds64 chunk that comes "
                                                 "first and gives its sizes" },
            { "an empty JUNK chunk",             chunked ("RIFF", { { "JUNK", {} }, { "fmt ", format }, { "data", samples } }),
                                                 emptyChunk ("JUNK", 12) },
            { "an empty PAD chunk",              emptyChunkBefore ("PAD "),         emptyChunk ("PAD ", 36) },
            { "an empty fact chunk",             emptyChunkBefore ("fact"),         emptyChunk ("fact", 36) },
            // JUCE's reader takes the rate as a signed number: these are negative for it.
            { "a rate of 2^31 Hz",               atRate (1ll << 31),                "its sample rate, 2147483648 Hz, is above the tool's "
                                                                                     "limit of 768000 Hz" },
            { "a rate of 2^32 - 1 Hz",           atRate (0xffffffffll),             "its sample rate, 4294967295 Hz, is above the tool's "
                                                                                     "limit of 768000 Hz" },
            // JUCE's reader walks the chunks no further than the RIFF size says.
            { "a RIFF size that ends before the samples",
                                                 chunked ("RIFF", { { "fmt ", format }, { "data", samples } }, 28),
                                                 "its header is damaged: its RIFF size ends it at byte 36, before its samples" },
            { "big-endian",                      chunked ("RIFX", { { "fmt ", format }, { "data", samples } }),
                                                 "it is a big-endian (RIFX) WAV file, which the tool does not read" },
            // JUCE's reader takes the last format chunk, other programs the first: 400 mono 8-bit
            // frames at 22050 Hz, or these samples at 44100 Hz.
            { "two format chunks of other encodings",
                                                 formatsBefore (makeWavFormat (pcm, 1, 22050, 8)), twoFormats },
            { "two format chunks of other rates", formatsBefore (makeWavFormat (pcm, 2, 44100, 16)), twoFormats },
            { "two equal format chunks",         formatsBefore (format),            {} },
            // An RF64 data chunk may give a real size of the samples (under 4 GiB); other
            // programs then read that many.
            { "RF64 whose data chunk gives a size of its own",
                                                 rf64 (dataSize, 4 + 36 + 24 + 8 + 19200, 16),
                                                 "its data chunk gives the samples a length of 16 bytes and its ds64 chunk "
                                                 "one of 19200 bytes: programs differ on which of them they read" },
            { "RF64 whose data chunk gives 0 bytes",
                                                 rf64 (dataSize, 4 + 36 + 24 + 8 + 19200, 0),
                                                 "its data chunk gives the samples a length of 0 bytes and its ds64 chunk "
                                                 "one of 19200 bytes: programs differ on which of them they read" },
            { "RF64 whose data chunk gives the ds64 size",
                                                 rf64 (dataSize, 4 + 36 + 24 + 8 + 19200, dataSize), {} },
            { "RF64 of a short ds64 chunk",      chunked ("RF64", { shortDs64, { "fmt ", format }, { "data", samples, 0xffffffff } }),
                                                 "its header is damaged: its ds64 chunk, which gives an RF64 file's sizes, is 24 "
                                                 "bytes long, shorter than the 28 bytes that hold them" },
            // The samples are there, one byte before where the pad byte would put them.
            { "a chunk of odd size without its pad byte",
                                                 oddJunkChunk (false),
                                                 "its header is damaged: its \"JUNK\" chunk, at byte 36, has an odd size (13 bytes) "
                                                 "and lacks the pad byte that must follow it, so the chunks after it are not where "
                                                 "WAV readers look for them" },
            { "a chunk of odd size with its pad byte", oddJunkChunk (true),         {} },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            c.write (input);

            // Under a time limit: a run that hangs fails the case instead of the whole suite.
            const auto result = runHost ({ "process", getBundle().getFullPathName(), "--input", input.getFullPathName(),
                                           "--output", output.getFullPathName() }, { "timeout", "60" });

            if (c.refusal.isEmpty())
            {
                ASSERT_EQ (result.exitCode, 0) << result.output;
                const auto processed = readWav (output, 48000.0);
                EXPECT_EQ (processed.getNumSamples(), numFrames);
                expectConstant (processed, 0.5f, 0.25f);
            }
            else
            {
                EXPECT_EQ (result.exitCode, 1) << result.output;
                EXPECT_TRUE (result.output.contains ("cannot read WAV file " + input.getFullPathName() + ": " + c.refusal))
                    << result.output;
                EXPECT_FALSE (output.exists());
            }

            output.deleteFile();
        }
    }
}
