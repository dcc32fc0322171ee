#pragma once

#include "E2ETestSupport.h"

#include <initializer_list>
#include <utility>

/** What the end-to-end tests of the editor window share: the user's settings file of the
    hosted plug-in, the display settings inside a host's saved state, audio fed while the window
    is open, and the sound of a channel mode. Needs an X display for the windows (Xvfb will do). */
namespace E2E
{
    /** The user's settings file of the hosted plug-in (HOME is the test run's own). */
    juce::File settingsFile();

    /** The plug-in's display settings as a project holds them ("DisplaySettings" before any
        editor closed, "Display" after); null when there are none. */
    using HostState::findDisplaySettings;

    /** A host's saved state with these display settings changed, as a project reopened or a
        host's undo would bring them. */
    juce::MemoryBlock withDisplaySettings (const juce::MemoryBlock& hostState,
                                           std::initializer_list<std::pair<const char*, int>> values);

    /** Restores the plug-in with these display settings changed from its current state. */
    void restoreDisplaySettings (HostedPlugin& plugin, std::initializer_list<std::pair<const char*, int>> values);

    /** Feeds the plug-in a stretch of a looping test signal, main input and side-chain, as a
        host's audio thread does while the window is open. */
    class AudioFeed
    {
    public:
        explicit AudioFeed (HostedPlugin& pluginToFeed);

        void feed (int numSamples);

        /** Feeds what one 16 ms slice of the message loop stands for. */
        void feedSlice()    { feed (static_cast<int> (plugin.getSampleRate() * 0.016)); }

    private:
        HostedPlugin& plugin;
        juce::AudioBuffer<float> source, sidechainSource;
        int position = 0;
    };

    /** The first output sample after silence with "mid" off, L = 0.5, R = 0.25, as the engine's
        own tests compute it for a channel mode (L/R: 0 and 0.25). */
    struct ModeCase
    {
        const char* what;
        int channelMode;
        float firstLeft, firstRight;
    };

    void expectFirstSampleAfterSilence (HostedPlugin& plugin, const ModeCase& c);
}
