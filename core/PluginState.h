#pragma once

#include "DisplayState.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in state that hosts keep in their projects: a "PluginState" tree with a "version",
    the parameter state and the display-settings tree, as JUCE binary XML. */
namespace PluginState
{
    /** The type of the parameter state, in the plug-in state and in the parameter tree. */
    inline const juce::Identifier parametersType { "Parameters" };

    /** The type of the display-settings tree until an editor closes and leaves its DisplayState
        (type DisplayState::type) there. */
    inline const juce::Identifier displaySettingsType { "DisplaySettings" };

    void save (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& displaySettings,
               juce::MemoryBlock& destination);

    struct RestoreResult
    {
        /** True when a parameter state was applied (the engine then needs the new values). */
        bool parametersApplied = false;

        /** A copy of the saved display-settings tree, or an invalid tree when there was none. */
        juce::ValueTree displaySettings;
    };

    /** Applies the parameter state of a saved state and returns its display settings. Anything
        that is not a readable "PluginState" changes nothing. */
    RestoreResult restore (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes);

    /** The XML of a saved state as restore() reads it (JUCE's binary XML, parsed with the checks
        of SafeXml), whatever its tag; null when it cannot be read. The host tool reads saved
        states through this too, so that it judges them exactly as the plug-in does. */
    std::unique_ptr<juce::XmlElement> readXml (const void* data, int sizeInBytes);

    /** The display-settings tree of a saved state's tree, as restore() adopts it: its first
        child of either display-settings type; an invalid tree when there is none. */
    juce::ValueTree findDisplaySettings (const juce::ValueTree& state);

    /** The channel mode that a restored display-settings tree holds for the engine: 1 and 2 as
        they are, any other value 0; -1 when the tree holds no "channelMode". */
    int channelModeOf (const juce::ValueTree& displaySettings);

    /** Replaces the parameter state by a saved one (under the tree's lock). The saved tree becomes
        a "Parameters" tree whatever its tag was, so that later saves stay readable, and a value
        that is not a finite decimal number ("nan", "inf", a word) leaves its parameter as it is. */
    void applyParameterState (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& savedState);
}
