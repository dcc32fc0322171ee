// The oscilloscope's sink calls run on the audio thread and must not allocate. Its analysis
// pass sizes the window buffers only when the window length changes and reuses them after;
// the only allocations of a pass are its drawing objects, and before the first paint there is
// no waveform image to draw into.

#include "AllocationCounter.h"
#include "AudioTestHelpers.h"
#include "core/ChannelMode.h"
#include "views/OscilloscopeView.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

TEST (AnalysisAllocations, OscilloscopeSinkCallsAllocateNothing)
{
    OscilloscopeView view;
    IAudioDataSink& sink = view;

    juce::AudioBuffer<float> stereo (2, blockSize), mono (1, blockSize);
    fillSine (stereo, 440.0, 0.5f, sampleRate);
    fillSine (mono, 1000.0, 0.5f, sampleRate);

    const ScopedAllocationCount allocations;

    for (int i = 0; i < 8; ++i)
    {
        sink.pushSamples (stereo);
        sink.pushSamples (mono);
        sink.setTransport (0.25 * i, i % 2 == 0);
        sink.setSampleRate (sampleRate);
    }

    EXPECT_EQ (allocations.getCount(), 0u);
}

TEST (AnalysisAllocations, OscilloscopePassesReuseTheirBuffers)
{
    for (const auto mode : { ChannelMode::midSide, ChannelMode::tonalTransient })
    {
        for (const auto playing : { false, true })
        {
            OscilloscopeView view;
            view.setSize (1100, 600);
            view.setVisible (true);
            view.setChannelMode (mode);
            view.setSpectralColoring (true);
            view.setSampleRate (sampleRate);

            juce::AudioBuffer<float> block (2, blockSize);
            fillSine (block, 440.0, 0.5f, sampleRate);
            double ppq = 0.0;

            const auto pass = [&]
            {
                view.pushSamples (block);
                ppq += blockSize / 24000.0;
                view.setTransport (ppq, playing);
                view.timerCallback();
            };

            pass();   // sizes the window
            ASSERT_EQ (view.getWindowLength(), 24000);

            const ScopedAllocationCount allocations;

            for (int i = 0; i < 100; ++i)
                pass();

            EXPECT_EQ (allocations.getCount(), 0u) << "mode " << mode << (playing ? ", playing" : ", free-running");
        }
    }
}
