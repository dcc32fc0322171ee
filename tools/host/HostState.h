#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A plug-in state as a VST3 host of JUCE's keeps it in a project ("VST3PluginState", what
    HostedPlugin::saveState returns), and the plug-in's own part inside it: the component state,
    base64 in an "IComponent" element, which is the plug-in's binary XML followed by the private
    data that JUCE's VST3 client appends (a trailer that ends with its size and the mark
    "JUCEPrivateData"). A host edits that part as a project file would hold it.

    The plug-in's XML is read with the plug-in's own reader (PluginState), and the channel mode
    with its own rule, so that the host judges a state as the plug-in will. */
namespace HostState
{
    struct ComponentState
    {
        /** The plug-in's XML; null when the plug-in would not read its part. */
        std::unique_ptr<juce::XmlElement> pluginState;

        /** What the VST3 client appends after the plug-in's data, split where the client splits
            it when it restores the state. */
        juce::MemoryBlock trailer;

        /** The trailer's size announces more bytes than the part holds: JUCE's VST3 client would
            read outside the state. Nothing of the part is read then. */
        bool trailerDamaged = false;

        /** The trailer's private data is what the client writes, the host's bypass, which the
            client then restores (it leaves anything else unread, and the bypass as it was). */
        bool holdsHostBypass = false;
    };

    /** A host's state is a few kilobytes; a larger one is not read. */
    inline constexpr size_t maxStateBytes = 1024 * 1024;

    /** Whether the bytes are a host's state with a component state in it (the wrapper only),
        one that JUCE's hosting can decode. Its document is read with the checks of SafeXml. */
    bool isHostState (const juce::MemoryBlock& data);

    ComponentState readComponentState (const juce::MemoryBlock& hostState);

    /** The host's state with the plug-in's part replaced by this one. */
    juce::MemoryBlock writeComponentState (const juce::MemoryBlock& hostState, const ComponentState& state);

    /** The plug-in's display settings inside its part ("Display" once an editor has closed,
        "DisplaySettings" before), the element that the plug-in adopts; null when there are none. */
    juce::XmlElement* findDisplaySettings (const ComponentState& state);

    /** The channel modes that the plug-in keeps in its display settings ("channelMode"), in
        their order there, as the command line names them. */
    juce::StringArray getChannelModeNames();

    /** The name of the channel mode that the plug-in plays after restoring the state ("ms" when
        the state holds none, as a new instance plays mid/side). */
    juce::String getChannelMode (const juce::MemoryBlock& hostState);

    /** The host's state with the display settings' channel mode set to the named one; false
        when the state's plug-in part cannot be read or the name is not one of the modes. */
    bool setChannelMode (juce::MemoryBlock& hostState, const juce::String& name);
}
