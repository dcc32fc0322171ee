// The preset's modified mark while a host writes the Gain on its audio thread and the message
// thread loads "Init" and asks for the mark: writes that leave the Gain on the step it holds never
// mark the preset, a real change does. Meant to run under ThreadSanitizer too.
#include "core/ParameterIDs.h"
#include "core/PluginProcessor.h"
#include "core/PresetManager.h"
#include "TemporaryHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST (PresetMarkConcurrency, WritesOfTheHeldGainOnTheAudioThreadNeverMarkThePreset)
{
    const TemporaryHome home;
    qVextrelAudioProcessor processor;
    PresetManager presets (processor.parameters);
    auto& gain = *processor.parameters.getParameter (ParameterIDs::gain);

    // The default 0 dB and values that its 0.1 dB step rounds back to it.
    const auto held = gain.getDefaultValue();
    const float written[] { held, held + 0.0004f, held - 0.0004f };

    std::atomic<bool> changeIt { false }, stop { false };
    std::atomic<int> writes { 0 };
    std::thread audio ([&]
    {
        for (int i = 0; ! stop.load(); ++i)
        {
            gain.setValueNotifyingHost (changeIt.load() ? held + 0.1f : written[i % 3]);
            writes.fetch_add (1);
            std::this_thread::yield();
        }
    });

    const auto waitForWrites = [&writes] (int count)
    {
        for (const auto target = writes.load() + count; writes.load() < target;)
            std::this_thread::yield();
    };

    int markedRounds = 0;

    for (int round = 0; round < 200; ++round)
    {
        presets.loadInit();
        waitForWrites (20);
        markedRounds += presets.isModified() ? 1 : 0;
    }

    changeIt = true;
    waitForWrites (20);
    const auto markedByChange = presets.isModified();

    stop = true;
    audio.join();
    EXPECT_EQ (markedRounds, 0) << "of 200 rounds of writes that leave the Gain as it was";
    EXPECT_TRUE (markedByChange) << "a real change on the audio thread shows no mark";
}
