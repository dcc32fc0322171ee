#include "TargetCurveFile.h"

#include "../core/ChannelMode.h"
#include "../core/DurableFileWriter.h"
#include "../core/OutsideFile.h"
#include "TargetCurveReader.h"

#include <memory>

namespace
{
    const char* channelModeText (int mode)
    {
        if (mode == ChannelMode::leftRight)      return "L/R";
        if (mode == ChannelMode::tonalTransient) return "TRN";
        return "M/S";
    }

    juce::var toArray (const std::vector<float>& values, size_t count)
    {
        juce::Array<juce::var> array;
        array.ensureStorageAllocated ((int) count);

        for (size_t i = 0; i < count; ++i)
            array.add ((double) values[i]);

        return array;
    }
}

namespace TargetCurveFile
{
    juce::String createText (const Settings& settings, const std::vector<float>& primaryDb,
                             const std::vector<float>& secondaryDb)
    {
        const auto count = juce::jmin ((size_t) juce::jmax (0, settings.numBins), primaryDb.size(), secondaryDb.size());

        auto object = std::make_unique<juce::DynamicObject>();
        object->setProperty ("version", 1);
        object->setProperty ("type", "target_curve");
        object->setProperty ("fftSize", settings.fftSize);
        object->setProperty ("numBins", (int) count);
        object->setProperty ("sampleRate", settings.sampleRate > 0.0 ? settings.sampleRate : 44100.0);
        object->setProperty ("minDb", (double) settings.minDb);
        object->setProperty ("maxDb", (double) settings.maxDb);
        object->setProperty ("minFreq", (double) settings.minFreq);
        object->setProperty ("maxFreq", (double) settings.maxFreq);
        object->setProperty ("channelMode", channelModeText (settings.channelMode));
        object->setProperty ("primaryDb", toArray (primaryDb, count));
        object->setProperty ("secondaryDb", toArray (secondaryDb, count));

        // Multi-line; JUCE ends lines with CR LF and writes doubles with enough digits that
        // every float reads back bit for bit.
        return juce::JSON::toString (juce::var (object.release()), false, 15);
    }

    bool parse (const juce::String& text, Curve& result)
    {
        const auto numBytes = text.getNumBytesAsUTF8();

        if ((juce::int64) numBytes > maxFileBytes)
            return false;

        const auto* const begin = text.toRawUTF8();
        return TargetCurveReader::read (begin, begin + numBytes, result);
    }

    bool read (const juce::File& file, Curve& result)
    {
        // Only a regular file, opened without waiting (a named pipe would block for ever).
        juce::MemoryBlock bytes;

        if (OutsideFile::read (file, maxFileBytes, bytes) != OutsideFile::Status::ok || bytes.isEmpty())
            return false;

        // The bytes as they are: the JSON parser checks that they are UTF-8 (and drops one
        // leading byte-order mark); no conversion to a string reads them another way first.
        const auto* const begin = static_cast<const char*> (bytes.getData());
        return TargetCurveReader::read (begin, begin + bytes.getSize(), result);
    }

    juce::File withJsonExtension (const juce::File& picked)
    {
        if (picked == juce::File() || picked.hasFileExtension (".json"))
            return picked;

        return picked.withFileExtension ("json");
    }

    bool write (const juce::File& file, const juce::String& text)
    {
        return DurableFileWriter::writeText (file, text);
    }

    juce::File getDefaultFolder()
    {
        // Without a documents folder the dialog starts where JUCE chooses (an empty start).
        const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
        return documents.isDirectory() ? documents : juce::File();
    }
}
