/*
 * Writes the header in open from the promised frame count, appends interleaved little-endian float
 * frames in write and commits in finish. framesLeft ties them together: write refuses to go past
 * it, and finish refuses unless it is zero. Each failure abandons the stream, so the target
 * changes only through commit. The bytes vector is reused as scratch between writes.
 */
#include "WavFileWriter.h"
#include "OutputFiles.h"

#include <cerrno>
#include <cstring>
#include <limits>

namespace
{
    // fmtSize counts the 16 basic format bytes plus the 2-byte extension size; factSize holds the
    // frame count; each sample is a 4-byte float. The header size comes to 4 + 26 + 12 + 8 = 50.
    constexpr juce::uint32 fmtSize = 18, factSize = 4, bytesPerSample = 4;

    // Everything in the RIFF chunk besides the samples: "WAVE" and the three chunk headers
    // with the "fmt " and "fact" contents.
    constexpr juce::uint64 headerSize = 4 + (8 + fmtSize) + (8 + factSize) + 8;

    // Lowest byte first: put (0x12345678, 4) appends 78 56 34 12, and numBytes 2 keeps the low 16
    // bits.
    void put (std::vector<char>& bytes, juce::uint32 value, int numBytes)
    {
        for (int i = 0; i < numBytes; ++i)
            bytes.push_back (static_cast<char> ((value >> (8 * i)) & 0xff));
    }

    void putName (std::vector<char>& bytes, const char* name)
    {
        // Copies exactly four characters with no terminator, so every name must be four characters
        // long.
        bytes.insert (bytes.end(), name, name + 4);
    }
}

WavFileWriter::~WavFileWriter() = default;

juce::int64 WavFileWriter::getMaximumLength (int channels)
{
    // jmax keeps the divisor at least 4.
    const auto frameSize = static_cast<juce::uint64> (juce::jmax (1, channels)) * bytesPerSample;
    // headerSize plus the data must fit the 32-bit RIFF size: (4294967295 - 50) / 8 gives
    // 536870905 stereo frames.
    return static_cast<juce::int64> ((std::numeric_limits<juce::uint32>::max() - headerSize) / frameSize);
}

bool WavFileWriter::open (const juce::File& file, int channels, double sampleRate, juce::int64 numFrames, juce::String& error)
{
    // Stored before the checks so that every message, including this call's, names the file.
    target = file;
    numChannels = channels;
    framesLeft = numFrames;

    // This bound ensures that the 32-bit casts of dataSize, the RIFF size and the frame count
    // below do not wrap.
    if (channels <= 0 || numFrames < 0 || numFrames > getMaximumLength (channels))
    {
        error = "cannot write " + file.getFullPathName() + ": "
              + (channels <= 0 ? "no channels" : "too long for a WAV file");
        return false;
    }

    // errno is cleared so that any error number set afterwards comes from this attempt.
    errno = 0;

    if (! OutputFiles::open (stream, file))
    {
        error = OutputFiles::describeFailure (file);
        return false;
    }

    const auto dataSize = static_cast<juce::uint32> (static_cast<juce::uint64> (numFrames) * static_cast<juce::uint64> (channels) * bytesPerSample);
    // The header holds a whole number of Hz.
    const auto rate = static_cast<juce::uint32> (juce::roundToInt (sampleRate));

    std::vector<char> header;
    putName (header, "RIFF");
    put (header, static_cast<juce::uint32> (headerSize + dataSize), 4);
    putName (header, "WAVE");
    putName (header, "fmt ");
    put (header, fmtSize, 4);
    put (header, 3, 2);                                              // WAVE_FORMAT_IEEE_FLOAT
    put (header, static_cast<juce::uint32> (channels), 2);
    put (header, rate, 4);
    // Byte rate: 48000 Hz stereo gives 48000 * 2 * 4 = 384000.
    put (header, rate * static_cast<juce::uint32> (channels) * bytesPerSample, 4);
    // Block align: one frame, 8 bytes for stereo.
    put (header, static_cast<juce::uint32> (channels) * bytesPerSample, 2);
    put (header, 8 * bytesPerSample, 2);
    put (header, 0, 2);                                              // no extension
    putName (header, "fact");
    put (header, factSize, 4);
    put (header, static_cast<juce::uint32> (numFrames), 4);
    putName (header, "data");
    put (header, dataSize, 4);

    return append (header.data(), header.size(), error);
}

bool WavFileWriter::write (const juce::AudioBuffer<float>& buffer, int numFrames, juce::String& error)
{
    jassert (buffer.getNumChannels() == numChannels && numFrames <= buffer.getNumSamples());

    // More frames would not match the sizes already written in the header, so the partial file is
    // discarded.
    if (numFrames > framesLeft)
    {
        error = "cannot write " + target.getFullPathName() + ": more frames than announced";
        stream.abandon();
        return false;
    }

    // Resizing a reused vector keeps its allocation across blocks of similar size.
    bytes.resize (static_cast<size_t> (numFrames) * static_cast<size_t> (numChannels) * bytesPerSample);
    auto* out = bytes.data();

    for (int i = 0; i < numFrames; ++i)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const auto sample = buffer.getSample (ch, i);
            juce::uint32 bits = 0;
            // The float's bits are copied into an integer and swapped on big-endian hosts, so the
            // file is little-endian everywhere.
            std::memcpy (&bits, &sample, sizeof (bits));
            bits = juce::ByteOrder::swapIfBigEndian (bits);
            std::memcpy (out, &bits, sizeof (bits));
            out += sizeof (bits);
        }
    }

    framesLeft -= numFrames;
    return append (bytes.data(), bytes.size(), error);
}

bool WavFileWriter::finish (juce::String& error)
{
    // Fewer frames than the header announces would leave a file whose sizes lie, so it is
    // discarded instead of committed.
    if (framesLeft != 0)
    {
        error = "cannot write " + target.getFullPathName() + ": " + juce::String (framesLeft) + " frames are missing";
        stream.abandon();
        return false;
    }

    errno = 0;
    // Only commit puts the file in place.
    const auto committed = stream.commit();

    if (! committed)
        error = OutputFiles::describeFailure (target);

    return committed;
}

bool WavFileWriter::append (const void* data, size_t numBytes, juce::String& error)
{
    errno = 0;

    if (stream.write (data, numBytes))
        return true;

    // Any failed write abandons the whole file.
    error = OutputFiles::describeFailure (target);
    stream.abandon();
    return false;
}
