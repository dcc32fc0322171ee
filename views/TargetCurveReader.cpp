#include "TargetCurveReader.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{
    using Json = nlohmann::json;

    /** The keys of the root object that a curve is read from. */
    enum class Field { none, type, fftSize, numBins, sampleRate, primaryDb, secondaryDb };

    Field fieldNamed (const std::string& key)
    {
        if (key == "type")        return Field::type;
        if (key == "fftSize")     return Field::fftSize;
        if (key == "numBins")     return Field::numBins;
        if (key == "sampleRate")  return Field::sampleRate;
        if (key == "primaryDb")   return Field::primaryDb;
        if (key == "secondaryDb") return Field::secondaryDb;
        return Field::none;
    }

    /** A whole number within lo..hi, compared as a double before any conversion to int. */
    bool readWhole (double number, double lo, double hi, int& result)
    {
        if (! std::isfinite (number) || number != std::floor (number) || number < lo || number > hi)
            return false;

        result = (int) number;
        return true;
    }

    /** False for a level that is not finite or beyond +-maxAbsDb. */
    bool readLevels (const std::vector<double>& levels, std::vector<float>& result)
    {
        result.resize (levels.size());

        for (size_t i = 0; i < levels.size(); ++i)
        {
            if (! std::isfinite (levels[i]) || std::abs (levels[i]) > TargetCurveFile::maxAbsDb)
                return false;

            result[i] = (float) levels[i];
        }

        return true;
    }

    /** The parser's events, reduced to the fields of a curve. Returning false stops the parser. */
    class CurveEvents
    {
    public:
        bool null()                                          { return scalar (0.0); }
        bool boolean (bool value)                            { return scalar (value ? 1.0 : 0.0); }
        bool number_integer (Json::number_integer_t value)   { return scalar ((double) value); }
        bool number_unsigned (Json::number_unsigned_t value) { return scalar ((double) value); }
        bool number_float (Json::number_float_t value, const Json::string_t&) { return scalar (value); }

        bool string (Json::string_t& text)
        {
            // Only text that becomes a number is converted.
            const auto wanted = (depth == 1 && (pending == Field::fftSize || pending == Field::numBins || pending == Field::sampleRate))
                                 || (depth == 2 && collecting != nullptr);
            const auto number = wanted ? juce::String::fromUTF8 (text.data(), (int) text.size()).getDoubleValue() : 0.0;
            return scalar (number, text == "target_curve");
        }

        bool binary (Json::binary_t&)                        { return false; }

        bool start_object (std::size_t)                      { return open (false); }
        bool end_object()                                    { return close(); }
        bool start_array (std::size_t)                       { return open (true); }
        bool end_array()                                     { return close(); }

        bool key (Json::string_t& name)
        {
            if (! countElement() || ++numKeys > TargetCurveFile::maxKeys)
                return false;

            if (depth == 1)
                pending = fieldNamed (name);

            return true;
        }

        bool parse_error (std::size_t, const std::string&, const nlohmann::detail::exception&)
        {
            return false;
        }

        /** The curve read, once the parser has accepted the whole text. */
        bool takeCurve (TargetCurveFile::Curve& curve) const
        {
            if (! isCurve
                 || ! readWhole (fftSize, 1.0, (double) std::numeric_limits<int>::max(), curve.fftSize)
                 || ! readWhole (numBins, 1.0, (double) TargetCurveFile::maxBins, curve.numBins))
                return false;

            curve.sampleRate = sampleRate;

            if (! std::isfinite (curve.sampleRate) || ! (curve.sampleRate > 0.0))
                return false;

            return hasPrimary && hasSecondary
                    && primary.size() == (size_t) curve.numBins && secondary.size() == (size_t) curve.numBins
                    && readLevels (primary, curve.primaryDb) && readLevels (secondary, curve.secondaryDb);
        }

    private:
        struct Container
        {
            bool isArray = false, hasElements = false;
        };

        /** Each key of an object and each element of an array is one element; every element
            after the first of its container counts as one value against the limit (as each
            follows a comma). */
        bool countElement()
        {
            auto& container = containers[(size_t) depth - 1];

            if (container.hasElements && ++numSeparated > TargetCurveFile::maxValues)
                return false;

            container.hasElements = true;
            return true;
        }

        bool countElementInArray()
        {
            return depth == 0 || ! containers[(size_t) depth - 1].isArray || countElement();
        }

        // A number, or text (then also whether it names the curve type).
        bool scalar (double number, bool isCurveText = false)
        {
            if (depth == 0 || ! countElementInArray())
                return false;                                   // a root that is no object

            if (depth == 1)
                assign (number, isCurveText, false, false);
            else if (depth == 2 && collecting != nullptr)
                collecting->push_back (number);

            return true;
        }

        bool open (bool isArray)
        {
            if ((depth == 0 && isArray) || ! countElementInArray())
                return false;

            if (depth == 1)
                assign (0.0, false, true, isArray);
            else if (depth == 2 && collecting != nullptr)
                collecting->push_back (0.0);                    // an array or object as a level

            if (++depth > TargetCurveFile::maxNesting)
                return false;

            containers[(size_t) depth - 1] = { isArray, false };
            return true;
        }

        bool close()
        {
            if (depth-- == 2)
                collecting = nullptr;

            return true;
        }

        // The value of the root object's last key; a container's contents follow as events.
        void assign (double number, bool isCurveText, bool isContainer, bool isArray)
        {
            switch (pending)
            {
                case Field::type:        isCurve = isCurveText; break;
                case Field::fftSize:     fftSize = number; break;
                case Field::numBins:     numBins = number; break;
                case Field::sampleRate:  sampleRate = number; break;
                case Field::primaryDb:   startLevels (primary, hasPrimary, isContainer && isArray); break;
                case Field::secondaryDb: startLevels (secondary, hasSecondary, isContainer && isArray); break;
                case Field::none:        break;
            }
        }

        void startLevels (std::vector<double>& levels, bool& isArray, bool isArrayNow)
        {
            levels.clear();
            isArray = isArrayNow;
            collecting = isArrayNow ? &levels : nullptr;
        }

        std::array<Container, (size_t) TargetCurveFile::maxNesting> containers;
        int depth = 0, numKeys = 0, numSeparated = 0;
        Field pending = Field::none;
        std::vector<double>* collecting = nullptr;             // the levels being read, at depth 2

        bool isCurve = false, hasPrimary = false, hasSecondary = false;
        double fftSize = 0.0, numBins = 0.0, sampleRate = 0.0;  // a missing or non-numeric value is 0
        std::vector<double> primary, secondary;
    };
}

namespace TargetCurveReader
{
    bool read (const char* begin, const char* end, TargetCurveFile::Curve& result)
    {
        // nlohmann's parser takes a zero byte for the end of the input, so that whatever follows
        // one would go unread; no JSON text holds one.
        if (std::memchr (begin, 0, static_cast<size_t> (end - begin)) != nullptr)
            return false;

        CurveEvents events;
        TargetCurveFile::Curve curve;

        // Strict: the object must end the text, save for white space.
        if (! Json::sax_parse (begin, end, &events, Json::input_format_t::json, true, false)
             || ! events.takeCurve (curve))
            return false;

        result = std::move (curve);
        return true;
    }
}
