#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The plug-in state that hosts keep in their projects: a "PluginState" tree with a "version",
    the parameter state and the display-settings tree, as JUCE binary XML. */
namespace PluginState
{
    void save (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& displaySettings,
               juce::MemoryBlock& destination);

    /** Applies a saved state; returns true when a parameter state was applied. Anything that is
        not a readable "PluginState" changes nothing. */
    bool restore (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& displaySettings,
                  const void* data, int sizeInBytes);
}
