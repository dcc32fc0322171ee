#pragma once

#include "host/HostedPlugin.h"

/** The "--param name=value" settings of the command line, checked before anything is set: a
    setting that cannot be honoured exactly is refused with a message instead of guessed at. */
namespace ParameterSettings
{
    /** A plain decimal number ("-6", "2.5", "1e3"); words, "nan" and "inf" are not. */
    bool parseNumber (const juce::String& text, double& value);

    /** The parameter that a setting names: its index in the host's list, its ID, or a name
        (ignoring case) that no other parameter has. */
    juce::AudioProcessorParameter* find (HostedPlugin& plugin, const juce::String& reference, juce::String& error);

    /** The normalised value of a text in the parameter's own units: on/off (yes/no, true/false,
        1/0) for a switch (a parameter of two steps), else a number inside the parameter's range,
        optionally followed by the parameter's unit. */
    bool parseValue (const juce::AudioProcessorParameter& parameter, const juce::String& text,
                     float& normalised, juce::String& error);

    /** Checks every setting, then applies them all; nothing is set when one is refused. */
    bool apply (HostedPlugin& plugin, const juce::StringArray& settings, juce::String& error);
}
