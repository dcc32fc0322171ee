// The stereo metering panel runs its analysis on every tick with samples, even while hidden:
// neither the audio thread's sink calls nor the message thread's pass may allocate.

#include "AllocationCounter.h"
#include "AudioTestHelpers.h"
#include "views/StereoMeteringPanel.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

TEST (AnalysisAllocations, MeteringSinkCallsAndAnalysisPassAllocateNothing)
{
    StereoMeteringPanel panel;
    panel.setSize (180, 484);
    IAudioDataSink& sink = panel;
    sink.setSampleRate (sampleRate);

    juce::AudioBuffer<float> stereo (2, blockSize), mono (1, blockSize);
    fillSine (stereo, 440.0, 0.5f, sampleRate);
    fillSine (mono, 1000.0, 0.5f, sampleRate);

    sink.pushSamples (stereo);
    panel.timerCallback();   // applies the rate

    const ScopedAllocationCount allocations;

    for (int i = 0; i < 20; ++i)
    {
        sink.pushSamples (stereo);
        sink.pushSamples (mono);
        sink.setTransport (4.0 * i, true);
        panel.timerCallback();
    }

    EXPECT_EQ (allocations.getCount(), 0u);
}
