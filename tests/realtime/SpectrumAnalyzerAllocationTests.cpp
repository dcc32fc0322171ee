// The spectrum view's audio-thread calls, and its analysis pass once everything is sized,
// allocate nothing.

#include "AllocationCounter.h"
#include "SyntheticMouseEvent.h"
#include "views/SpectrumAnalyzer.h"

#include <gtest/gtest.h>

namespace
{
    // Each sample is uniform noise in [-0.5, 0.5) on every channel; the caller's seeded Random
    // keeps advancing across calls, so every run sees the same blocks.
    juce::AudioBuffer<float> noise (juce::Random& random, int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> block (numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                block.setSample (ch, i, random.nextFloat() - 0.5f);

        return block;
    }
}

TEST (SpectrumAnalyzerAllocations, PushesAllocateNothing)
{
    SpectrumAnalyzer analyzer;
    juce::Random random (1);
    // The blocks are built before counting starts, because making an AudioBuffer allocates and
    // would be counted.
    const auto stereo = noise (random, 2, 512);
    const auto mono = noise (random, 1, 512);

    const ScopedAllocationCount allocations;

    for (int i = 0; i < 100; ++i)   // far more than the queues hold: the rest is dropped
    {
        analyzer.pushSamples (stereo);
        analyzer.pushSamples (mono);
        analyzer.pushGhostSamples (stereo);
        analyzer.pushGhostSamples (mono);
        analyzer.setSampleRate (48000.0);
    }

    EXPECT_EQ (allocations.getCount(), 0u);
}

TEST (SpectrumAnalyzerAllocations, AnalysisPassAllocatesNothingOnceSized)
{
    SpectrumAnalyzer analyzer;
    analyzer.setVisible (true);
    analyzer.setSize (900, 400);
    analyzer.setSampleRate (48000.0);
    analyzer.setSmoothingMode (1);
    analyzer.setPeakHold (true);
    analyzer.setShowGhost (true);

    // The probe takes a reading on every tick.
    analyzer.mouseMove (syntheticMouseEvent (analyzer, { 400.0f, 200.0f }));

    juce::Random random (2);
    std::vector<juce::AudioBuffer<float>> blocks;

    // Forty blocks exist before anything is counted. Warm-up uses indexes 0..20 and the measured
    // loop uses 19..39, so every index stays in range and the ghost feed always differs from the
    // main one.
    for (int i = 0; i < 40; ++i)
        blocks.push_back (noise (random, 2, 768));

    // Warm-up: the first frames size the paths.
    for (int i = 0; i < 20; ++i)
    {
        analyzer.pushSamples (blocks[(size_t) i]);
        analyzer.pushGhostSamples (blocks[(size_t) i + 1]);
        analyzer.timerCallback();
    }

    // Counting starts only after the twenty warm-up ticks, so buffer growth during the first
    // frames is not counted.
    const ScopedAllocationCount allocations;

    for (int i = 0; i < 20; ++i)
    {
        analyzer.pushSamples (blocks[(size_t) i + 20]);
        analyzer.pushGhostSamples (blocks[(size_t) i + 19]);
        analyzer.timerCallback();
    }

    EXPECT_EQ (allocations.getCount(), 0u);
    // The probe must still be active, so the counted ticks really did include its reading.
    EXPECT_TRUE (analyzer.getProbe().isActive());
}
