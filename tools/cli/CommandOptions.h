#pragma once

#include <juce_core/juce_core.h>

/** The command line of the host program: a command, a bundle path, "--name value" options,
    any number of "--param name=value" settings and the flag "--verbose". */
class CommandOptions
{
public:
    /** Parses the arguments after the program name; false with a message on a malformed line. */
    bool parse (const juce::StringArray& arguments, juce::String& error);

    juce::String command;
    juce::String bundlePath;
    juce::StringPairArray options;
    juce::StringArray parameterSettings;
    bool verbose = false;

    bool has (const juce::String& name) const                  { return options.containsKey (name); }
    juce::String get (const juce::String& name) const          { return options[name]; }

    /** Fails with a message when an option outside this list was given. */
    bool checkAllowed (const juce::StringArray& allowed, juce::String& error) const;
};
