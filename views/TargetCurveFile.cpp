#include "TargetCurveFile.h"

#include "../core/ChannelMode.h"
#include "../core/DurableFileWriter.h"
#include "../core/OutsideFile.h"

#include <cmath>
#include <limits>

namespace
{
    /** Calls visit for every character of a JSON text that lies outside strings (an opening
        quote included), until visit returns true; true when it did. Strings are quoted as JUCE's
        parser takes them: in double quotes, or, as values, in single quotes. */
    template <typename Visit>
    bool scanOutsideStrings (const juce::String& text, Visit&& visit)
    {
        juce::juce_wchar quote = 0;
        bool escaped = false;

        for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
        {
            const auto c = *p;

            if (quote != 0)
            {
                if (escaped)         escaped = false;
                else if (c == '\\')  escaped = true;
                else if (c == quote) quote = 0;
                continue;
            }

            if (c == '"' || c == '\'')
                quote = c;

            if (visit (c))
                return true;
        }

        return false;
    }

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

    /** A whole number within lo..hi, compared as a double before any conversion to int. */
    bool readWhole (const juce::var& value, double lo, double hi, int& result)
    {
        const auto number = (double) value;

        if (! std::isfinite (number) || number != std::floor (number) || number < lo || number > hi)
            return false;

        result = (int) number;
        return true;
    }

    /** Converts each element as JUCE's var does (numbers as they are, numeric text parsed,
        anything else 0); false for an element that is not finite or beyond +-1000 dB. */
    bool readLevels (const juce::Array<juce::var>& elements, std::vector<float>& result)
    {
        result.resize ((size_t) elements.size());

        for (int i = 0; i < elements.size(); ++i)
        {
            const auto level = (double) elements.getReference (i);

            if (! std::isfinite (level) || std::abs (level) > TargetCurveFile::maxAbsDb)
                return false;

            result[(size_t) i] = (float) level;
        }

        return true;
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

    int nestingDepth (const juce::String& text, int limit)
    {
        int depth = 0, deepest = 0;

        scanOutsideStrings (text, [&] (juce::juce_wchar c)
        {
            if (c == '[' || c == '{')
                deepest = juce::jmax (deepest, ++depth);
            else if (c == ']' || c == '}')
                depth = juce::jmax (0, depth - 1);

            return deepest > limit;
        });

        return deepest;
    }

    bool hasOverlongInteger (const juce::String& text)
    {
        // JUCE accumulates a number's leading digits in an int64 before it looks for a point or
        // an exponent; 18 digits always fit. Digits after a point or an exponent are read as a
        // double and cannot overflow.
        constexpr int maxIntegerDigits = 18;

        bool inNumber = false, inFraction = false;
        int digits = 0;

        return scanOutsideStrings (text, [&] (juce::juce_wchar c)
        {
            if (c >= '0' && c <= '9')
            {
                if (! inNumber)
                {
                    inNumber = true;
                    inFraction = false;
                    digits = 0;
                }

                return ! inFraction && ++digits > maxIntegerDigits;
            }

            if (inNumber && (c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-'))
                inFraction = true;
            else
                inNumber = false;

            return false;
        });
    }

    bool hasTooManyItems (const juce::String& text)
    {
        // Every key that JUCE's parser keeps is followed by a colon, and every value but the
        // first of an array or object follows a comma.
        int keys = 0, separators = 0;

        return scanOutsideStrings (text, [&] (juce::juce_wchar c)
        {
            return (c == ':' && ++keys > maxKeys) || (c == ',' && ++separators > maxValues);
        });
    }

    bool parse (const juce::String& text, Curve& result)
    {
        // The parser recurses per nesting level, overflows int64 on long literals and takes time
        // that grows with the square of the number of keys: check first.
        if ((juce::int64) text.getNumBytesAsUTF8() > maxFileBytes
             || nestingDepth (text, maxNesting) > maxNesting
             || hasOverlongInteger (text)
             || hasTooManyItems (text))
            return false;

        const auto root = juce::JSON::parse (text);
        const auto* object = root.getDynamicObject();

        if (object == nullptr || object->getProperty ("type").toString() != "target_curve")
            return false;

        Curve curve;

        if (! readWhole (object->getProperty ("fftSize"), 1.0, (double) std::numeric_limits<int>::max(), curve.fftSize)
             || ! readWhole (object->getProperty ("numBins"), 1.0, (double) maxBins, curve.numBins))
            return false;

        curve.sampleRate = (double) object->getProperty ("sampleRate");

        if (! std::isfinite (curve.sampleRate) || ! (curve.sampleRate > 0.0))
            return false;

        const auto* primary = object->getProperty ("primaryDb").getArray();
        const auto* secondary = object->getProperty ("secondaryDb").getArray();

        if (primary == nullptr || secondary == nullptr
             || primary->size() != curve.numBins || secondary->size() != curve.numBins)
            return false;

        if (! readLevels (*primary, curve.primaryDb) || ! readLevels (*secondary, curve.secondaryDb))
            return false;

        result = std::move (curve);
        return true;
    }

    bool read (const juce::File& file, Curve& result)
    {
        // Only a regular file, opened without waiting (a named pipe would block for ever).
        juce::MemoryBlock bytes;

        if (OutsideFile::read (file, maxFileBytes, bytes) != OutsideFile::Status::ok || bytes.isEmpty())
            return false;

        return parse (juce::String::createStringFromData (bytes.getData(), (int) bytes.getSize()), result);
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
