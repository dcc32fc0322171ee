#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Receives the side-chain (ghost) signal, once per non-empty block while a side chain is
    connected. Same rules as IAudioDataSink: copy and return, under the registry's lock. */
struct IGhostDataSink
{
    virtual ~IGhostDataSink() = default;

    virtual void pushGhostSamples (const juce::AudioBuffer<float>& buffer) = 0;
};
