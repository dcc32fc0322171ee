#include "views/SpectrumEngine.h"
#include "views/StereoSampleFifo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
    // Drives a queue and the engine the way the spectrum view does: a pure tone half a bin off
    // centre arrives in host blocks of 512, ticks pop anything from one block to a full queue
    // into the history, and one frame is analysed per hop, ending at the sample that completed
    // the hop. Returns, over all frames, the highest level relative to the frame's peak of any
    // bin 50 or more bins away from the tone.
    //
    // A correct Hann frame of the tone leaks about 110 dB down there; a frame that mixes in
    // samples from after its end has a discontinuity and a broadband floor near -43 dB.
    float worstLeakageFarFromTheToneDb (int order, int overlap, int historySize)
    {
        const auto fftSize = 1 << order;
        const auto hopSize = fftSize / overlap;
        const auto toneBin = fftSize / 8 + 0.5;
        constexpr int blockSize = 512;

        StereoSampleFifo fifo (32768, 0);
        fifo.reset (2 * fftSize);
        fifo.resizeHistory (historySize);

        SpectrumEngine engine;
        engine.prepare (order, -200.0f);
        engine.decay = 0.0f;
        std::vector<float> primary ((size_t) engine.getNumBins(), -200.0f), secondary (primary);

        std::vector<float> block (blockSize);
        int produced = 0, analysed = 0, hopCounter = 0;
        auto worst = -1000.0f;
        const int blocksPerTick[] = { 1, 3, 1000, 2 };

        for (int tick = 0; analysed < 4 * fftSize; ++tick)
        {
            for (int b = 0; b < blocksPerTick[tick % 4] && fifo.getNumQueued() + blockSize < fifo.getCapacity(); ++b)
            {
                for (int i = 0; i < blockSize; ++i)
                    block[(size_t) i] = (float) std::sin (juce::MathConstants<double>::twoPi * toneBin * (produced + i) / fftSize);

                fifo.push (block.data(), block.data(), blockSize);
                produced += blockSize;
            }

            const auto n = fifo.popIntoHistory();
            const auto size = fifo.getHistorySize();
            auto endSlot = ((fifo.getHistoryWritePos() - n) % size + size) % size;

            for (int i = 0; i < n; ++i)
            {
                endSlot = (endSlot + 1) % size;   // one past the sample just counted
                ++analysed;

                if (++hopCounter < hopSize)
                    continue;

                hopCounter = 0;

                if (analysed < fftSize)
                    continue;   // the frame would still reach into the silence before the tone

                engine.process (fifo.getHistoryL(), fifo.getHistoryR(), endSlot, primary, secondary);
                const auto peak = *std::max_element (primary.begin(), primary.end());

                for (size_t k = 0; k < primary.size(); ++k)
                    if (std::abs ((double) k - toneBin) >= 50.0)
                        worst = std::max (worst, primary[k] - peak);
            }
        }

        return worst;
    }
}

TEST (SpectrumFramesFromHistory, EveryHopFrameOfAPureToneStaysCleanFarFromTheTone)
{
    for (int order = 11; order <= 14; ++order)
    {
        for (int overlap = 2; overlap <= 8; ++overlap)
        {
            SCOPED_TRACE (testing::Message() << "order " << order << ", overlap " << overlap);
            StereoSampleFifo sizing (32768, 0);
            const auto historySize = sizing.getHistorySizeForFrames (1 << order);

            EXPECT_LE (worstLeakageFarFromTheToneDb (order, overlap, historySize), -100.0f);
        }
    }
}

TEST (SpectrumFramesFromHistory, AHistoryOnlyOneFftLongWouldCorruptTheSameFrames)
{
    // The same analysis over a history exactly one FFT long: every frame that does not end at
    // the newest sample is mixed with newer samples. This is what the check above guards against.
    for (const auto overlap : { 2, 4, 8 })
    {
        SCOPED_TRACE (overlap);
        EXPECT_GT (worstLeakageFarFromTheToneDb (11, overlap, 2048), -70.0f);
    }
}
