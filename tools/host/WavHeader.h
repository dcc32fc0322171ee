#pragma once

#include <juce_core/juce_core.h>

/** What a WAV file's RIFF header says, read by the tool itself before JUCE's reader sees the file:
    the encoding, the channels and where the samples start. JUCE 7.0.5's reader converts only
    integer samples of 8, 16, 24 and 32 bits and 32-bit floating-point samples; of any other
    encoding it returns what its buffer held before, and on a frame larger than its read buffer
    it loops for ever. It also walks the chunks its own way: it takes the last format and data
    chunks (other programs the first), stops at an empty chunk that it does not know, and takes
    an RF64 file's sizes as signed numbers and from the ds64 chunk alone. So the tool decides
    from this header which files it reads, names the encoding or the chunks of those that it
    does not (also of those that programs read in different ways), and counts the frames that
    a file holds. */
struct WavHeader
{
    enum class Kind
    {
        notWav,         // no RIFF (or RF64) header of a WAVE file
        bigEndian,      // a RIFX file: a WAVE file of big-endian numbers
        cutShort,       // the file ends before its samples begin
        noFormat,       // no complete "fmt " chunk before the samples
        noDs64,         // an RF64 file without the ds64 chunk, with its sizes, first
        badDataSize,    // an RF64 file whose ds64 chunk gives the samples a negative size
        emptyChunk,     // an empty chunk before the samples, where JUCE's reader stops walking
        twoDataChunks,  // a second data chunk, which JUCE's reader would take instead of the first
        twoFormats,     // two format chunks that differ before the samples: JUCE's reader takes the last, others the first
        shortDs64,      // an RF64 file whose ds64 chunk is too short to hold its sizes
        twoDataSizes,   // an RF64 file whose data chunk gives its own size of the samples, other than the ds64 chunk's
        missingPad,     // a chunk of odd size before the samples, without the pad byte that must follow it
        complete
    };

    Kind kind = Kind::notWav;

    /** The encoding (1 integer PCM, 3 IEEE float, ...), that of the sub-format for
        WAVE_FORMAT_EXTENSIBLE; -1 for an extensible one whose sub-format is missing or
        unknown. */
    int formatTag = 0;
    int numChannels = 0, bitsPerSample = 0;
    juce::int64 sampleRate = 0;

    /** Where the "data" chunk's samples start, the bytes that it announces (for RF64, those
        that the ds64 chunk gives), and the file's size. */
    juce::int64 dataStart = -1, dataBytes = -1, fileSize = 0;

    /** Where the RIFF size (for RF64, the ds64 chunk's) ends the file for JUCE's reader, which
        walks the chunks no further, and whether that is before the format or data chunk. */
    juce::int64 riffEnd = 0;
    bool endsBeforeSamples = false, isRf64 = false;

    /** For emptyChunk, twoDataChunks, twoFormats, shortDs64, twoDataSizes and missingPad: the
        chunk's name, where its header starts and the size that it gives. For twoFormats, where
        the first format chunk starts. */
    juce::String refusedChunkName;
    juce::int64 refusedChunkStart = -1, refusedChunkSize = -1, firstFormatStart = -1;

    /** Reads the header from the start of the stream. */
    static WavHeader read (juce::InputStream& in);

    /** True for an encoding that JUCE's reader converts correctly. */
    bool isReadable() const noexcept;

    /** The encoding as a message names it ("12-bit integer samples", "A-law samples"). */
    juce::String describeEncoding() const;

    /** A frame's bytes as JUCE's reader counts them: channels × bits / 8. */
    juce::int64 getBytesPerFrame() const noexcept;

    static constexpr int pcmTag = 1, floatTag = 3, extensibleTag = 0xfffe;
};
