/*
 * Turns "--param name=value" settings into normalised parameter values. find resolves the name
 * part by index, ID, or a name that no other parameter shares. parseValue turns the value part
 * into a float in 0..1, after checking it against the range the plug-in prints for the two ends.
 * apply resolves and parses every setting before it sets any. parseNumber is the strict number
 * grammar used for every number here. describeRounding, called once all values are set, compares
 * each number given with the one the plug-in reports back.
 */
#include "ParameterSettings.h"

#include <cmath>
#include <vector>

namespace ParameterSettings
{
    namespace
    {
        // Used in the messages for an ambiguous name and for a parameter set twice, so the user
        // sees which index and ID to give instead.
        juce::String describe (const juce::AudioProcessorParameter& parameter)
        {
            return "index " + juce::String (parameter.getParameterIndex()) + ", ID " + HostedPlugin::getParameterID (parameter);
        }

        /** The plain values at the two ends of the parameter's range, as the plug-in prints them. */
        bool findRange (const juce::AudioProcessorParameter& parameter, double& low, double& high)
        {
            // The ends are the texts at normalised 0 and 1. They are ordered with jmin/jmax
            // because a parameter may print its larger value at 0: ends "10" and "-10" give low
            // -10 and high 10. When either end is not a plain number as parseNumber reads it,
            // false is returned and callers skip the range check.
            double start = 0.0, end = 0.0;

            if (! parseNumber (parameter.getText (0.0f, 256), start) || ! parseNumber (parameter.getText (1.0f, 256), end))
                return false;

            low = juce::jmin (start, end);
            high = juce::jmax (start, end);
            return true;
        }
    }

    // The grammar is checked by hand so that the whole text must be a number: an optional sign,
    // digits, an optional fraction, and an optional exponent with at least one digit. ".5" passes
    // because fraction digits count. "." fails with no digits, "1e" fails at the exponent, and "5
    // dB" fails because text is left over.
    bool parseNumber (const juce::String& text, double& value)
    {
        const auto trimmed = text.trim();
        auto p = trimmed.getCharPointer();
        int digits = 0;

        if (*p == '-' || *p == '+')
            ++p;

        for (; juce::CharacterFunctions::isDigit (*p); ++p)
            ++digits;

        if (*p == '.')
            for (++p; juce::CharacterFunctions::isDigit (*p); ++p)
                ++digits;

        if (digits == 0)
            return false;

        if (*p == 'e' || *p == 'E')
        {
            ++p;

            if (*p == '-' || *p == '+')
                ++p;

            if (! juce::CharacterFunctions::isDigit (*p))
                return false;

            while (juce::CharacterFunctions::isDigit (*p))
                ++p;
        }

        if (! p.isEmpty())
            return false;

        // Conversion happens only after the grammar holds, and isfinite refuses a result that is
        // not finite.
        value = trimmed.getDoubleValue();
        return std::isfinite (value);
    }

    juce::AudioProcessorParameter* find (HostedPlugin& plugin, const juce::String& reference, juce::String& error)
    {
        const auto& parameters = plugin.getInstance().getParameters();
        const auto text = reference.trim();

        // Text of digits only is read as an index. It needs fewer than 9 digits, so getIntValue
        // stays within an int, and it must fall inside the list. It takes precedence over an ID or
        // name spelt the same way. "12" with 10 parameters falls through and is tried as an ID and
        // a name.
        if (text.isNotEmpty() && text.containsOnly ("0123456789") && text.length() < 9
            && juce::isPositiveAndBelow (text.getIntValue(), parameters.size()))
            return parameters[text.getIntValue()];

        // An exact ID match returns at once. Name matches are gathered across the whole list, so a
        // name shared by several parameters is refused rather than resolved to the first.
        std::vector<juce::AudioProcessorParameter*> named;

        for (auto* parameter : parameters)
        {
            if (HostedPlugin::getParameterID (*parameter) == text)
                return parameter;

            if (parameter->getName (256).equalsIgnoreCase (text))
                named.push_back (parameter);
        }

        if (named.size() == 1)
            return named.front();

        if (named.empty())
        {
            error = "no parameter \"" + text + "\" (name it, or give its index or ID as \"info\" lists them)";
            return nullptr;
        }

        error = "\"" + text + "\" names " + juce::String ((int) named.size()) + " parameters (";

        for (size_t i = 0; i < named.size(); ++i)
            error << (i > 0 ? "; " : "") << describe (*named[i]);

        error << "): give the index or the ID instead";
        return nullptr;
    }

    bool parseValue (const juce::AudioProcessorParameter& parameter, const juce::String& text,
                     float& normalised, juce::String& error)
    {
        const auto name = parameter.getName (256);
        const auto value = text.trim();

        // Through VST3 a switch arrives as a discrete parameter of two steps.
        if (parameter.isBoolean() || (parameter.isDiscrete() && parameter.getNumSteps() == 2))
        {
            // Words are compared in lower case, so "ON" and "Yes" are accepted. Anything else is
            // refused rather than read as a number.
            const auto word = value.toLowerCase();

            if (juce::StringArray { "on", "yes", "true", "1" }.contains (word))
                normalised = 1.0f;
            else if (juce::StringArray { "off", "no", "false", "0" }.contains (word))
                normalised = 0.0f;
            else
            {
                error = "\"" + value + "\" is not a value of the switch \"" + name + "\": use on or off";
                return false;
            }

            return true;
        }

        // The unit may follow the number ("-6 dB", "50%").
        const auto unit = parameter.getLabel().trim();
        // The unit is stripped only where it ends the text, ignoring case. With label "dB", both
        // "-6 dB" and "-6dB" leave "-6", thanks to trimEnd.
        auto number = value;

        if (unit.isNotEmpty() && number.endsWithIgnoreCase (unit))
            number = number.dropLastCharacters (unit.length()).trimEnd();

        double plain = 0.0;

        if (! parseNumber (number, plain))
        {
            // A number followed by some other unit ("-6Hz" for a gain in dB).
            const auto numberPart = number.initialSectionContainingOnly ("+-.0123456789");
            // "-6Hz" against a dB label splits into numberPart "-6" and otherUnit "Hz", giving the
            // unit-mismatch message. "abc" leaves numberPart empty, and "6 7" leaves an otherUnit
            // with digits. Both get the generic message.
            const auto otherUnit = number.substring (numberPart.length()).trim();

            if (parseNumber (numberPart, plain) && otherUnit.isNotEmpty() && ! otherUnit.containsAnyOf ("0123456789"))
                error = name + "=" + value + ": \"" + name + "\" is in " + (unit.isNotEmpty() ? unit : "no unit") + ", not " + otherUnit;
            else
                error = "\"" + value + "\" is not a number for \"" + name + "\"" + (unit.isNotEmpty() ? " (" + unit + ")" : juce::String());

            return false;
        }

        // When findRange cannot read the ends, the number is passed on without a range check.
        double low = 0.0, high = 0.0;

        if (findRange (parameter, low, high))
        {
            // A little slack for the rounding of the printed ends.
            const auto tolerance = 1.0e-6 * juce::jmax (1.0, std::abs (high - low));

            if (plain < low - tolerance || plain > high + tolerance)
            {
                error = name + "=" + value + " is outside the parameter's range, " + parameter.getText (0.0f, 256)
                      + " to " + parameter.getText (1.0f, 256) + (unit.isNotEmpty() ? " " + unit : juce::String());
                return false;
            }
        }

        // The plain number goes back through the parameter's own text conversion, so the plug-in
        // maps it to 0..1 by its own scale.
        normalised = parameter.getValueForText (juce::String (plain));
        return true;
    }

    juce::String describeRounding (const juce::AudioProcessorParameter& parameter, const juce::String& text)
    {
        // Only numbers are rounded; a switch word is taken as it is.
        if (parameter.isBoolean() || (parameter.isDiscrete() && parameter.getNumSteps() == 2))
            return {};

        // The unit is stripped as parseValue strips it, so the number compared is the one that was
        // set.
        const auto unit = parameter.getLabel().trim();
        auto number = text.trim();

        if (unit.isNotEmpty() && number.endsWithIgnoreCase (unit))
            number = number.dropLastCharacters (unit.length()).trimEnd();

        double given = 0.0, used = 0.0, low = 0.0, high = 0.0;

        // The current value is read back as text after apply has set it. If the given number, that
        // text or either end is not a plain number, no line is produced.
        if (! parseNumber (number, given) || ! parseNumber (parameter.getText (parameter.getValue(), 256), used)
            || ! findRange (parameter, low, high))
            return {};

        // This uses the same relative tolerance as parseValue, so a difference within it counts as
        // the value being held. On a range of 0 to 100, a given 0.4 read back as 0 differs by 0.4,
        // more than 1e-4, and a line is returned.
        if (std::abs (given - used) <= 1.0e-6 * juce::jmax (1.0, high - low))
            return {};

        return parameter.getName (256) + "=" + text.trim() + " was rounded to " + HostedPlugin::getParameterText (parameter);
    }

    bool apply (HostedPlugin& plugin, const juce::StringArray& settings, juce::String& error, juce::StringArray* roundings)
    {
        // text is the value part, kept for describeRounding. setting is the whole "name=value",
        // kept for the duplicate message.
        struct Value
        {
            juce::AudioProcessorParameter* parameter;
            float normalised;
            juce::String text, setting;
        };

        std::vector<Value> values;

        // The first pass parses every setting and stops at the first refusal, before any parameter
        // has been set.
        for (const auto& setting : settings)
        {
            auto* parameter = find (plugin, setting.upToFirstOccurrenceOf ("=", false, false), error);
            float normalised = 0.0f;

            if (parameter == nullptr || ! parseValue (*parameter, setting.fromFirstOccurrenceOf ("=", false, false), normalised, error))
                return false;

            // A second value for the same parameter, under any of its names, would silently win.
            for (const auto& earlier : values)
            {
                // Comparing pointers catches one parameter reached by different references, such
                // as its index in one setting and its ID in another.
                if (earlier.parameter == parameter)
                {
                    error = "\"" + parameter->getName (256) + "\" (" + describe (*parameter) + ") is set twice: --param "
                          + earlier.setting + " and --param " + setting + "; give each parameter once";
                    return false;
                }
            }

            values.push_back ({ parameter, normalised, setting.fromFirstOccurrenceOf ("=", false, false), setting });
        }

        // The second pass sets the values in the order given, once every setting has passed.
        for (const auto& value : values)
            value.parameter->setValue (value.normalised);

        // What the plug-in made of each value, once all are set.
        if (roundings != nullptr)
            for (const auto& value : values)
                if (const auto rounding = describeRounding (*value.parameter, value.text); rounding.isNotEmpty())
                    roundings->add (rounding);

        return true;
    }
}
