// The spectrum view's peak hold in the analysis pass: every frame that a tick makes raises the
// hold, however many frames that is, and the held curves still follow their own rhythm.

#include "views/SpectrumAnalyzer.h"
#include "core/ChannelMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
    constexpr float floorDb = -200.0f;

    /** A shown analyser at the given rate, with a low floor, no decay and the hold on. */
    struct HoldingAnalyzer
    {
        HoldingAnalyzer (double rate, int order, int overlap, int channelMode = 0, bool hold = true)
        {
            analyzer.setVisible (true);
            analyzer.setSize (900, 400);
            analyzer.setSampleRate (rate);
            analyzer.timerCallback();
            analyzer.setChannelMode (channelMode);
            analyzer.setFftOrder (order);
            analyzer.setOverlapFactor (overlap);
            analyzer.setDbRange (floorDb, 3.0f);
            analyzer.setCurveDecay (0.0f);
            analyzer.setPeakHold (hold);
        }

        SpectrumAnalyzer analyzer;
    };

    /** A stereo signal of silence with one short sine burst, centred on the given sample;
        the right channel carries the burst scaled by rightGain, so that both parts of
        mid/side have content. */
    struct StereoSignal
    {
        std::vector<float> left, right;

        StereoSignal (int length, int centre, int burstLength, double cyclesPerSample, float amplitude, float rightGain)
            : left ((size_t) length, 0.0f), right ((size_t) length, 0.0f)
        {
            const auto start = centre - burstLength / 2;

            for (int i = 0; i < burstLength; ++i)
            {
                const auto v = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * cyclesPerSample * i);
                left[(size_t) (start + i)] = v;
                right[(size_t) (start + i)] = rightGain * v;
            }
        }

        juce::AudioBuffer<float> block (int start, int numSamples) const
        {
            juce::AudioBuffer<float> b (2, numSamples);
            b.copyFrom (0, 0, left.data() + start, numSamples);
            b.copyFrom (1, 0, right.data() + start, numSamples);
            return b;
        }
    };

    /** Element-wise maximum of values into held. */
    void raise (std::vector<float>& held, const std::vector<float>& values)
    {
        if (held.empty())
            held = values;

        for (size_t k = 0; k < held.size(); ++k)
            held[k] = std::max (held[k], values[k]);
    }

    float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        if (a.size() != b.size())
            return 1.0e9f;

        auto worst = 0.0f;

        for (size_t k = 0; k < a.size(); ++k)
            worst = std::max (worst, std::abs (a[k] - b[k]));

        return worst;
    }

    float peakOf (const std::vector<float>& values)
    {
        return *std::max_element (values.begin(), values.end());
    }

    struct Streams
    {
        std::vector<float> primary, secondary, ghostPrimary, ghostSecondary;

        void raiseFrom (const SpectrumAnalyzer& a)
        {
            raise (primary, a.getPrimaryDb());
            raise (secondary, a.getSecondaryDb());
            raise (ghostPrimary, a.getGhost().getPrimaryDb());
            raise (ghostSecondary, a.getGhost().getSecondaryDb());
        }
    };
}

//==============================================================================
// A tick that makes several frames (large host blocks, high rates, high overlap, a late timer):
// a short burst centred in the first, a middle or the last frame of the tick is held at the
// level of the one frame that saw it best, for the main pair and the ghost pair alike. The
// reference is the same analysis fed one hop per tick, so that each of its ticks makes exactly
// one frame and its levels after a tick are that frame's.
TEST (SpectrumAnalyzerPeakHold, EveryFrameOfATickRaisesTheHold)
{
    struct Case { double rate; int blockSize; int blocksPerTick; int order; int overlap; };

    const Case cases[] {
        {  96000.0,  512,  3, 11, 8 },   // six frames per tick
        {  96000.0, 3072,  1, 11, 8 },   // twelve
        {  44100.0, 1024,  4, 12, 4 },   // four
        {  48000.0,  512, 12, 13, 8 },   // a late timer: six
        {  48000.0, 4096,  2, 14, 8 },   // four
        { 192000.0, 1024,  3, 11, 2 },   // three, half overlap
        {  96000.0, 8192,  2, 14, 8 },   // eight, a nearly full queue
    };

    struct Position { const char* name; int (*frame) (int framesPerTick); };
    const Position positions[] {
        { "first frame",  [] (int) { return 0; } },
        { "middle frame", [] (int n) { return n / 2; } },
        { "last frame",   [] (int n) { return n - 1; } },
    };

    for (const auto& c : cases)
    {
        const auto fftSize = 1 << c.order;
        const auto hop = fftSize / c.overlap;
        const auto perTick = c.blockSize * c.blocksPerTick;
        ASSERT_EQ (perTick % hop, 0);
        ASSERT_LT (perTick, 2 * fftSize) << "a tick's samples must fit the queue (twice the FFT size, less one)";
        const auto framesPerTick = perTick / hop;

        // Silence until the history is full, then the tick under test.
        const auto testedTick = (fftSize + perTick - 1) / perTick + 1;
        const auto length = (testedTick + 1) * perTick;
        const auto burstLength = (int) std::lround (c.rate * 0.001);   // 1 ms

        for (const auto& position : positions)
        {
            SCOPED_TRACE (testing::Message() << c.rate << " Hz, blocks of " << c.blockSize << " x " << c.blocksPerTick
                                             << ", order " << c.order << ", overlap " << c.overlap << ", " << position.name);

            // Frames end after every hop of samples; the chosen frame's window is centred on the burst.
            const auto frame = position.frame (framesPerTick);
            const auto frameEnd = testedTick * perTick + (frame + 1) * hop;
            const auto centre = frameEnd - fftSize / 2;

            const StereoSignal main (length, centre, burstLength, 0.05, 0.5f, 0.4f);
            const StereoSignal side (length, centre, burstLength, 0.11, 0.3f, -0.7f);

            HoldingAnalyzer tested (c.rate, c.order, c.overlap);
            HoldingAnalyzer reference (c.rate, c.order, c.overlap, 0, false);

            for (int tick = 0; tick <= testedTick; ++tick)
            {
                for (int b = 0; b < c.blocksPerTick; ++b)
                {
                    const auto start = tick * perTick + b * c.blockSize;
                    tested.analyzer.pushSamples (main.block (start, c.blockSize));
                    tested.analyzer.pushGhostSamples (side.block (start, c.blockSize));
                }

                tested.analyzer.timerCallback();
            }

            // The reference: one frame per tick, the maximum over all of them so far, and the
            // peaks of the frames of the tick under test.
            Streams expected;
            std::vector<float> tickFramePeaks, tickFrameGhostPeaks;

            for (int start = 0; start < length; start += hop)
            {
                reference.analyzer.pushSamples (main.block (start, hop));
                reference.analyzer.pushGhostSamples (side.block (start, hop));
                reference.analyzer.timerCallback();
                expected.raiseFrom (reference.analyzer);

                if (start >= testedTick * perTick)
                {
                    tickFramePeaks.push_back (peakOf (reference.analyzer.getPrimaryDb()));
                    tickFrameGhostPeaks.push_back (peakOf (reference.analyzer.getGhost().getPrimaryDb()));
                }
            }

            ASSERT_EQ ((int) tickFramePeaks.size(), framesPerTick);

            const auto& hold = tested.analyzer.getPeakHold();
            EXPECT_LE (largestDifference (hold.getPrimaryHold(), expected.primary), 0.1f);
            EXPECT_LE (largestDifference (hold.getSecondaryHold(), expected.secondary), 0.1f);
            EXPECT_LE (largestDifference (hold.getGhostPrimaryHold(), expected.ghostPrimary), 0.1f);
            EXPECT_LE (largestDifference (hold.getGhostSecondaryHold(), expected.ghostSecondary), 0.1f);

            // The held peak is the highest that any single frame of the tick produced, and the
            // burst is really there: well above the floor.
            const auto bestFrame = peakOf (tickFramePeaks);
            const auto bestGhostFrame = peakOf (tickFrameGhostPeaks);
            EXPECT_NEAR (peakOf (hold.getPrimaryHold()), bestFrame, 0.1f);
            EXPECT_NEAR (peakOf (hold.getGhostPrimaryHold()), bestGhostFrame, 0.1f);
            EXPECT_GT (bestFrame, floorDb + 100.0f);
            EXPECT_GT (bestGhostFrame, floorDb + 100.0f);

            std::printf ("%8.0f Hz  %5d x %2d  order %2d  overlap %d  %-12s  held %7.2f dB  best frame %7.2f dB  "
                         "last frame %7.2f dB  (ghost: held %7.2f, best %7.2f, last %7.2f)\n",
                         c.rate, c.blockSize, c.blocksPerTick, c.order, c.overlap, position.name,
                         peakOf (hold.getPrimaryHold()), bestFrame, tickFramePeaks.back(),
                         peakOf (hold.getGhostPrimaryHold()), bestGhostFrame, tickFrameGhostPeaks.back());

            // Unless the burst sits in the last frame, the tick's last frame alone saw it lower
            // (further from its window's centre, or not at all): holding only that frame would
            // miss the peak.
            if (frame != framesPerTick - 1)
            {
                EXPECT_LT (tickFramePeaks.back(), bestFrame - 1.0f);
                EXPECT_LT (tickFrameGhostPeaks.back(), bestGhostFrame - 1.0f);
            }
        }
    }
}

// Raising the hold reads the frames and changes nothing of the analysis: in tonal/transient mode,
// where each stream keeps its own running average, the main and ghost spectra are the same with
// the hold on and off, frame after frame.
TEST (SpectrumAnalyzerPeakHold, TheHoldLeavesTheTonalTransientStreamsAsTheyAre)
{
    HoldingAnalyzer holding (96000.0, 11, 8, ChannelMode::tonalTransient, true);
    HoldingAnalyzer plain (96000.0, 11, 8, ChannelMode::tonalTransient, false);

    for (auto* a : { &holding.analyzer, &plain.analyzer })
        a->setCurveDecay (0.9f);

    juce::Random mainNoise (5), sideNoise (17);

    for (int tick = 0; tick < 40; ++tick)
    {
        juce::AudioBuffer<float> block (2, 1536), sideBlock (2, 1536);

        for (int ch = 0; ch < 2; ++ch)
        {
            for (int i = 0; i < 1536; ++i)
            {
                // Noise with a click now and then, so that both TRN parts move.
                const auto click = (i % 700 == 0) ? 0.9f : 0.0f;
                block.setSample (ch, i, 0.2f * (mainNoise.nextFloat() * 2.0f - 1.0f) + click);
                sideBlock.setSample (ch, i, 0.4f * (sideNoise.nextFloat() * 2.0f - 1.0f));
            }
        }

        for (auto* a : { &holding.analyzer, &plain.analyzer })
        {
            a->pushSamples (block);
            a->pushGhostSamples (sideBlock);
            a->timerCallback();
        }

        ASSERT_EQ (holding.analyzer.getPrimaryDb(), plain.analyzer.getPrimaryDb()) << "tick " << tick;
        ASSERT_EQ (holding.analyzer.getSecondaryDb(), plain.analyzer.getSecondaryDb()) << "tick " << tick;
        ASSERT_EQ (holding.analyzer.getGhost().getPrimaryDb(), plain.analyzer.getGhost().getPrimaryDb()) << "tick " << tick;
        ASSERT_EQ (holding.analyzer.getGhost().getSecondaryDb(), plain.analyzer.getGhost().getSecondaryDb()) << "tick " << tick;
    }

    // And the hold really held something of both streams.
    EXPECT_GT (peakOf (holding.analyzer.getPeakHold().getPrimaryHold()), floorDb + 100.0f);
    EXPECT_GT (peakOf (holding.analyzer.getPeakHold().getGhostSecondaryHold()), floorDb + 100.0f);
}

// The held curves are rebuilt as before: only on every third tick, and only after something rose
// since the last rebuild.
TEST (SpectrumAnalyzerPeakHold, HeldCurvesAreRebuiltOnEveryThirdTickAfterARise)
{
    HoldingAnalyzer holding (48000.0, 11, 4);
    const auto fftSize = 2048;
    const auto perTick = 2048;   // four frames per tick

    // A burst centred in the first frame of the fifth tick, silence everywhere else: the frames
    // that see it end in the fourth and the fifth tick.
    const StereoSignal signal (12 * perTick, 4 * perTick + 512 - fftSize / 2, 48, 0.05, 0.5f, 0.4f);

    std::vector<bool> rebuilt;

    for (int tick = 0; tick < 12; ++tick)
    {
        const auto before = holding.analyzer.getPeakHold().getPrimaryPath();
        holding.analyzer.pushSamples (signal.block (tick * perTick, perTick));
        holding.analyzer.timerCallback();
        rebuilt.push_back (holding.analyzer.getPeakHold().getPrimaryPath() != before);
    }

    // Silence raises nothing, so the third tick rebuilds nothing; the rises of the fourth and
    // fifth ticks show at the sixth, and nothing rose after it.
    const std::vector<bool> expected { false, false, false, false, false, true,
                                       false, false, false, false, false, false };
    EXPECT_EQ (rebuilt, expected);
}
