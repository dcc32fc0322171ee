/*
 * Shared test constants, 48 kHz and 512-sample blocks, with small buffer helpers: a ProcessSpec
 * built from those defaults, buffers filled with per-channel constants or a sine, a peak reading
 * and an exact comparison. fillSine takes a running start sample, so successive blocks continue
 * one waveform.
 */
#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace testing_helpers
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    inline juce::dsp::ProcessSpec makeSpec (int numChannels = 2, int maxBlock = blockSize, double rate = sampleRate)
    {
        /* The brace order follows ProcessSpec's fields: rate, largest block, then channel count. */
        return { rate, static_cast<juce::uint32> (maxBlock), static_cast<juce::uint32> (numChannels) };
    }

    /** A buffer whose every channel holds one constant value. */
    inline juce::AudioBuffer<float> makeConstantBuffer (const std::vector<float>& channelValues, int numSamples = blockSize)
    {
        /* There is one channel per value, so an empty vector gives a buffer with no channels. */
        juce::AudioBuffer<float> buffer (static_cast<int> (channelValues.size()), numSamples);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), channelValues[(size_t) ch], numSamples);

        return buffer;
    }

    /** A sine of the given amplitude on every channel (the phase of a running sample counter). */
    inline void fillSine (juce::AudioBuffer<float>& buffer, double frequency, float amplitude, double rate, long startSample = 0)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            /* The phase comes from the absolute sample index. A block filled with startSample 512
               continues exactly where one filled from 0 ended. */
            const auto phase = juce::MathConstants<double>::twoPi * frequency * double (startSample + i) / rate;
            const auto value = amplitude * static_cast<float> (std::sin (phase));

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, value);
        }
    }

    inline float peakOf (const juce::AudioBuffer<float>& buffer, int channel, int start = 0, int length = -1)
    {
        /* A negative length means up to the end: a start of 100 in 512 samples reads 412. */
        if (length < 0)
            length = buffer.getNumSamples() - start;

        return buffer.getMagnitude (channel, start, length);
    }

    inline bool buffersIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
            return false;

        for (int ch = 0; ch < a.getNumChannels(); ++ch)
            if (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;

        return true;
    }
}
