// The analysis path that runs for every block: the sample queue's push on the audio thread,
// and the spectrum engine's frame on the message thread, neither of which may allocate.

#include "AllocationCounter.h"
#include "AudioTestHelpers.h"
#include "views/SpectrumEngine.h"
#include "views/StereoSampleFifo.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

TEST (AnalysisAllocations, QueuePushAndPopAllocateNothing)
{
    StereoSampleFifo fifo (8192, 1024);
    // Buffers are made and filled before the scope, so their own mallocs fall outside the count.
    juce::AudioBuffer<float> stereo (2, blockSize), mono (1, blockSize), wide (4, blockSize);
    fillSine (stereo, 440.0, 0.5f, sampleRate);
    fillSine (mono, 440.0, 0.5f, sampleRate);
    fillSine (wide, 440.0, 0.5f, sampleRate);

    const ScopedAllocationCount allocations;

    for (int i = 0; i < 100; ++i)
    {
        fifo.push (stereo);
        fifo.push (mono);
        fifo.push (wide);   // fills the queue: the rest is dropped

        // Every third pass pops; among the rest, i = 7, 14, 28, ... discard; the other passes
        // leave the queue full, so the next pushes take the drop path.
        if (i % 3 == 0)
            fifo.popIntoHistory();
        else if (i % 7 == 0)
            fifo.discardAll();
    }

    EXPECT_EQ (allocations.getCount(), 0u);
}

TEST (AnalysisAllocations, SpectrumFrameAllocatesNothingInAnyModeOrSmoothing)
{
    // Both ends of the order range, so both the smallest and the largest FFT frames are checked.
    for (int order : { SpectrumEngine::minOrder, SpectrumEngine::maxOrder })
    {
        SCOPED_TRACE (order);
        SpectrumEngine engine;
        engine.prepare (order, -90.0f);
        engine.sampleRate = sampleRate;
        engine.slopeDb = 4.5f;
        engine.updateSlopeGains();

        const auto size = static_cast<size_t> (engine.getFftSize());
        std::vector<float> left (size), right (size);

        for (size_t i = 0; i < size; ++i)
        {
            left[i] = std::sin (0.01f * (float) i);
            right[i] = 0.5f * std::cos (0.02f * (float) i);
        }

        std::vector<float> primary ((size_t) engine.getNumBins(), -90.0f), secondary = primary;

        for (int smoothing : { 0, 1, 3 })
        {
            engine.setSmoothingMode (smoothing);   // message-thread setting: may allocate

            // Made after setSmoothingMode, so only process calls are counted.
            const ScopedAllocationCount allocations;

            for (int mode : { 0, 1, 2 })
            {
                engine.channelMode = mode;
                // Each channel mode runs both the primary stream and the ghost stream.
                engine.process (left, right, 17, primary, secondary);
                engine.process (left, right, 0, primary, secondary, SpectrumEngine::Stream::ghost);
            }

            EXPECT_EQ (allocations.getCount(), 0u) << "smoothing " << smoothing;
        }
    }
}
