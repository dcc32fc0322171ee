#include "WavHeader.h"

#include <cstring>
#include <tuple>

namespace
{
    using ChunkName = char[4];

    bool readName (juce::InputStream& in, ChunkName& name)
    {
        return in.read (name, 4) == 4;
    }

    bool isName (const ChunkName& name, const char* expected)
    {
        return std::memcmp (name, expected, 4) == 0;
    }

    /** The encoding that a WAVE_FORMAT_EXTENSIBLE sub-format GUID names, as JUCE's reader tells
        them apart: the registered encodings share the last 12 bytes of the GUID and keep their
        tag in the first two; the ambisonic B-format GUID holds integer PCM. -1 for any other. */
    int readSubFormat (juce::InputStream& in)
    {
        static const juce::uint8 registered[12] { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
        static const juce::uint8 ambisonic[12]  { 0x21, 0x07, 0xd3, 0x11, 0x86, 0x44, 0xc8, 0xc1, 0xca, 0x00, 0x00, 0x00 };

        const auto first = static_cast<juce::uint32> (in.readInt());
        juce::uint8 rest[12] {};

        if (in.read (rest, sizeof (rest)) != sizeof (rest) || first > 0xffff)
            return -1;

        if (std::memcmp (rest, registered, sizeof (rest)) == 0)
            return static_cast<int> (first);

        return first == WavHeader::pcmTag && std::memcmp (rest, ambisonic, sizeof (rest)) == 0 ? WavHeader::pcmTag : -1;
    }

    /** The chunks that JUCE's reader (7.0.5) reads: at an empty one of any other name it stops
        walking the chunks. */
    bool isKnownToJuce (const ChunkName& name)
    {
        for (const auto* known : { "fmt ", "data", "bext", "smpl", "inst", "INST", "cue ", "axml", "iXML", "LIST", "acid", "Trkn" })
            if (isName (name, known))
                return true;

        return false;
    }

    /** The names of chunks that WAV files commonly hold before their samples. */
    bool isCommonName (const ChunkName& name)
    {
        if (isKnownToJuce (name))
            return true;

        for (const auto* common : { "JUNK", "junk", "fact", "PAD ", "FLLR", "id3 ", "ID3 ", "DISP" })
            if (isName (name, common))
                return true;

        return false;
    }

    /** True when the chunk after one of odd size starts right after its last byte, where the pad
        byte belongs: a common chunk name there, and none one byte on, where readers look. */
    bool lacksPadByte (juce::InputStream& in, juce::int64 padPosition)
    {
        char bytes[5] {};

        if (! in.setPosition (padPosition) || in.read (bytes, sizeof (bytes)) != sizeof (bytes))
            return false;

        ChunkName unpadded {}, padded {};
        std::memcpy (unpadded, bytes, 4);
        std::memcpy (padded, bytes + 1, 4);
        return isCommonName (unpadded) && ! isCommonName (padded);
    }

    /** What a format chunk says of the samples, to compare two. */
    std::tuple<int, int, juce::int64, int> encodingOf (const WavHeader& header)
    {
        return { header.formatTag, header.numChannels, header.sampleRate, header.bitsPerSample };
    }

    /** A chunk's name as a message gives it: a byte that is not printable ASCII as '?'. */
    juce::String describeName (const ChunkName& name)
    {
        juce::String text;

        for (const auto c : name)
            text << (c >= 0x20 && c < 0x7f ? c : '?');

        return text;
    }
}

WavHeader WavHeader::read (juce::InputStream& in)
{
    WavHeader header;
    header.fileSize = in.getTotalLength();
    ChunkName name {};

    if (! readName (in, name) || (! isName (name, "RIFF") && ! isName (name, "RF64") && ! isName (name, "RIFX")))
        return header;

    const auto isRf64 = isName (name, "RF64"), isRifx = isName (name, "RIFX");
    header.isRf64 = isRf64;

    // JUCE's reader walks the chunks as far as the RIFF size goes (for RF64, the ds64 chunk's).
    header.riffEnd = static_cast<juce::int64> (static_cast<juce::uint32> (in.readInt())) + 8;

    if (! readName (in, name))
    {
        header.kind = Kind::cutShort;
        return header;
    }

    if (! isName (name, "WAVE"))
        return header;

    if (isRifx)
    {
        header.kind = Kind::bigEndian;
        return header;
    }

    auto chunkStart = in.getPosition();
    juce::int64 rf64DataBytes = 0;

    // An RF64 file's sizes are in a ds64 chunk that comes first (JUCE's reader reads nothing
    // else): the RIFF size and the samples' size, signed 64-bit numbers for JUCE.
    if (isRf64)
    {
        if (chunkStart + 8 > header.fileSize || ! readName (in, name))
        {
            header.kind = Kind::cutShort;
            return header;
        }

        const auto size = static_cast<juce::int64> (static_cast<juce::uint32> (in.readInt()));

        if (! isName (name, "ds64"))
        {
            header.kind = Kind::noDs64;
            return header;
        }

        // The RIFF size, the samples' size and the frame count, then the size of a table.
        if (size < 28)
        {
            header.kind = Kind::shortDs64;
            header.refusedChunkSize = size;
            return header;
        }

        if (chunkStart + 8 + size > header.fileSize)
        {
            header.kind = Kind::cutShort;
            return header;
        }

        // Unsigned for JUCE's reader: -1 to -8 wrap round to the first bytes.
        const auto riffEnd = static_cast<juce::uint64> (in.readInt64()) + 8u;
        header.riffEnd = riffEnd > static_cast<juce::uint64> (header.fileSize) ? header.fileSize : static_cast<juce::int64> (riffEnd);
        rf64DataBytes = in.readInt64();

        // Larger than the file is a file cut among its samples, as it can be of a RIFF file.
        if (rf64DataBytes < 0)
        {
            header.kind = Kind::badDataSize;
            header.dataBytes = rf64DataBytes;
            return header;
        }

        chunkStart += 8 + size + (size & 1);
    }

    auto hasFormat = false;

    // Every chunk takes at least 8 bytes: a file of any size has at most that many.
    for (;;)
    {
        const auto hasData = header.dataStart >= 0;

        // After the samples, the walk ends where JUCE's reader stops: at the RIFF size's end, the
        // file's, or an empty chunk that it does not know. It reads a last name without a size
        // as a chunk of size 0.
        if (hasData && (chunkStart >= header.riffEnd || ! in.setPosition (chunkStart) || ! readName (in, name)))
            break;

        header.endsBeforeSamples = header.endsBeforeSamples || (! hasData && chunkStart >= header.riffEnd);

        if (! hasData && (chunkStart + 8 > header.fileSize || ! in.setPosition (chunkStart) || ! readName (in, name)))
        {
            header.kind = Kind::cutShort;
            return header;
        }

        const auto size = static_cast<juce::int64> (static_cast<juce::uint32> (in.readInt()));

        if (isName (name, "data"))
        {
            if (hasData)
            {
                header.kind = Kind::twoDataChunks;
                header.refusedChunkStart = chunkStart;
                return header;
            }

            // An RF64 data chunk of less than 4 GiB may give its size itself; other readers
            // then take that one.
            if (isRf64 && size != 0xffffffff && size != rf64DataBytes)
            {
                header.kind = Kind::twoDataSizes;
                header.dataBytes = rf64DataBytes;
                header.refusedChunkSize = size;
                header.refusedChunkStart = chunkStart;
                return header;
            }

            header.dataStart = chunkStart + 8;
            header.dataBytes = isRf64 ? rf64DataBytes : size;

            // JUCE's reader goes on after the samples; an RF64 file's by the ds64 size, unless 0.
            const auto extent = isRf64 && rf64DataBytes > 0 ? rf64DataBytes : size;
            chunkStart = header.dataStart + extent + (extent & 1);
            continue;
        }

        if (size == 0 && ! isKnownToJuce (name))
        {
            if (hasData)
                break;

            header.kind = Kind::emptyChunk;
            header.refusedChunkName = describeName (name);
            header.refusedChunkStart = chunkStart;
            return header;
        }

        if (! hasData && chunkStart + 8 + size > header.fileSize)
        {
            header.kind = Kind::cutShort;
            return header;
        }

        // A format chunk after the samples is left to the check of what JUCE's reader made of
        // the file (WavFileReader).
        if (! hasData && isName (name, "fmt ") && size >= 16)
        {
            const auto previous = encodingOf (header);

            if (! hasFormat)
                header.firstFormatStart = chunkStart;

            header.formatTag = static_cast<juce::uint16> (in.readShort());
            header.numChannels = static_cast<juce::uint16> (in.readShort());
            header.sampleRate = static_cast<juce::uint32> (in.readInt());
            in.skipNextBytes (6);
            header.bitsPerSample = static_cast<juce::uint16> (in.readShort());

            // Extension size, valid bits and channel mask come before the sub-format.
            if (header.formatTag == extensibleTag)
            {
                in.skipNextBytes (8);
                header.formatTag = size >= 40 ? readSubFormat (in) : -1;
            }

            // JUCE's reader takes the last format chunk, others the first: both are the same, or
            // the file is not read.
            if (hasFormat && encodingOf (header) != previous)
            {
                header.kind = Kind::twoFormats;
                header.refusedChunkStart = chunkStart;
                return header;
            }

            hasFormat = true;
        }

        if (! hasData && (size & 1) != 0 && lacksPadByte (in, chunkStart + 8 + size))
        {
            header.kind = Kind::missingPad;
            header.refusedChunkName = describeName (name);
            header.refusedChunkStart = chunkStart;
            header.refusedChunkSize = size;
            return header;
        }

        chunkStart += 8 + size + (size & 1);
    }

    header.kind = hasFormat ? Kind::complete : Kind::noFormat;
    return header;
}

bool WavHeader::isReadable() const noexcept
{
    switch (formatTag)
    {
        case pcmTag:    return bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32;
        case floatTag:  return bitsPerSample == 32;
        default:        return false;
    }
}

juce::String WavHeader::describeEncoding() const
{
    switch (formatTag)
    {
        case pcmTag:    return juce::String (bitsPerSample) + "-bit integer samples";
        case floatTag:  return juce::String (bitsPerSample) + "-bit floating-point samples";
        case 2:         return "Microsoft ADPCM samples";
        case 6:         return "A-law samples";
        case 7:         return juce::String (juce::CharPointer_UTF8 ("\xc2\xb5")) + "-law samples";
        case 0x11:      return "IMA ADPCM samples";
        case 0x50:
        case 0x55:      return "MPEG audio";
        case -1:        return "samples of an extensible format whose sub-format is missing or unknown";
        default:        return "samples in encoding 0x" + juce::String::toHexString (formatTag).paddedLeft ('0', 4);
    }
}

juce::int64 WavHeader::getBytesPerFrame() const noexcept
{
    return static_cast<juce::int64> (numChannels) * bitsPerSample / 8;
}
