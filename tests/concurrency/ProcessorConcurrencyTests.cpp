// The processor's cross-thread hand-overs, meant to run under ThreadSanitizer: sinks added and
// removed while the audio thread pushes, channel-mode strategies swapped under a running audio
// thread, and settings written from other threads.

#include "ProcessorTestHelpers.h"
#include "RecordingSinks.h"
#include "core/ChannelModeStrategies.h"
#include "core/ParameterIDs.h"
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <thread>

using namespace testing_helpers;

namespace
{
    /** A sink that notices any call arriving after its removal has returned. */
    struct GuardedSink : public RecordingSink
    {
        // Counts the call as late only if the test thread had already set `removed`, then still
        // forwards it so the recording goes on. The test sets the flag only after
        // `removeAudioSink` has returned, so a push already under way during the removal is not
        // counted; only one that starts after the removal returned is.
        void pushSamples (const juce::AudioBuffer<float>& buffer) override
        {
            if (removed.load())
                callsAfterRemoval.fetch_add (1);

            RecordingSink::pushSamples (buffer);
        }

        void pushGhostSamples (const juce::AudioBuffer<float>& buffer) override
        {
            if (removed.load())
                callsAfterRemoval.fetch_add (1);

            RecordingSink::pushGhostSamples (buffer);
        }

        // Written by the test thread and read on the audio thread, so both fields are atomics and
        // ThreadSanitizer sees no race on them.
        std::atomic<bool> removed { false };
        std::atomic<int> callsAfterRemoval { 0 };
    };
}

TEST (ProcessorConcurrency, SinksComeAndGoWhileTheAudioThreadPushes)
{
    qVextrelAudioProcessor processor;
    prepareProcessor (processor, true);
    // The audio thread keeps processing blocks for the whole loop, so every add, remove and
    // ghost-sink change below overlaps with pushes.
    AudioThread audio (processor, 4);
    int callsAfterRemoval = 0;

    for (int round = 0; round < 200; ++round)
    {
        auto first = std::make_unique<GuardedSink>();
        auto second = std::make_unique<GuardedSink>();
        processor.addAudioSink (first.get());
        processor.addAudioSink (second.get());
        // The second sink is both an audio sink and the ghost sink, so the ghost slot has to be
        // cleared as well before that sink can be freed.
        processor.setGhostSink (second.get());

        // Every tenth round waits for a block with both sinks installed, so some rounds surely see
        // pushes arrive; the others add and remove as fast as they can, to hit removals in the
        // middle of a push.
        if (round % 10 == 0)
            audio.waitForBlocks (1);

        processor.removeAudioSink (first.get());
        first->removed = true;
        // The ghost sink is cleared before the second sink is removed, so at no point is the ghost
        // pointer the only reference left to a sink.
        processor.setGhostSink (nullptr);
        processor.removeAudioSink (second.get());
        second->removed = true;

        // Removal returned: the views could be destroyed now.
        callsAfterRemoval += first->callsAfterRemoval + second->callsAfterRemoval;
    }

    // The audio thread is stopped before the check, once the last round's sinks have been freed.
    audio.stop();
    EXPECT_EQ (callsAfterRemoval, 0);
}

TEST (ProcessorConcurrency, ChannelModeChangesUnderARunningAudioThread)
{
    qVextrelAudioProcessor processor;
    prepareProcessor (processor, false);
    AudioThread audio (processor);

    for (int i = 0; i < 3000; ++i)
    {
        // Cycles through modes 0, 1 and 2, so each call may replace a strategy the audio thread
        // has not yet taken up.
        processor.dsp.setChannelMode (i % 3);

        if (i % 100 == 0)
            audio.waitForBlocks (1);
    }

    // After the last request, two finished blocks are awaited so the audio thread has adopted it;
    // the checks then require that nothing is pending and that the current strategy is the
    // tonal/transient one.
    processor.dsp.setChannelMode (ChannelMode::tonalTransient);
    audio.waitForBlocks (2);
    audio.stop();

    EXPECT_FALSE (processor.dsp.hasPendingStrategy());
    EXPECT_NE (dynamic_cast<const TonalTransientStrategy*> (processor.dsp.getCurrentStrategy()), nullptr);
}

TEST (ProcessorConcurrency, SettingsWrittenAndReadFromOtherThreads)
{
    qVextrelAudioProcessor processor;
    prepareProcessor (processor, true);
    AudioThread audio (processor, 4);

    std::atomic<bool> done { false };

    std::thread poller ([&]
    {
        // The editor's timer and the performance overlay.
        double sink = 0.0;

        while (! done.load())
        {
            // The values are summed so the reads are really made; the check at the end only
            // requires the sum to stay finite.
            sink += processor.hostBpm.load() + (processor.sidechainConnected.load() ? 1.0 : 0.0);
            sink += processor.performanceStats.averageMs.load() + processor.performanceStats.cpuLoadPercent.load();
            sink += processor.getMidPeakDb();
            // Resets the statistics from this thread while the audio thread is still writing them.
            processor.performanceStats.reset();
            std::this_thread::yield();
        }

        EXPECT_TRUE (std::isfinite (sink));
    });

    for (int i = 0; i < 2000; ++i)
    {
        // x cycles through 0.0 to 0.9 in steps of 0.1 and is written as the normalised value of
        // every parameter.
        const auto x = static_cast<float> (i % 10) / 10.0f;

        for (auto* id : ParameterIDs::all)
            processor.parameters.getParameter (id)->setValueNotifyingHost (x);

        processor.referenceMode = i % 2 == 0;
        // The frequency rises from 100 Hz to 20,090 Hz at i = 1999, so late requests go past what
        // a 48 kHz rate can apply.
        processor.dsp.setFrequencyAudition (i % 3 != 0, 100.0f + 10.0f * (float) i, 1.0f + x);
        processor.dsp.setBandAudition (i % 5 != 0, 5000.0f - (float) i, 2.0f);

        if (i % 200 == 0)
            audio.waitForBlocks (1);
    }

    // The poller stops first, so it never reads a processor whose audio thread is already gone.
    done = true;
    poller.join();
    audio.stop();
}
