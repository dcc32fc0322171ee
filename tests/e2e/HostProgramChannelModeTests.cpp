// The host program's --mode: the channel mode lives in the plug-in's state (its display
// settings), not in a parameter, and the tool sets it as a host restores a project that holds
// it, for "process" and for the states that "state --save" writes.
#include "E2ETestSupport.h"
#include "host/HostState.h"
#include "host/WavFiles.h"

#include <cmath>

namespace
{
    using namespace E2E;

    juce::String bundlePath()    { return getBundle().getFullPathName(); }

    juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        juce::AudioBuffer<float> buffer;
        double sampleRate = 0.0;
        juce::String error;
        EXPECT_TRUE (WavFiles::read (file, buffer, sampleRate, error)) << error;
        return buffer;
    }

    float maximumDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        float difference = 0.0f;

        for (int ch = 0; ch < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++ch)
            for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
                difference = juce::jmax (difference, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

        return difference;
    }

    // L = 0.5, R = 0.25 with "mid" off, the first sample after silence (as the engine's own
    // tests): mid/side keeps the side part, left/right the right channel, transient/tonal the
    // tonal share of a sudden onset, which grows as the onset is no longer new.
    TEST (HostProgramChannelMode, ModeDecidesWhatTheSwitchesKeep)
    {
        const ScratchFolder scratch;
        const auto input = scratch.getFile ("in.wav"), output = scratch.getFile ("out.wav");
        juce::String error;
        ASSERT_TRUE (WavFiles::write (input, makeConstant (0.5f, 0.25f, 4800), defaultSampleRate, error)) << error;

        // fast = k c, slow = 0.0003 c after the first sample, e = 1 - 0.0003 / k with
        // k = 1 - exp (-1 / (48000 × 1 ms)); "mid" (the transient part) off leaves 1 - e.
        const auto tonalShare = 0.0003f / (1.0f - std::exp (-1.0f / 48.0f));

        struct Case { const char* mode; const char* printed; float firstLeft, firstRight; bool constant; };

        for (const auto& c : { Case { nullptr, "ms (mid/side)", 0.125f, -0.125f, true },
                               Case { "ms", "ms (mid/side)", 0.125f, -0.125f, true },
                               Case { "lr", "lr (left/right)", 0.0f, 0.25f, true },
                               Case { "trn", "trn (transient/tonal)", 0.5f * tonalShare, 0.25f * tonalShare, false } })
        {
            SCOPED_TRACE (c.printed);
            juce::StringArray arguments { "process", bundlePath(), "--input", input.getFullPathName(), "--param", "mid=off",
                                          "--output", output.getFullPathName() };

            if (c.mode != nullptr)
                arguments.addArray ({ "--mode", c.mode });

            const auto result = runHost (arguments);
            ASSERT_EQ (result.exitCode, 0) << result.output;
            EXPECT_TRUE (result.output.contains (juce::String ("Channel mode: ") + c.printed)) << result.output;

            const auto processed = readWav (output);
            EXPECT_NEAR (processed.getSample (0, 0), c.firstLeft, 1.0e-6f);
            EXPECT_NEAR (processed.getSample (1, 0), c.firstRight, 1.0e-6f);

            if (c.constant)
                expectConstant (processed, c.firstLeft, c.firstRight);
            else
                EXPECT_GT (processed.getSample (0, 4799), 0.25f) << "the tonal share grows after the onset";
        }
    }

    // The transient part of the demo and its tonal part add up to the demo; "Transient Length"
    // changes the split. A state saved with --mode holds the mode, and processing with that
    // state sounds as processing with --mode does.
    TEST (HostProgramChannelMode, StateSavedWithAModeHoldsItAndPlaysIt)
    {
        const ScratchFolder scratch;
        const auto render = [&] (const juce::String& name, juce::StringArray extra)
        {
            const auto file = scratch.getFile (name + ".wav");
            juce::StringArray arguments { "process", bundlePath(), "--signal", "demo", "--seconds", "1",
                                          "--output", file.getFullPathName() };
            arguments.addArray (extra);
            const auto result = runHost (arguments);
            EXPECT_EQ (result.exitCode, 0) << result.output;
            return readWav (file);
        };

        const auto demo = render ("demo", {});
        const auto transient = render ("transient", { "--mode", "trn", "--param", "Side=off" });
        const auto tonal = render ("tonal", { "--mode", "trn", "--param", "mid=off" });
        const auto longerTransient = render ("longer", { "--mode", "trn", "--param", "Side=off", "--param", "Transient Length=8" });
        const auto side = render ("side", { "--param", "mid=off" });

        EXPECT_GT (maximumDifference (transient, demo), 0.05f);
        EXPECT_GT (maximumDifference (transient, tonal), 0.05f);
        EXPECT_GT (maximumDifference (tonal, side), 0.05f);
        EXPECT_GT (maximumDifference (transient, longerTransient), 0.01f);

        juce::AudioBuffer<float> sum (transient);

        for (int ch = 0; ch < sum.getNumChannels(); ++ch)
            sum.addFrom (ch, 0, tonal, ch, 0, sum.getNumSamples());

        EXPECT_LT (maximumDifference (sum, demo), 1.0e-5f);

        const auto stateFile = scratch.getFile ("trn.state");
        const auto saved = runHost ({ "state", bundlePath(), "--save", stateFile.getFullPathName(), "--mode", "trn",
                                      "--param", "Side=off" });
        ASSERT_EQ (saved.exitCode, 0) << saved.output;
        EXPECT_TRUE (saved.output.contains ("Channel mode: trn (transient/tonal)")) << saved.output;

        juce::MemoryBlock state;
        ASSERT_TRUE (stateFile.loadFileAsData (state));
        const auto component = HostState::readComponentState (state);
        const auto* display = HostState::findDisplaySettings (component);
        ASSERT_NE (display, nullptr);
        EXPECT_EQ (display->getStringAttribute ("channelMode"), "2");

        const auto fromState = render ("from-state", { "--state", stateFile.getFullPathName() });
        EXPECT_EQ (maximumDifference (fromState, transient), 0.0f);

        // --mode given with a state wins over the state's mode, as it is applied after it.
        const auto overridden = render ("overridden", { "--state", stateFile.getFullPathName(), "--mode", "ms" });
        EXPECT_EQ (maximumDifference (overridden, render ("mid", { "--param", "Side=off" })), 0.0f);
    }

    // What the tool prints of a state's channel mode is what the plug-in plays: it reads the
    // mode with the plug-in's own rule, also for texts that one reading takes for a number and
    // another does not ("1e0" is one, "1-" is not).
    TEST (HostProgramChannelMode, ReadsTheModeOfAStateAsThePluginPlaysIt)
    {
        const ScratchFolder scratch;
        const auto input = scratch.getFile ("in.wav"), output = scratch.getFile ("out.wav");
        const auto base = scratch.getFile ("base.state"), edited = scratch.getFile ("edited.state");
        juce::String error;
        ASSERT_TRUE (WavFiles::write (input, makeConstant (0.5f, 0.25f, 4800), defaultSampleRate, error)) << error;
        ASSERT_EQ (runHost ({ "state", bundlePath(), "--save", base.getFullPathName() }).exitCode, 0);

        juce::MemoryBlock saved;
        ASSERT_TRUE (base.loadFileAsData (saved));

        // With "mid" off, mid/side keeps the side part and left/right the right channel.
        struct Case { const char* text; const char* printed; float left, right; };

        for (const auto& c : { Case { "1", "lr (left/right)", 0.0f, 0.25f },
                               Case { "1e0", "lr (left/right)", 0.0f, 0.25f },
                               Case { "1.0", "lr (left/right)", 0.0f, 0.25f },
                               Case { "1-", "ms (mid/side)", 0.125f, -0.125f },
                               Case { "one", "ms (mid/side)", 0.125f, -0.125f },
                               Case { "4294967297", "ms (mid/side)", 0.125f, -0.125f } })
        {
            SCOPED_TRACE (c.text);
            auto component = readComponentState (saved);
            ASSERT_NE (component.pluginState, nullptr);
            auto* display = HostState::findDisplaySettings (component);

            if (display == nullptr)
                display = component.pluginState->createNewChildElement ("DisplaySettings");

            display->setAttribute ("channelMode", c.text);
            const auto state = writeComponentState (saved, component);
            ASSERT_TRUE (edited.replaceWithData (state.getData(), state.getSize()));

            const auto restored = runHost ({ "state", bundlePath(), "--restore", edited.getFullPathName() });
            ASSERT_EQ (restored.exitCode, 0) << restored.output;
            EXPECT_TRUE (restored.output.contains (juce::String ("Channel mode now: ") + c.printed)) << restored.output;

            const auto processed = runHost ({ "process", bundlePath(), "--input", input.getFullPathName(), "--state",
                                              edited.getFullPathName(), "--param", "mid=off", "--output", output.getFullPathName() });
            ASSERT_EQ (processed.exitCode, 0) << processed.output;
            EXPECT_TRUE (processed.output.contains (juce::String ("Channel mode: ") + c.printed)) << processed.output;
            expectConstant (readWav (output), c.left, c.right);
        }
    }

    // Setting the mode rewrites the plug-in's part of a state, and the private data that the
    // VST3 client appends after it comes back as it was, however often the mode is set.
    TEST (HostProgramChannelMode, SettingTheModeAgainGivesTheSameState)
    {
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);

        auto once = plugin->saveState();
        ASSERT_TRUE (HostState::setChannelMode (once, "lr"));

        auto again = once;
        ASSERT_TRUE (HostState::setChannelMode (again, "trn"));
        ASSERT_TRUE (HostState::setChannelMode (again, "lr"));
        EXPECT_EQ (again.getSize(), once.getSize());
        EXPECT_TRUE (again == once);

        plugin->restoreState (again);
        EXPECT_EQ (HostState::getChannelMode (plugin->saveState()), "lr");
    }
}
