/*
 * Tests that the ghost spectrum keeps a history of pushed stereo samples, cuts one analysis frame
 * per hop out of it, and draws the curves it stores. The helpers push numbered ramps, with n on
 * the left and -n on the right, so each recorded frame can be compared sample by sample with the
 * frame it ought to be. FrameRecorder takes the analyser's place in process: it copies each frame
 * out of the circular history and writes its own frame count into the first primary bin. Each test
 * calls reset (and resetFifo where needed) before pushing and processing, because a ghost that was
 * never reset makes no frame.
 */
#include "ImageProbes.h"

#include "views/GhostSpectrum.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

using namespace ImageProbes;

namespace
{
    // Strongest alpha anywhere in the image, taken from the per-column maxima; an image with no
    // columns gives 0 rather than dereferencing the end of an empty vector.
    float maxInk (const juce::Image& image)
    {
        const auto ink = columnInk (image);
        return ink.empty() ? 0.0f : *std::max_element (ink.begin(), ink.end());
    }

    /** Pushes count samples numbered from first (left = n, right = -n) in one block. */
    void pushRamp (GhostSpectrum& ghost, int first, int count)
    {
        // Two channels of count samples each: sample i holds first + i on the left and its
        // negative on the right. A ramp that starts at 1 therefore holds its own sample numbers,
        // and any swapped or mixed channel shows at once.
        juce::AudioBuffer<float> block (2, count);

        for (int i = 0; i < count; ++i)
        {
            block.setSample (0, i, (float) (first + i));
            block.setSample (1, i, (float) -(first + i));
        }

        ghost.pushSamples (block);
    }

    /** What the analyser would analyse: the frame of fftSize samples ending before endIndex. */
    struct RecordedFrame
    {
        std::vector<float> left, right;
    };

    // Callable handed to process in place of the analyser; it is passed through std::ref so that
    // the frames it records land in this object and not in a copy.
    struct FrameRecorder
    {
        int fftSize;
        std::vector<RecordedFrame> frames;

        void operator() (const std::vector<float>& historyL, const std::vector<float>& historyR, int endIndex,
                         std::vector<float>& primaryDb, std::vector<float>&)
        {
            const auto size = (int) historyL.size();
            RecordedFrame frame;

            // k runs from fftSize down to 1, so slots endIndex - fftSize .. endIndex - 1 are read
            // oldest first. The double modulo keeps negative differences inside 0..size-1:
            // endIndex 3, k 5, size 8 gives ((-2 % 8) + 8) % 8 = 6.
            for (int k = fftSize; k >= 1; --k)
            {
                const auto slot = (size_t) (((endIndex - k) % size + size) % size);
                frame.left.push_back (historyL[slot]);
                frame.right.push_back (historyR[slot]);
            }

            // Tags the primary output with this frame's index, so the test can later check that
            // the ghost's own array kept the last frame's result.
            primaryDb[0] = (float) frames.size();
            frames.push_back (std::move (frame));
        }
    };

    /** The frame that should end with sample number last (numbered from 1; zeros before 1). */
    std::vector<float> expectedFrame (int fftSize, int last)
    {
        std::vector<float> frame;

        // Covers sample numbers last - fftSize + 1 through last; numbers below 1 come before the
        // first push and read as 0, so fftSize 4 and last 2 give 0, 0, 1, 2.
        for (int n = last - fftSize + 1; n <= last; ++n)
            frame.push_back (n >= 1 ? (float) n : 0.0f);

        return frame;
    }
}

TEST (GhostSpectrum, StartsWithAOneSampleHistoryAndResetSizesForPureFrames)
{
    GhostSpectrum ghost;
    EXPECT_EQ (ghost.getFifo().getHistorySize(), 1);
    EXPECT_EQ (ghost.getFifo().getCapacity(), 32768);
    EXPECT_TRUE (ghost.getPrimaryDb().empty());

    // 4097 bins is fftSize / 2 + 1 for an 8192-sample frame, each filled with the floor level
    // passed to reset, and the hop counter restarts at 0.
    ghost.reset (8192, -70.0f);
    EXPECT_EQ (ghost.getFifo().getHistorySize(), ghost.getFifo().getHistorySizeForFrames (8192));
    EXPECT_EQ (ghost.getPrimaryDb(), std::vector<float> (4097, -70.0f));
    EXPECT_EQ (ghost.getSecondaryDb(), std::vector<float> (4097, -70.0f));
    EXPECT_EQ (ghost.getHopCounter(), 0);
}

TEST (GhostSpectrum, EachFrameIsExactlyTheSamplesEndingAtItsHop)
{
    // Pops of one block, of several blocks and of more than a whole FFT; every hop's frame must
    // hold exactly the fftSize samples that end at that hop's sample, none newer.
    struct Case { const char* name; int fftSize, hopSize, capacity; std::vector<int> blocksPerPop; int blockSize; };
    // Frames must end at hopSize, 2 × hopSize and so on up to the total pushed. In the first case
    // 8 × 300 = 2400 samples at hop 512 give frames ending at 512, 1024, 1536 and 2048, leaving
    // 352 samples in the hop counter.
    const Case cases[] {
        { "one block per pop",   2048, 512, 4096,  { 1, 1, 1, 1, 1, 1, 1, 1 }, 300 },
        { "three blocks",        2048, 256, 4096,  { 3, 3, 3, 3 },             500 },
        { "more than an FFT",    2048, 1024, 8192, { 1, 1 },                   6000 },
        { "overlap 8, big FFT",  16384, 2048, 32768, { 1, 1, 1 },              30000 },
    };

    for (const auto& c : cases)
    {
        GhostSpectrum ghost;
        ghost.reset (c.fftSize, -90.0f);
        ghost.resetFifo (c.capacity);

        FrameRecorder recorder { c.fftSize, {} };
        int pushed = 0;
        std::vector<int> expectedEnds;

        for (auto blocks : c.blocksPerPop)
        {
            for (int b = 0; b < blocks; ++b)
            {
                pushRamp (ghost, pushed + 1, c.blockSize);
                pushed += c.blockSize;
            }

            const auto framesBefore = recorder.frames.size();
            // process reports whether this call made at least one frame, and that report is
            // checked against how much the recorder grew during the same call.
            const auto made = ghost.process (c.fftSize, c.hopSize, std::ref (recorder));
            EXPECT_EQ (made, recorder.frames.size() > framesBefore) << c.name;
        }

        // In the "more than an FFT" case, 12000 samples at hop 1024 give 11 frames ending at 1024
        // through 11264, with 736 samples left over.
        for (int n = c.hopSize; n <= pushed; n += c.hopSize)
            expectedEnds.push_back (n);

        ASSERT_EQ (recorder.frames.size(), expectedEnds.size()) << c.name;

        for (size_t i = 0; i < expectedEnds.size(); ++i)
        {
            const auto expected = expectedFrame (c.fftSize, expectedEnds[i]);
            ASSERT_EQ (recorder.frames[i].left, expected) << c.name << ", frame " << i;

            auto negated = expected;
            for (auto& v : negated)
                v = -v;
            ASSERT_EQ (recorder.frames[i].right, negated) << c.name << ", frame " << i;
        }

        // Samples since the last hop stay counted and carry over to the next process call.
        EXPECT_EQ (ghost.getHopCounter(), pushed % c.hopSize) << c.name;
        // The recorder wrote each frame's index into primaryDb[0], so the last index shows that
        // the ghost's own array holds the last frame's output.
        EXPECT_EQ (ghost.getPrimaryDb()[0], (float) (recorder.frames.size() - 1)) << c.name << ": the ghost's own arrays";
    }
}

TEST (GhostSpectrum, NothingQueuedOrDiscardedMakesNoFrame)
{
    GhostSpectrum ghost;
    ghost.reset (2048, -90.0f);
    ghost.resetFifo (4096);

    FrameRecorder recorder { 2048, {} };
    EXPECT_FALSE (ghost.process (2048, 512, std::ref (recorder)));

    pushRamp (ghost, 1, 3000);
    // Drops the 3000 queued samples, so the next process call finds nothing to take and makes no
    // frame.
    ghost.discardPending();
    EXPECT_EQ (ghost.getFifo().getNumQueued(), 0);
    EXPECT_FALSE (ghost.process (2048, 512, std::ref (recorder)));
    EXPECT_TRUE (recorder.frames.empty());

    // Before the first reset the history cannot hold a frame: samples are taken, no frame made.
    GhostSpectrum fresh;
    pushRamp (fresh, 1, 100);
    EXPECT_FALSE (fresh.process (2048, 1, std::ref (recorder)));
    EXPECT_TRUE (recorder.frames.empty());
}

TEST (GhostSpectrum, MonoBlockIsAnalysedAsIdenticalLeftAndRight)
{
    GhostSpectrum ghost;
    ghost.reset (2048, -90.0f);

    // One channel numbered 1..2048; with hop 2048, process makes exactly one frame, ending at the
    // last sample.
    juce::AudioBuffer<float> mono (1, 2048);
    for (int i = 0; i < 2048; ++i)
        mono.setSample (0, i, (float) (i + 1));

    ghost.pushSamples (mono);

    FrameRecorder recorder { 2048, {} };
    ASSERT_TRUE (ghost.process (2048, 2048, std::ref (recorder)));
    ASSERT_EQ (recorder.frames.size(), 1u);
    EXPECT_EQ (recorder.frames[0].left, recorder.frames[0].right);
    EXPECT_EQ (recorder.frames[0].left, expectedFrame (2048, 2048));
}

TEST (GhostSpectrum, DrawsSecondaryThenPrimaryAndNothingWithoutAPrimaryCurve)
{
    // Closed shapes: a band over the lower half of a 100 x 60 plot.
    const CurvePathBuilder lowerHalf = [] (juce::Path& path, const std::vector<float>& db, float width, float height, bool closed)
    {
        EXPECT_TRUE (closed);
        path.clear();
        // After reset to -1 every bin is -1, so the band starts half way down the plot: top 30 of
        // 60, a rectangle from y 30 to y 60.
        const auto top = db.empty() ? 0.0f : height * (db[0] == -1.0f ? 0.5f : 0.75f);
        path.addRectangle (0.0f, top, width, height - top);
    };

    GhostSpectrum ghost;
    ghost.reset (2048, -1.0f);
    ghost.rebuildPaths (100.0f, 60.0f, lowerHalf);
    ASSERT_FALSE (ghost.getPrimaryPath().isEmpty());

    const juce::Colour red { 0xFFFF0000 }, blue { 0xFF0000FF };

    juce::Image canvas (juce::Image::ARGB, 160, 100, true);
    {
        juce::Graphics g (canvas);
        // With the plot at (30, 20) the band covers x 30..130 and y 50..80 of the canvas, which
        // places the probes below inside the fill, on its top edge, above it and to its left.
        ghost.draw (g, 30.0f, 20.0f, true, false, red, blue);
    }

    // Inside: the fill (alpha 0x14); on the top edge the 1 px line (0x59, here half on each of
    // two rows) adds to it.
    const auto inside = canvas.getPixelAt (80, 65);
    EXPECT_EQ ((int) inside.getAlpha(), 0x14);
    EXPECT_TRUE (coloursNear (inside.withAlpha ((juce::uint8) 255), red, 2));
    // The fill's 0x14, plus half the line's 0x59 composited over what remains, is 0x14 + 44 × 235
    // / 255 in integer steps, which is 60; a tolerance of 6 is allowed.
    EXPECT_NEAR ((int) canvas.getPixelAt (80, 50).getAlpha(), 0x14 + 0x59 / 2 * (255 - 0x14) / 255, 6);
    EXPECT_EQ (canvas.getPixelAt (80, 40).getAlpha(), 0) << "above the curve";
    EXPECT_EQ (canvas.getPixelAt (20, 65).getAlpha(), 0) << "left of the plot";

    GhostSpectrum noPrimary;
    noPrimary.reset (2048, -1.0f);
    noPrimary.rebuildPaths (100.0f, 60.0f, lowerHalf);
    // clearPaths empties both paths, so the draw below must leave every pixel of the image
    // transparent.
    noPrimary.clearPaths();
    EXPECT_TRUE (noPrimary.getSecondaryPath().isEmpty());

    juce::Image empty (juce::Image::ARGB, 160, 100, true);
    {
        juce::Graphics g (empty);
        noPrimary.draw (g, 30.0f, 20.0f, true, true, red, blue);
    }
    EXPECT_EQ (maxInk (empty), 0.0f);
}
