#include "views/StereoSampleFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

TEST (StereoSampleFifoConcurrency, ProducerPushesWhileTheConsumerPopsDiscardsAndResets)
{
    // The producer pushes host-sized blocks of a running count (negated on the right), as the
    // audio thread does; the consumer pops, discards and resets to random capacities at the
    // same time. Every sample that reaches the history must be a pushed one, in order, with its
    // two channels together; the sanitizers watch the memory accesses.
    constexpr int storage = 32768;
    constexpr int totalSamples = 1 << 22;   // counts stay exact in float

    StereoSampleFifo fifo (storage, 0);
    fifo.resizeHistory (2 * storage);   // more than any pop can move
    std::atomic<bool> producerDone { false };

    std::thread producer ([&]
    {
        constexpr int blockSizes[] = { 32, 64, 128, 256, 441, 512, 1024, 2048 };
        std::vector<float> left (2048), right (2048);
        int next = 0;

        for (int block = 0; next < totalSamples; ++block)
        {
            const auto n = std::min (blockSizes[block % 8], totalSamples - next);

            for (int i = 0; i < n; ++i)
            {
                left[(size_t) i] = (float) (next + i);
                right[(size_t) i] = -(float) (next + i);
            }

            fifo.push (left.data(), right.data(), n);
            next += n;

            // Paced a little like an audio callback, so that the two sides overlap throughout.
            std::this_thread::sleep_for (std::chrono::microseconds (50));
        }

        producerDone = true;
    });

    juce::Random random (20240601);
    auto lastSeen = -1.0f;
    int samplesReceived = 0, nonEmptyPops = 0, resets = 0, discards = 0;
    bool inOrder = true;

    while (inOrder && (! producerDone.load() || fifo.getNumQueued() > 0))
    {
        const auto action = random.nextInt (12);

        if (action == 0)
        {
            fifo.discardAll();
            ++discards;
            continue;
        }

        if (action == 1)
        {
            fifo.reset (random.nextInt ({ 2, storage + 1 }));
            ++resets;
            continue;
        }

        if (action == 2)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));   // let the queue fill up

        const auto n = fifo.popIntoHistory();
        const auto size = fifo.getHistorySize();
        const auto& historyL = fifo.getHistoryL();
        const auto& historyR = fifo.getHistoryR();

        for (int k = 0; k < n; ++k)
        {
            const auto slot = (size_t) ((fifo.getHistoryWritePos() - n + k + size) % size);
            const auto value = historyL[slot];

            if (! (value > lastSeen && value < (float) totalSamples && value == std::floor (value) && historyR[slot] == -value))
            {
                ADD_FAILURE() << "sample " << value << " (right " << historyR[slot] << ") after " << lastSeen
                              << ", at " << k << " of a pop of " << n;
                inOrder = false;
                break;
            }

            lastSeen = value;
        }

        samplesReceived += n;
        nonEmptyPops += n > 0 ? 1 : 0;
    }

    producer.join();

    EXPECT_TRUE (inOrder);
    EXPECT_GT (nonEmptyPops, 0);
    EXPECT_GT (samplesReceived, 0);
    EXPECT_GT (resets, 0);
    EXPECT_GT (discards, 0);
}
