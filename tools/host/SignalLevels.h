#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The peak and RMS level of every channel of a signal that passes block by block, and the
    samples that are not finite numbers (NaN or infinite): those would make the levels NaN or
    hide behind a peak, so they are counted apart and left out of the levels. */
class SignalLevels
{
public:
    explicit SignalLevels (int numChannels);

    void add (const juce::AudioBuffer<float>& buffer, int numFrames);

    /** One line per channel ("  ch 0: peak 0.500000, rms 0.353553"), linear, 1.0 = full scale. */
    juce::String describe() const;

    juce::int64 getNumNonFinite() const noexcept;

private:
    struct Channel
    {
        float peak = 0.0f;
        double sumOfSquares = 0.0;
        juce::int64 numFinite = 0, numNonFinite = 0;
    };

    std::vector<Channel> channels;
};
