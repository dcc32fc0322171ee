#pragma once

#include "core/IAudioDataSink.h"
#include "core/IGhostDataSink.h"

#include <atomic>
#include <vector>

/** A sink that keeps the first sample of each channel of the last block and counts its calls.
    Everything it touches on the audio thread is preallocated or atomic. */
struct RecordingSink : public IAudioDataSink, public IGhostDataSink
{
    void pushSamples (const juce::AudioBuffer<float>& buffer) override
    {
        lastNumChannels = buffer.getNumChannels();

        for (int ch = 0; ch < juce::jmin (buffer.getNumChannels(), 4); ++ch)
            firstSamples[(size_t) ch] = buffer.getSample (ch, 0);

        blocks.fetch_add (1);
    }

    void pushGhostSamples (const juce::AudioBuffer<float>& buffer) override
    {
        for (int ch = 0; ch < juce::jmin (buffer.getNumChannels(), 4); ++ch)
            ghostFirstSamples[(size_t) ch] = buffer.getSample (ch, 0);

        ghostBlocks.fetch_add (1);
    }

    void setSampleRate (double rate) override               { sampleRate.store (rate); }

    void setTransport (double ppq, bool playing) override
    {
        lastPpq.store (ppq);
        lastPlaying.store (playing);
        transportCalls.fetch_add (1);
    }

    std::array<float, 4> firstSamples {};
    std::array<float, 4> ghostFirstSamples {};
    int lastNumChannels = 0;
    std::atomic<int> blocks { 0 }, ghostBlocks { 0 }, transportCalls { 0 };
    std::atomic<double> sampleRate { 0.0 }, lastPpq { -1.0 };
    std::atomic<bool> lastPlaying { false };
};
