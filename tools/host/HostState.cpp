#include "HostState.h"

namespace HostState
{
    namespace
    {
        const juce::Identifier channelModeKey ("channelMode");
    }

    bool isHostState (const juce::MemoryBlock& data)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), static_cast<int> (data.getSize()));
        return xml != nullptr && xml->hasTagName ("VST3PluginState") && xml->getChildByName ("IComponent") != nullptr;
    }

    ComponentState readComponentState (const juce::MemoryBlock& hostState)
    {
        ComponentState result;
        const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));

        if (head == nullptr)
            return result;

        juce::MemoryBlock component;
        const auto* element = head->getChildByName ("IComponent");

        if (element == nullptr || ! component.fromBase64Encoding (element->getAllSubText()) || component.getSize() < 8)
            return result;

        result.pluginState = juce::AudioProcessor::getXmlFromBinary (component.getData(), static_cast<int> (component.getSize()));

        // The plug-in's block: an 8-byte header, then the text and its terminating zero.
        const auto blockSize = 8 + static_cast<size_t> (component.getBitRange (32, 32));

        if (component.getSize() > blockSize)
            result.trailer.append (static_cast<const char*> (component.getData()) + blockSize, component.getSize() - blockSize);

        return result;
    }

    juce::MemoryBlock writeComponentState (const juce::MemoryBlock& hostState, const ComponentState& state)
    {
        auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), static_cast<int> (hostState.getSize()));
        auto* element = head != nullptr ? head->getChildByName ("IComponent") : nullptr;

        if (element == nullptr || state.pluginState == nullptr)
            return hostState;

        juce::MemoryBlock component;
        juce::AudioProcessor::copyXmlToBinary (*state.pluginState, component);
        component.append (state.trailer.getData(), state.trailer.getSize());

        element->deleteAllTextElements();
        element->addTextElement (component.toBase64Encoding());

        juce::MemoryBlock result;
        juce::AudioProcessor::copyXmlToBinary (*head, result);
        return result;
    }

    juce::XmlElement* findDisplaySettings (const ComponentState& state)
    {
        if (state.pluginState == nullptr)
            return nullptr;

        if (auto* display = state.pluginState->getChildByName ("Display"))
            return display;

        return state.pluginState->getChildByName ("DisplaySettings");
    }

    juce::StringArray getChannelModeNames()
    {
        return { "ms", "lr", "trn" };
    }

    juce::String getChannelMode (const juce::MemoryBlock& hostState)
    {
        const auto component = readComponentState (hostState);
        const auto* display = findDisplaySettings (component);
        const auto names = getChannelModeNames();

        // The plug-in plays mid/side for any value but the numbers of the other modes ("1",
        // "2.0"); words and other numbers included.
        if (display != nullptr && display->hasAttribute (channelModeKey.toString()))
        {
            const auto value = display->getStringAttribute (channelModeKey.toString()).trim();

            if (value.isNotEmpty() && value.containsOnly ("0123456789.+-"))
                for (int i = 1; i < names.size(); ++i)
                    if (value.getDoubleValue() == static_cast<double> (i))
                        return names[i];
        }

        return names[0];
    }

    bool setChannelMode (juce::MemoryBlock& hostState, const juce::String& name)
    {
        const auto mode = getChannelModeNames().indexOf (name);
        auto component = readComponentState (hostState);

        if (mode < 0 || component.pluginState == nullptr)
            return false;

        auto* display = findDisplaySettings (component);

        if (display == nullptr)
            display = component.pluginState->createNewChildElement ("DisplaySettings");

        display->setAttribute (channelModeKey, mode);
        hostState = writeComponentState (hostState, component);
        return true;
    }
}
