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

    /** What became of a number given for a parameter ("Dry/Wet=0.4 was rounded to 0%") when
        the plug-in rounded it to another value (to the parameter's step); empty when it holds
        the value given, and for a switch. */
    juce::String describeRounding (const juce::AudioProcessorParameter& parameter, const juce::String& text);

    /** Checks every setting, then applies them all; nothing is set when one is refused (a
        parameter named twice, under the same or another of its names, is refused too). With
        roundings, adds a line for each value that the plug-in rounded to another one. */
    bool apply (HostedPlugin& plugin, const juce::StringArray& settings, juce::String& error,
                juce::StringArray* roundings = nullptr);
}
