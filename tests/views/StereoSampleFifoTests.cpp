#include "views/StereoSampleFifo.h"

#include <gtest/gtest.h>

#include <numeric>

namespace
{
    // A ramp start, start + 1, ... on the left and its negation on the right, so that every
    // sample says where it came from and which channel it landed in.
    struct Ramp
    {
        Ramp (int start, int length) : left ((size_t) length), right ((size_t) length)
        {
            std::iota (left.begin(), left.end(), (float) start);

            for (size_t i = 0; i < left.size(); ++i)
                right[i] = -left[i];
        }

        void pushInto (StereoSampleFifo& fifo) const  { fifo.push (left.data(), right.data(), (int) left.size()); }

        std::vector<float> left, right;
    };

    float historyAt (const StereoSampleFifo& fifo, const std::vector<float>& channel, int slot)
    {
        const auto size = fifo.getHistorySize();
        return channel[(size_t) (((slot % size) + size) % size)];
    }

    // The n samples the last pop moved, oldest first, as the history invariant places them.
    std::vector<float> newestLeft (const StereoSampleFifo& fifo, int n)
    {
        std::vector<float> out;

        for (int k = 0; k < n; ++k)
            out.push_back (historyAt (fifo, fifo.getHistoryL(), fifo.getHistoryWritePos() - n + k));

        return out;
    }

    std::vector<float> rampValues (int start, int length)
    {
        return Ramp (start, length).left;
    }

    void expectRightMirrorsLeft (const StereoSampleFifo& fifo)
    {
        for (int i = 0; i < fifo.getHistorySize(); ++i)
            ASSERT_EQ (fifo.getHistoryR()[(size_t) i], -fifo.getHistoryL()[(size_t) i]) << "slot " << i;
    }
}

TEST (StereoSampleFifo, BufferFormsQueueChannelsZeroAndOneOrZeroTwice)
{
    struct Case { const char* name; int channels; int samples; int expectedQueued; bool rightIsLeft; };

    const Case cases[] = {
        { "no samples",     2, 0, 0, false },
        { "no channels",    0, 8, 0, false },
        { "mono",           1, 5, 5, true },
        { "stereo",         2, 5, 5, false },
        { "three channels", 3, 5, 5, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::AudioBuffer<float> buffer (c.channels, c.samples);

        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.samples; ++i)
                buffer.setSample (ch, i, (float) (100 * (ch + 1) + i));

        StereoSampleFifo fifo (16, 16);
        fifo.push (buffer);
        ASSERT_EQ (fifo.popIntoHistory(), c.expectedQueued);

        for (int i = 0; i < c.expectedQueued; ++i)
        {
            EXPECT_EQ (fifo.getHistoryL()[(size_t) i], (float) (100 + i));
            EXPECT_EQ (fifo.getHistoryR()[(size_t) i], (float) ((c.rightIsLeft ? 100 : 200) + i));
        }
    }
}

TEST (StereoSampleFifo, PointerFormIgnoresNullPointersAndEmptyBlocks)
{
    StereoSampleFifo fifo (8, 8);
    const float samples[] = { 1.0f, 2.0f };

    fifo.push (nullptr, samples, 2);
    fifo.push (samples, nullptr, 2);
    fifo.push (samples, samples, 0);
    fifo.push (samples, samples, -3);

    EXPECT_EQ (fifo.getNumQueued(), 0);
    EXPECT_EQ (fifo.popIntoHistory(), 0);
}

TEST (StereoSampleFifo, HoldsCapacityMinusOneAndDropsTheEndOfABlock)
{
    StereoSampleFifo fifo (8, 16);

    Ramp (0, 10).pushInto (fifo);
    EXPECT_EQ (fifo.getNumQueued(), 7);

    Ramp (50, 3).pushInto (fifo);   // full: dropped whole
    EXPECT_EQ (fifo.getNumQueued(), 7);

    ASSERT_EQ (fifo.popIntoHistory(), 7);
    EXPECT_EQ (newestLeft (fifo, 7), rampValues (0, 7));
    expectRightMirrorsLeft (fifo);
}

TEST (StereoSampleFifo, KeepsOrderWhenPushAndPopWrapAroundTheStorage)
{
    StereoSampleFifo fifo (8, 32);
    int next = 0;

    // Block sizes that move the indices across the end of the storage in every phase.
    for (const auto blockSize : { 5, 6, 7, 3, 7, 1, 6, 4, 7, 2 })
    {
        SCOPED_TRACE (blockSize);
        Ramp (next, blockSize).pushInto (fifo);
        ASSERT_EQ (fifo.popIntoHistory(), blockSize);
        EXPECT_EQ (newestLeft (fifo, blockSize), rampValues (next, blockSize));
        next += blockSize;
    }

    // Everything popped so far lies in the history in time order, ending before the write slot.
    EXPECT_EQ (newestLeft (fifo, 32), rampValues (next - 32, 32));
    expectRightMirrorsLeft (fifo);
}

TEST (StereoSampleFifo, HistoryKeepsTheNewestSamplesOldestAtTheWritePosition)
{
    StereoSampleFifo fifo (4096, 1024);

    Ramp (0, 3000).pushInto (fifo);
    ASSERT_EQ (fifo.popIntoHistory(), 3000);

    EXPECT_EQ (fifo.getHistoryWritePos(), 3000 % 1024);
    EXPECT_EQ (fifo.getHistoryL()[(size_t) fifo.getHistoryWritePos()], 3000.0f - 1024.0f);
    EXPECT_EQ (newestLeft (fifo, 1024), rampValues (3000 - 1024, 1024));
    expectRightMirrorsLeft (fifo);

    // A pop with nothing queued changes nothing.
    EXPECT_EQ (fifo.popIntoHistory(), 0);
    EXPECT_EQ (fifo.getHistoryWritePos(), 3000 % 1024);
}

TEST (StereoSampleFifo, WithoutHistoryAPopDiscardsWhatIsQueued)
{
    StereoSampleFifo fifo (16, 0);

    Ramp (0, 10).pushInto (fifo);
    EXPECT_EQ (fifo.popIntoHistory(), 0);
    EXPECT_EQ (fifo.getNumQueued(), 0);

    // The queue is usable again afterwards.
    fifo.resizeHistory (4);
    Ramp (20, 3).pushInto (fifo);
    ASSERT_EQ (fifo.popIntoHistory(), 3);
    EXPECT_EQ (newestLeft (fifo, 3), rampValues (20, 3));
}

TEST (StereoSampleFifo, DiscardResetAndResizeEachKeepWhatTheOtherSideOwns)
{
    StereoSampleFifo fifo (16, 8);
    Ramp (0, 5).pushInto (fifo);
    ASSERT_EQ (fifo.popIntoHistory(), 5);

    // discardAll drops the queue only.
    Ramp (5, 4).pushInto (fifo);
    fifo.discardAll();
    EXPECT_EQ (fifo.getNumQueued(), 0);
    EXPECT_EQ (fifo.getHistoryWritePos(), 5);

    // reset empties the queue and limits it, keeping the history.
    Ramp (9, 4).pushInto (fifo);
    fifo.reset (4);
    EXPECT_EQ (fifo.getNumQueued(), 0);
    EXPECT_EQ (fifo.getCapacity(), 4);
    EXPECT_EQ (newestLeft (fifo, 5), rampValues (0, 5));

    Ramp (100, 10).pushInto (fifo);
    EXPECT_EQ (fifo.getNumQueued(), 3);

    // resizeHistory refills the history with zeros and keeps the queue.
    fifo.resizeHistory (6);
    EXPECT_EQ (fifo.getHistoryWritePos(), 0);
    EXPECT_EQ (fifo.getHistoryL(), std::vector<float> (6, 0.0f));
    EXPECT_EQ (fifo.getNumQueued(), 3);
    ASSERT_EQ (fifo.popIntoHistory(), 3);
    EXPECT_EQ (newestLeft (fifo, 3), rampValues (100, 3));
}

TEST (StereoSampleFifo, ResetBoundsTheCapacityToTheStorage)
{
    struct Case { int requested; int expected; };

    for (const auto c : { Case { 32, 16 }, Case { 16, 16 }, Case { 9, 9 }, Case { 1, 1 }, Case { 0, 1 }, Case { -5, 1 } })
    {
        SCOPED_TRACE (c.requested);
        StereoSampleFifo fifo (16, 64);
        fifo.reset (c.requested);
        EXPECT_EQ (fifo.getCapacity(), c.expected);

        Ramp (0, 40).pushInto (fifo);
        EXPECT_EQ (fifo.getNumQueued(), c.expected - 1);
    }
}

TEST (StereoSampleFifo, HistorySizedForFramesKeepsTheFrameBehindEveryPoppedSample)
{
    // Whatever a pop moves (up to the full storage), the frameLength samples that end at each
    // moved sample are still in the history, in order: a frame can be read for every one.
    constexpr int storage = 64, frameLength = 16;
    StereoSampleFifo fifo (storage, 0);
    fifo.resizeHistory (fifo.getHistorySizeForFrames (frameLength));
    const auto historySize = fifo.getHistorySize();

    int next = 0;

    for (const auto tickSize : { 1, 63, 17, 63, 40, 63, 5 })
    {
        SCOPED_TRACE (tickSize);
        Ramp (next, tickSize).pushInto (fifo);
        const auto n = fifo.popIntoHistory();
        ASSERT_EQ (n, tickSize);
        next += n;

        for (int k = 0; k < n; ++k)
        {
            const auto sampleTime = next - n + k;
            const auto endSlot = fifo.getHistoryWritePos() - n + k + 1;   // one past that sample

            for (int i = 0; i < frameLength && sampleTime - i >= 0; ++i)
                ASSERT_EQ (historyAt (fifo, fifo.getHistoryL(), endSlot - 1 - i), (float) (sampleTime - i))
                    << "frame ending at " << sampleTime << ", history " << historySize;
        }
    }
}
