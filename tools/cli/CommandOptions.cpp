/*
 * Turns the program's arguments into a command, a bundle path, a map of option values and a list
 * of parameter settings. Parsing runs in order: leading --verbose flags are stripped, then the
 * command is checked. A help flag anywhere stops parsing with success, and otherwise the bundle
 * path and the options follow. Each failure fills the error text and returns false. After parsing,
 * callers can run checkAllowed and checkExclusive on the filled map.
 */
#include "CommandOptions.h"

namespace
{
    /** Every option that takes a value, whichever command it belongs to. */
    const juce::StringArray& getValueOptions()
    {
        // Names without their dashes. A key outside this list is rejected, except verbose, which
        // is handled first. The param key is stored in its own list, not in the map.
        static const juce::StringArray names { "signal", "input", "sidechain-signal", "sidechain-input", "seconds", "rate",
                                               "block", "state", "mode", "output", "save", "restore", "size", "param" };
        return names;
    }

    bool isHelp (const juce::String& argument)
    {
        return argument == "--help" || argument == "-h";
    }
}

juce::StringArray CommandOptions::getCommands()
{
    return { "info", "process", "state", "editor" };
}

bool CommandOptions::parse (const juce::StringArray& allArguments, juce::String& error)
{
    // "--verbose" goes with any command, so it may also come before it.
    auto arguments = allArguments;

    // JUCE's StringArray gives an empty string for an index past the end, so an empty argument
    // list ends this loop and leaves the command empty.
    while (arguments[0] == "--verbose")
    {
        verbose = true;
        arguments.remove (0);
    }

    command = arguments[0];

    if (isHelp (command))
    {
        command.clear();
        helpWanted = true;
        return true;
    }

    if (! getCommands().contains (command))
    {
        const auto commands = getCommands().joinIntoString (", ");
        // For example, "--seconds 3" with no command gives "expected a command first", and no
        // arguments at all gives "no command given".
        error = command.isEmpty()         ? "no command given (commands: " + commands + ")"
              : command.startsWith ("-") ? "expected a command first (" + commands + "), got \"" + command + "\""
                                         : "unknown command \"" + command + "\" (commands: " + commands + ")";
        return false;
    }

    // With help anywhere, for example "process --bogus --help", parsing succeeds before the bundle
    // and options are checked.
    for (const auto& argument : arguments)
        helpWanted = helpWanted || isHelp (argument);

    if (helpWanted)
        return true;

    bundlePath = arguments[1];

    if (bundlePath.isEmpty() || bundlePath.startsWith ("--"))
    {
        error = "no bundle given: it comes right after the command (qvextrel-host " + command + " <bundle> ...)";
        return false;
    }

    for (int i = 2; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        // Rejects a bare "--" as well as any word without the two dashes.
        if (! argument.startsWith ("--") || argument.length() < 3)
        {
            error = "expected an option, got \"" + argument + "\"";
            return false;
        }

        // "--name value" or "--name=value".
        const auto hasInlineValue = argument.containsChar ('=');
        // For "--param=gain=-6", the name is "--param" and the value is "gain=-6": both split at
        // the first '='.
        const auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        const auto key = name.substring (2);

        if (key == "verbose")
        {
            if (hasInlineValue)
            {
                error = "--verbose takes no value";
                return false;
            }

            verbose = true;
            continue;
        }

        if (! getValueOptions().contains (key))
        {
            error = "unknown option " + name;
            return false;
        }

        // A following word that starts with "--" is taken as the next option, not a value, while a
        // single-dash word such as "-6" is taken as a value.
        if (! hasInlineValue && (i + 1 >= arguments.size() || arguments[i + 1].startsWith ("--")))
        {
            error = name + " needs a value";
            return false;
        }

        // The pre-increment consumes the value, so the loop does not read it again as an option.
        const auto value = hasInlineValue ? argument.fromFirstOccurrenceOf ("=", false, false) : arguments[++i];

        if (key == "param")
        {
            if (! value.containsChar ('='))
            {
                error = "--param takes name=value, got \"" + value + "\"";
                return false;
            }

            // Settings of --param may repeat and keep their order; any other option given twice is
            // an error.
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
    // Only the map is checked, so --param and --verbose never fail here.
    for (const auto& key : options.getAllKeys())
    {
        if (! allowed.contains (key))
        {
            error = "--" + key + " is not an option of " + command + " (qvextrel-host " + command + " --help lists them)";
            return false;
        }
    }

    return true;
}

bool CommandOptions::checkExclusive (const juce::String& first, const juce::String& second, juce::String& error) const
{
    // Passes unless both options are present.
    if (! has (first) || ! has (second))
        return true;

    error = "--" + first + " and --" + second + " exclude each other: give one of them";
    return false;
}
