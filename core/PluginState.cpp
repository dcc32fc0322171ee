#include "PluginState.h"

namespace PluginState
{
    void save (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& displaySettings,
               juce::MemoryBlock& destination)
    {
        juce::ValueTree state ("PluginState");
        state.setProperty ("version", 1, nullptr);
        state.appendChild (parameters.copyState(), nullptr);

        if (displaySettings.isValid())
            state.appendChild (displaySettings.createCopy(), nullptr);

        if (auto xml = state.createXml())
            juce::AudioProcessor::copyXmlToBinary (*xml, destination);
    }

    bool restore (juce::AudioProcessorValueTreeState& parameters, juce::ValueTree& displaySettings,
                  const void* data, int sizeInBytes)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (data, sizeInBytes);

        if (xml == nullptr)
            return false;

        const auto state = juce::ValueTree::fromXml (*xml);

        if (! state.isValid() || ! state.hasType ("PluginState"))
            return false;

        const auto parameterState = state.getChildWithName (parameters.state.getType());

        if (parameterState.isValid())
            parameters.replaceState (parameterState);

        if (const auto display = state.getChildWithName (displaySettings.getType()); display.isValid())
            displaySettings = display.createCopy();

        return parameterState.isValid();
    }
}
