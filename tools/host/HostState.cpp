#include "HostState.h"

#include "core/PluginState.h"
#include "core/SafeXml.h"

#include <cstring>
#include <limits>
#include <optional>

namespace HostState
{
    namespace
    {
        // The end of what JUCE's VST3 client appends: the private data's size (8 bytes), then
        // this mark, unterminated.
        constexpr const char* privateDataMark = "JUCEPrivateData";

        /** How many bytes at the start of a component state the VST3 client hands to the plug-in
            when it restores it, as the client computes it: all of them without its mark at the
            end, and without the trailer (the private data, its size, the mark and 8 bytes
            before the private data) with it. Nothing when the trailer's size does not fit. */
        std::optional<size_t> getPluginDataSize (const juce::MemoryBlock& component)
        {
            const auto markSize = std::strlen (privateDataMark);
            const auto size = component.getSize();
            const auto* bytes = static_cast<const char*> (component.getData());

            if (size < markSize + sizeof (juce::uint64) || std::memcmp (bytes + size - markSize, privateDataMark, markSize) != 0)
                return size;

            juce::uint64 privateDataSize = 0;
            std::memcpy (&privateDataSize, bytes + size - markSize - sizeof (juce::uint64), sizeof (juce::uint64));
            privateDataSize = juce::ByteOrder::swapIfBigEndian (privateDataSize);

            const auto trailerSize = markSize + 2 * sizeof (juce::uint64);

            if (size < trailerSize || privateDataSize > size - trailerSize)
                return std::nullopt;

            return size - trailerSize - static_cast<size_t> (privateDataSize);
        }

        /** Whether the trailer's private data is what the VST3 client writes, and so reads back:
            the host's bypass in a tree of the client's own. */
        bool holdsHostBypass (const juce::MemoryBlock& trailer)
        {
            const auto markSize = std::strlen (privateDataMark);

            if (trailer.getSize() < markSize + 2 * sizeof (juce::uint64))
                return false;

            const auto privateDataSize = trailer.getSize() - markSize - 2 * sizeof (juce::uint64);

            for (const auto bypassed : { false, true })
            {
                juce::ValueTree privateData (privateDataMark);
                privateData.setProperty ("Bypass", bypassed, nullptr);
                juce::MemoryOutputStream written;
                privateData.writeToStream (written);

                if (written.getDataSize() == privateDataSize
                    && std::memcmp (written.getData(), static_cast<const char*> (trailer.getData()) + sizeof (juce::uint64),
                                    privateDataSize) == 0)
                    return true;
            }

            return false;
        }

        /** The outer document: three elements, no attributes, the parts as text (base64). */
        std::unique_ptr<juce::XmlElement> readHead (const juce::MemoryBlock& hostState)
        {
            // What JUCE's VST3 hosting writes.
            static const SafeXml::Vocabulary vocabulary { { "VST3PluginState", "IComponent", "IEditController" }, {}, false, {}, {} };

            SafeXml::Limits limits;
            limits.vocabulary = &vocabulary;
            limits.depth = 8;
            limits.attributesPerElement = limits.attributes = limits.elements = 16;
            limits.text = true;

            if (hostState.getSize() > maxStateBytes)
                return {};

            return SafeXml::parseBinary (hostState.getData(), static_cast<int> (hostState.getSize()), limits);
        }

        /** Decodes an element's text in the form that juce::MemoryBlock::toBase64Encoding
            writes ("size.characters"), only when it has exactly that form: JUCE's decoder
            allocates whatever size the text announces ("-5." is 2^64 - 5 bytes). */
        bool decodeBase64 (const juce::XmlElement& element, juce::MemoryBlock& result)
        {
            const auto text = element.getAllSubText();
            const auto size = text.upToFirstOccurrenceOf (".", false, false);
            const auto characters = text.fromFirstOccurrenceOf (".", false, false);
            constexpr auto digits = "0123456789";
            constexpr auto alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

            if (! text.containsChar ('.') || size.isEmpty() || size.length() > 9 || ! size.containsOnly (digits)
                || ! characters.containsOnly (alphabet)
                || static_cast<juce::int64> (characters.length()) != (size.getLargeIntValue() * 8 + 5) / 6)
                return false;

            return result.fromBase64Encoding (text);
        }
    }

    bool isHostState (const juce::MemoryBlock& data)
    {
        const auto xml = readHead (data);

        if (xml == nullptr || ! xml->hasTagName ("VST3PluginState") || xml->getChildByName ("IComponent") == nullptr)
            return false;

        // JUCE's hosting decodes the controller's part too when it restores the state.
        const auto* controllerPart = xml->getChildByName ("IEditController");
        juce::MemoryBlock controller;
        return controllerPart == nullptr || decodeBase64 (*controllerPart, controller);
    }

    ComponentState readComponentState (const juce::MemoryBlock& hostState)
    {
        ComponentState result;
        const auto head = readHead (hostState);

        if (head == nullptr)
            return result;

        juce::MemoryBlock component;
        const auto* element = head->getChildByName ("IComponent");

        if (element == nullptr || ! decodeBase64 (*element, component)
            || component.getSize() > static_cast<size_t> (std::numeric_limits<int>::max()))
            return result;

        const auto pluginDataSize = getPluginDataSize (component);

        if (! pluginDataSize.has_value())
        {
            result.trailerDamaged = true;
            return result;
        }

        result.pluginState = PluginState::readXml (component.getData(), static_cast<int> (*pluginDataSize));
        result.trailer.append (static_cast<const char*> (component.getData()) + *pluginDataSize,
                               component.getSize() - *pluginDataSize);
        result.holdsHostBypass = holdsHostBypass (result.trailer);
        return result;
    }

    juce::MemoryBlock writeComponentState (const juce::MemoryBlock& hostState, const ComponentState& state)
    {
        auto head = readHead (hostState);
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

        // The plug-in's reader leaves no text elements, so the tree's children are the
        // element's, in the same order.
        const auto tree = juce::ValueTree::fromXml (*state.pluginState);
        const auto index = tree.indexOf (PluginState::findDisplaySettings (tree));
        return index >= 0 ? state.pluginState->getChildElement (index) : nullptr;
    }

    juce::StringArray getChannelModeNames()
    {
        return { "ms", "lr", "trn" };
    }

    juce::String getChannelMode (const juce::MemoryBlock& hostState)
    {
        const auto component = readComponentState (hostState);
        const auto names = getChannelModeNames();

        if (component.pluginState == nullptr)
            return names[0];

        const auto tree = juce::ValueTree::fromXml (*component.pluginState);
        const auto mode = PluginState::channelModeOf (PluginState::findDisplaySettings (tree));
        return names[juce::jmax (0, mode)];
    }

    bool setChannelMode (juce::MemoryBlock& hostState, const juce::String& name)
    {
        const auto mode = getChannelModeNames().indexOf (name);
        auto component = readComponentState (hostState);

        if (mode < 0 || component.pluginState == nullptr)
            return false;

        auto* display = findDisplaySettings (component);

        if (display == nullptr)
            display = component.pluginState->createNewChildElement (PluginState::displaySettingsType.toString());

        display->setAttribute (DisplayState::channelMode, mode);
        hostState = writeComponentState (hostState, component);
        return true;
    }
}
