/*
 * Implements the editor tests' shared helpers: changing the display settings inside a host's saved
 * state, and feeding a looping signal to the plug-in while its window is open. withDisplaySettings
 * unpacks the component state, edits the display element and packs it back. restoreDisplaySettings
 * chains that through saveState and restoreState.
 */
#include "HostedEditorSupport.h"
#include "host/ScopedEditorSize.h"
#include "host/SignalGenerator.h"

namespace E2E
{
    juce::File settingsFile()
    {
        return ScopedEditorSize::getSettingsFile();
    }

    juce::MemoryBlock withDisplaySettings (const juce::MemoryBlock& hostState,
                                           std::initializer_list<std::pair<const char*, int>> values)
    {
        auto component = readComponentState (hostState);
        auto* display = findDisplaySettings (component);

        if (display == nullptr)
        {
            // The test is marked failed, but the unchanged state is still returned so callers
            // always get something they can restore.
            ADD_FAILURE() << "the state holds no display settings";
            return hostState;
        }

        // Each key becomes an integer attribute on the display element; a key given twice ends
        // with its last value.
        for (const auto& [key, value] : values)
            display->setAttribute (key, value);

        return writeComponentState (hostState, component);
    }

    void restoreDisplaySettings (HostedPlugin& plugin, std::initializer_list<std::pair<const char*, int>> values)
    {
        plugin.restoreState (withDisplaySettings (plugin.saveState(), values));
    }

    //==============================================================================
    AudioFeed::AudioFeed (HostedPlugin& pluginToFeed) : plugin (pluginToFeed)
    {
        // Two seconds of each signal, e.g. 96000 samples at 48 kHz, which feed then loops over.
        const auto length = static_cast<int> (plugin.getSampleRate() * 2.0);
        SignalGenerator::generate ("demo", plugin.getSampleRate(), length, source);
        SignalGenerator::generate ("sine", plugin.getSampleRate(), length, sidechainSource);
        sidechainSource.applyGain (0.5f);
    }

    void AudioFeed::feed (int numSamples)
    {
        juce::AudioBuffer<float> input (2, numSamples), sidechain (2, numSamples);

        // position wraps at the main source's length and persists between calls, so successive
        // feeds continue the signal. Both sources are read at that same position.
        for (int i = 0; i < numSamples; ++i, position = (position + 1) % source.getNumSamples())
            for (int ch = 0; ch < 2; ++ch)
            {
                input.setSample (ch, i, source.getSample (ch, position));
                sidechain.setSample (ch, i, sidechainSource.getSample (ch, position));
            }

        plugin.render (input, &sidechain);
    }

    void expectFirstSampleAfterSilence (HostedPlugin& plugin, const ModeCase& c)
    {
        // 100 ms of silence first, so the next block's first sample shows the engine's response
        // from rest rather than from earlier audio.
        plugin.render (makeConstant (0.0f, 0.0f, static_cast<int> (defaultSampleRate * 0.1)));
        const auto output = plugin.render (makeConstant (0.5f, 0.25f, defaultBlockSize));
        EXPECT_NEAR (output.getSample (0, 0), c.firstLeft, 1.0e-6f);
        EXPECT_NEAR (output.getSample (1, 0), c.firstRight, 1.0e-6f);
    }
}
