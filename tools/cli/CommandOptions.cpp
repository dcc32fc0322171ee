#include "CommandOptions.h"

bool CommandOptions::parse (const juce::StringArray& arguments, juce::String& error)
{
    if (arguments.size() < 2)
    {
        error = "a command and a bundle are needed";
        return false;
    }

    command = arguments[0];
    bundlePath = arguments[1];

    for (int i = 2; i < arguments.size(); i += 2)
    {
        const auto& name = arguments[i];

        // The one option without a value.
        if (name == "--verbose")
        {
            verbose = true;
            --i;
            continue;
        }

        if (! name.startsWith ("--") || name.length() < 3)
        {
            error = "expected an option, got \"" + name + "\"";
            return false;
        }

        if (i + 1 >= arguments.size())
        {
            error = name + " needs a value";
            return false;
        }

        const auto key = name.substring (2);
        const auto& value = arguments[i + 1];

        if (key == "param")
        {
            if (! value.containsChar ('='))
            {
                error = "--param takes name=value, got \"" + value + "\"";
                return false;
            }

            parameterSettings.add (value);
        }
        else if (has (key))
        {
            error = name + " given twice";
            return false;
        }
        else
        {
            options.set (key, value);
        }
    }

    return true;
}

bool CommandOptions::checkAllowed (const juce::StringArray& allowed, juce::String& error) const
{
    for (const auto& key : options.getAllKeys())
    {
        if (! allowed.contains (key))
        {
            error = "unknown option --" + key + " for " + command;
            return false;
        }
    }

    return true;
}
