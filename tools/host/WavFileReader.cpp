#include "WavFileReader.h"

#include <cstring>

namespace
{
    /** What the file's RIFF header says, read without JUCE: the encoding, for naming one that
        JUCE's reader refuses, and where the samples start, for counting the frames that are
        there. */
    struct Layout
    {
        bool isWav = false;
        int formatTag = -1, bitsPerSample = 0;
        juce::int64 dataStart = -1;
    };

    constexpr int pcmTag = 1, floatTag = 3, extensibleTag = 0xfffe;

    // JUCE's WAV reader (7.0.5) reads through a buffer of this many bytes and loops for ever on
    // a frame that does not fit it (more than 1440 channels of 32-bit samples).
    constexpr juce::int64 largestFrameBytes = 480 * 3 * 4;

    Layout readLayout (const juce::File& file)
    {
        Layout layout;
        juce::FileInputStream in (file);
        char name[4] {};

        const auto readName = [&in, &name] { return in.read (name, 4) == 4; };

        if (in.failedToOpen() || ! readName() || (std::memcmp (name, "RIFF", 4) != 0 && std::memcmp (name, "RF64", 4) != 0))
            return layout;

        in.readInt();

        if (! readName() || std::memcmp (name, "WAVE", 4) != 0)
            return layout;

        layout.isWav = true;

        // A chunk header is 8 bytes: a file of any size has at most that many chunks.
        while (readName())
        {
            const auto size = static_cast<juce::int64> (static_cast<juce::uint32> (in.readInt()));
            const auto start = in.getPosition();

            if (std::memcmp (name, "data", 4) == 0)
            {
                layout.dataStart = start;
                break;
            }

            if (std::memcmp (name, "fmt ", 4) == 0 && size >= 16)
            {
                layout.formatTag = static_cast<juce::uint16> (in.readShort());
                in.skipNextBytes (12);
                layout.bitsPerSample = static_cast<juce::uint16> (in.readShort());

                // WAVE_FORMAT_EXTENSIBLE: the encoding is the first two bytes of the sub-format.
                if (layout.formatTag == extensibleTag && size >= 40)
                {
                    in.skipNextBytes (8);
                    layout.formatTag = static_cast<juce::uint16> (in.readShort());
                }
            }

            if (! in.setPosition (start + size + (size & 1)))
                break;
        }

        return layout;
    }

    /** The encoding's name when JUCE's reader does not read it; empty for one that it reads. */
    juce::String describeUnreadEncoding (const Layout& layout)
    {
        switch (layout.formatTag)
        {
            case pcmTag:    return {};
            case floatTag:  return layout.bitsPerSample == 32 ? juce::String()
                                                              : juce::String (layout.bitsPerSample) + "-bit floating-point samples";
            case 2:         return "Microsoft ADPCM samples";
            case 6:         return "A-law samples";
            case 7:         return juce::String (juce::CharPointer_UTF8 ("\xc2\xb5")) + "-law samples";
            case 0x11:      return "IMA ADPCM samples";
            case 0x50:
            case 0x55:      return "MPEG audio";
            default:        return layout.formatTag < 0 ? juce::String()
                                                        : "samples in encoding 0x" + juce::String::toHexString (layout.formatTag).paddedLeft ('0', 4);
        }
    }
}

bool WavFileReader::open (const juce::File& file, juce::String& error)
{
    const auto cannotRead = "cannot read WAV file " + file.getFullPathName() + ": ";
    reader.reset();
    length = position = 0;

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

    const auto layout = readLayout (file);
    juce::WavAudioFormat format;
    reader.reset (format.createReaderFor (stream.release(), true));

    if (reader == nullptr)
    {
        const auto encoding = layout.isWav ? describeUnreadEncoding (layout) : juce::String();
        error = cannotRead + (encoding.isNotEmpty() ? "it holds " + encoding + ", which the tool does not read "
                                                      "(it reads 8- to 32-bit integer and 32-bit floating-point samples)"
                                                    : juce::String ("not a WAV file"));
        return false;
    }

    if (reader->numChannels == 0)
    {
        reader.reset();
        error = cannotRead + "it has no channels";
        return false;
    }

    const auto bytesPerSample = static_cast<juce::int64> (reader->bitsPerSample / 8);
    const auto bytesPerFrame = static_cast<juce::int64> (reader->numChannels) * bytesPerSample;

    if (bytesPerFrame > largestFrameBytes)
    {
        error = cannotRead + "it has " + juce::String (reader->numChannels) + " channels, more than the tool reads at "
              + juce::String (reader->bitsPerSample) + " bits (" + juce::String (largestFrameBytes / bytesPerSample) + ")";
        reader.reset();
        return false;
    }

    length = reader->lengthInSamples;

    if (layout.dataStart >= 0 && bytesPerFrame > 0)
        length = juce::jmin (length, juce::jmax<juce::int64> (0, file.getSize() - layout.dataStart) / bytesPerFrame);

    return true;
}

bool WavFileReader::read (juce::AudioBuffer<float>& buffer, int numFrames)
{
    jassert (buffer.getNumChannels() == getNumChannels() && numFrames <= buffer.getNumSamples());
    const auto available = static_cast<int> (juce::jlimit<juce::int64> (0, numFrames, length - position));

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, available, numFrames - available);

    if (available > 0 && ! reader->read (&buffer, 0, available, position, true, true))
        return false;

    position += available;
    return true;
}
