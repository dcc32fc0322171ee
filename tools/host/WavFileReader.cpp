#include "WavFileReader.h"
#include "DescriptorInputStream.h"
#include "WavHeader.h"

#include "core/OutsideFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // JUCE's WAV reader (7.0.5) reads through a buffer of this many bytes and loops for ever on
    // a frame that does not fit it (more than 1440 channels of 32-bit samples).
    constexpr juce::int64 largestFrameBytes = 480 * 3 * 4;

    /** Why the file is not one the reader can seek in (a pipe, a terminal, a device); empty for
        a plain file. Reading a pipe would take the bytes that JUCE's reader needs. */
    juce::String describeUnseekable (const struct stat& status)
    {
        if (S_ISREG (status.st_mode))
            return {};

        return juce::String (S_ISFIFO (status.st_mode) || S_ISSOCK (status.st_mode) ? "it is a pipe" : "it is a device, not a file")
             + "; the tool needs a WAV file that it can seek in (save the data to a file first)";
    }

    /** Opens the file without waiting (opening a named pipe waits for a writer, for ever if none
        comes) and, when the descriptor is a plain file, gives JUCE a stream on that very file: a
        name replaced after the check cannot hand the stream a pipe. */
    std::unique_ptr<juce::InputStream> openPlainFile (const juce::File& file, juce::String& problem)
    {
        const auto path = file.getFullPathName();
        const auto fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat status {};

        // A socket cannot be opened at all; its kind is still worth naming, as is a file that
        // the user may not read.
        if (fd < 0)
        {
            if (::stat (path.toRawUTF8(), &status) == 0)
                problem = S_ISREG (status.st_mode) ? OutsideFile::describeUnreadable (file) : describeUnseekable (status);

            return {};
        }

        if (::fstat (fd, &status) != 0 || ! S_ISREG (status.st_mode))
        {
            if (status.st_mode != 0)
                problem = describeUnseekable (status);

            ::close (fd);
            return {};
        }

        return std::make_unique<DescriptorInputStream> (fd);
    }

    /** A count of bytes as a message gives it ("1 byte", "13 bytes"). */
    juce::String describeBytes (juce::int64 count)
    {
        return juce::String (count) + (count == 1 ? " byte" : " bytes");
    }

    /** Why the tool does not read the file that the header describes; empty when it does. */
    juce::String describeRefusal (const WavHeader& header)
    {
        using Kind = WavHeader::Kind;

        switch (header.kind)
        {
            case Kind::notWav:          return "not a WAV file";
            case Kind::bigEndian:       return "it is a big-endian (RIFX) WAV file, which the tool does not read";
            case Kind::cutShort:        return "it ends after " + juce::String (header.fileSize) + " bytes, inside its header, before "
                                               "any samples: the file is incomplete or damaged";
            case Kind::noFormat:        return "its header is damaged: no complete format chunk comes before the samples";
            case Kind::noDs64:          return "its header is damaged: it is an RF64 file without the ds64 chunk that comes first "
                                               "and gives its sizes";
            case Kind::badDataSize:     return "its header is damaged: its ds64 chunk gives the samples a length of "
                                               + juce::String (header.dataBytes) + " bytes";
            case Kind::emptyChunk:      return "it has an empty \"" + header.refusedChunkName + "\" chunk before its samples, at byte "
                                               + juce::String (header.refusedChunkStart) + ", where the WAV reader that the tool uses "
                                               "stops reading the header: the tool does not read such a file (remove the chunk)";
            case Kind::twoDataChunks:   return "it holds two data chunks, at bytes " + juce::String (header.dataStart - 8) + " and "
                                               + juce::String (header.refusedChunkStart) + ": a WAV file has one, and programs differ on "
                                               "which of them they read";
            case Kind::twoFormats:      return "it holds two format chunks that differ, at bytes " + juce::String (header.firstFormatStart)
                                               + " and " + juce::String (header.refusedChunkStart) + ": a WAV file has one, and "
                                               "programs differ on which of them they read";
            case Kind::shortDs64:       return "its header is damaged: its ds64 chunk, which gives an RF64 file's sizes, is "
                                               + describeBytes (header.refusedChunkSize) + " long, shorter than the 28 bytes "
                                               "that hold them";
            case Kind::twoDataSizes:    return "its data chunk gives the samples a length of " + describeBytes (header.refusedChunkSize)
                                               + " and its ds64 chunk one of " + describeBytes (header.dataBytes)
                                               + ": programs differ on which of them they read";
            case Kind::missingPad:      return "its header is damaged: its \"" + header.refusedChunkName + "\" chunk, at byte "
                                               + juce::String (header.refusedChunkStart) + ", has an odd size ("
                                               + describeBytes (header.refusedChunkSize) + ") and lacks the pad byte that "
                                               "must follow it, so the chunks after it are not where WAV readers look for them";
            case Kind::complete:        break;
        }

        if (! header.isReadable())
            return "it holds " + header.describeEncoding() + ", which the tool does not read (it reads 8-, 16-, 24- and "
                   "32-bit integer and 32-bit floating-point samples)";

        if (header.numChannels == 0)
            return "it has no channels";

        if (header.sampleRate == 0)
            return "its header is damaged: it gives a sample rate of 0 Hz";

        // Also rates of 2^31 Hz and more, which JUCE's reader takes for negative numbers.
        if (header.sampleRate > WavFileReader::maximumSampleRate)
            return "its sample rate, " + juce::String (header.sampleRate) + " Hz, is above the tool's limit of "
                 + juce::String (WavFileReader::maximumSampleRate) + " Hz";

        if (header.getBytesPerFrame() > largestFrameBytes)
            return "it has " + juce::String (header.numChannels) + " channels, more than the tool reads at "
                 + juce::String (header.bitsPerSample) + " bits (" + juce::String (largestFrameBytes * 8 / header.bitsPerSample) + ")";

        return {};
    }

    /** Why JUCE's reader made of the file something else than the header that the tool judged. */
    juce::String describeContradiction (const WavHeader& header)
    {
        if (! header.endsBeforeSamples)
            return "its chunks contradict each other (a second format chunk)";

        return juce::String ("its RIFF size") + (header.isRf64 ? " (in its ds64 chunk)" : "") + " ends it at byte "
             + juce::String (header.riffEnd) + ", before its samples";
    }

    /** JUCE's reader takes the last format and data chunks, also ones after the samples, and
        stops at the end that the RIFF size gives: it must read the file as the header that the
        tool judged describes it (a 12-bit format after the samples would make it loop for ever). */
    bool readsAsDescribed (const juce::AudioFormatReader& reader, const WavHeader& header)
    {
        return reader.numChannels == static_cast<unsigned int> (header.numChannels)
            && reader.bitsPerSample == static_cast<unsigned int> (header.bitsPerSample)
            && reader.usesFloatingPointData == (header.formatTag == WavHeader::floatTag)
            && static_cast<juce::int64> (reader.sampleRate) == header.sampleRate
            && (header.dataBytes < 0 || reader.lengthInSamples == header.dataBytes / header.getBytesPerFrame());
    }
}

bool WavFileReader::open (const juce::File& file, juce::String& error)
{
    const auto cannotRead = "cannot read WAV file " + file.getFullPathName() + ": ";
    reader.reset();
    length = position = 0;

    // Not juce::File::isDirectory: it takes a socket for a folder.
    if (const auto info = OutsideFile::classify (file); ! info.exists() || info.kind == OutsideFile::Kind::folder)
    {
        error = cannotRead + OutsideFile::describeUnreadable (file);
        return false;
    }

    juce::String problem;
    auto stream = openPlainFile (file, problem);

    if (stream == nullptr)
    {
        error = cannotRead + (problem.isNotEmpty() ? problem : "it cannot be opened");
        return false;
    }

    const auto header = WavHeader::read (*stream);

    if (const auto refusal = describeRefusal (header); refusal.isNotEmpty())
    {
        error = cannotRead + refusal;
        return false;
    }

    stream->setPosition (0);
    juce::WavAudioFormat format;
    reader.reset (format.createReaderFor (stream.release(), true));

    if (reader == nullptr || ! readsAsDescribed (*reader, header))
    {
        reader.reset();
        error = cannotRead + "its header is damaged: " + describeContradiction (header);
        return false;
    }

    // What the "data" chunk announces, cut to what the file holds.
    length = juce::jmin (reader->lengthInSamples,
                         juce::jmax<juce::int64> (0, header.fileSize - header.dataStart) / header.getBytesPerFrame());
    path = file.getFullPathName();
    dataStart = header.dataStart;
    bytesPerFrame = header.getBytesPerFrame();
    return true;
}

bool WavFileReader::read (juce::AudioBuffer<float>& buffer, int numFrames, juce::String& error)
{
    jassert (buffer.getNumChannels() == getNumChannels() && numFrames <= buffer.getNumSamples());
    const auto available = static_cast<int> (juce::jlimit<juce::int64> (0, numFrames, length - position));

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, available, numFrames - available);

    if (available == 0)
        return true;

    if (! reader->read (&buffer, 0, available, position, true, true))
    {
        error = "cannot read WAV file " + path + ": its samples cannot be read";
        return false;
    }

    // JUCE's reader fills what a read did not give with zeros and reports success; its stream
    // (a file's, which reads on from where it is) tells how far the bytes went.
    const auto end = dataStart + (position + available) * bytesPerFrame;

    if (const auto reached = reader->input->getPosition(); reached < end)
    {
        const auto framesRead = juce::jmax<juce::int64> (0, reached - dataStart) / bytesPerFrame;
        const auto* stream = dynamic_cast<DescriptorInputStream*> (reader->input);
        const auto status = stream != nullptr ? stream->getStatus() : juce::Result::ok();

        error = "cannot read WAV file " + path + ": "
              + (status.failed() ? "reading it failed (" + status.getErrorMessage() + ")"
                                 : juce::String ("it changed or was cut short while it was read"))
              + ": it gave " + juce::String (framesRead) + " of the " + juce::String (length)
              + " frames that it held when the tool opened it";
        return false;
    }

    position += available;
    return true;
}
