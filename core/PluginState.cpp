#include "PluginState.h"
#include "SafeXml.h"

#include <cmath>

namespace PluginState
{
    namespace
    {
        // JUCE's binary XML: a magic number, the text length, then the UTF-8 text.
        constexpr juce::uint32 binaryXmlMagic = 0x21324356;

        /** What juce::AudioProcessor::getXmlFromBinary reads, parsed with the safe parser. */
        std::unique_ptr<juce::XmlElement> readXmlFromBinary (const void* data, int sizeInBytes)
        {
            if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
                return {};

            const auto textLength = static_cast<int> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));

            if (textLength <= 0)
                return {};

            return SafeXml::parse (juce::String::fromUTF8 (static_cast<const char*> (data) + 8,
                                                           juce::jmin (sizeInBytes - 8, textLength)));
        }

        juce::ValueTree findDisplaySettings (const juce::ValueTree& state)
        {
            for (const auto& child : state)
                if (child.hasType (displaySettingsType) || child.hasType (DisplayState::type))
                    return child;

            return {};
        }
    }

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

    RestoreResult restore (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
    {
        const auto xml = readXmlFromBinary (data, sizeInBytes);

        if (xml == nullptr)
            return {};

        const auto state = juce::ValueTree::fromXml (*xml);

        if (! state.isValid() || ! state.hasType ("PluginState"))
            return {};

        RestoreResult result;
        const auto parameterState = state.getChildWithName (parametersType);

        if (parameterState.isValid())
        {
            applyParameterState (parameters, parameterState);
            result.parametersApplied = true;
        }

        // The editor turns the tree into a "Display" tree when it closes, so a project saved
        // after that holds the other type: either is adopted.
        if (const auto display = findDisplaySettings (state); display.isValid())
            result.displaySettings = display.createCopy();

        return result;
    }

    void applyParameterState (juce::AudioProcessorValueTreeState& parameters, const juce::ValueTree& savedState)
    {
        static const juce::Identifier idKey ("id"), valueKey ("value");

        juce::ValueTree newState (parametersType);
        newState.copyPropertiesAndChildrenFrom (savedState, nullptr);

        for (auto child : newState)
        {
            const auto* value = child.getPropertyPointer (valueKey);

            if (value == nullptr || std::isfinite (static_cast<float> (*value)))
                continue;

            if (auto* current = parameters.getRawParameterValue (child[idKey].toString()))
                child.setProperty (valueKey, current->load(), nullptr);
            else
                child.removeProperty (valueKey, nullptr);
        }

        parameters.replaceState (newState);
    }
}
