#pragma once

#include <juce_core/juce_core.h>

/** The command line of the host program: a command, a bundle path, options given as
    "--name value" or "--name=value", any number of "--param name=value" settings, and the flags
    "--verbose" (which may also come before the command) and "--help" (or "-h"). */
class CommandOptions
{
public:
    /** Parses the arguments after the program name; false with a message on a malformed line.
        With "--help" anywhere, only the command is taken (none when "--help" comes first) and
        helpWanted is set. */
    bool parse (const juce::StringArray& arguments, juce::String& error);

    /** The commands that the program knows. */
    static juce::StringArray getCommands();

    juce::String command;
    juce::String bundlePath;
    juce::StringPairArray options;
    juce::StringArray parameterSettings;
    bool verbose = false;
    bool helpWanted = false;

    bool has (const juce::String& name) const                  { return options.containsKey (name); }
    juce::String get (const juce::String& name) const          { return options[name]; }

    /** Fails with a message when an option outside this list was given. */
    bool checkAllowed (const juce::StringArray& allowed, juce::String& error) const;

    /** Fails with a message when both options were given. */
    bool checkExclusive (const juce::String& first, const juce::String& second, juce::String& error) const;
};
