#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** A plug-in state as a VST3 host of JUCE's keeps it in a project ("VST3PluginState", what
    HostedPlugin::saveState returns), and the plug-in's own part inside it: the component state,
    base64 in an "IComponent" element, which is the plug-in's binary XML followed by data that
    the VST3 client appends. A host edits that part as a project file would hold it. */
namespace HostState
{
    struct ComponentState
    {
        /** The plug-in's XML; null when its part is not readable binary XML. */
        std::unique_ptr<juce::XmlElement> pluginState;
        juce::MemoryBlock trailer;
    };

    /** Whether the bytes are a host's state with a component state in it (the wrapper only). */
    bool isHostState (const juce::MemoryBlock& data);

    ComponentState readComponentState (const juce::MemoryBlock& hostState);

    /** The host's state with the plug-in's part replaced by this one. */
    juce::MemoryBlock writeComponentState (const juce::MemoryBlock& hostState, const ComponentState& state);

    /** The plug-in's display settings inside its part ("Display" once an editor has closed,
        "DisplaySettings" before); null when there are none. */
    juce::XmlElement* findDisplaySettings (const ComponentState& state);

    /** The channel modes that the plug-in keeps in its display settings ("channelMode"), in
        their order there, as the command line names them. */
    juce::StringArray getChannelModeNames();

    /** The name of the channel mode that the state holds ("ms" when it holds none, as the
        plug-in then plays mid/side). */
    juce::String getChannelMode (const juce::MemoryBlock& hostState);

    /** The host's state with the display settings' channel mode set to the named one; false
        when the state's plug-in part cannot be read or the name is not one of the modes. */
    bool setChannelMode (juce::MemoryBlock& hostState, const juce::String& name);
}
