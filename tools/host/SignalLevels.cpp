/*
 * Accumulates each channel's peak, sum of squares and sample counts across calls to add, then
 * derives the text in describe. The RMS is computed only at the end from the running sum, so how
 * the signal was split into blocks does not change it. Non-finite samples are counted per channel
 * and totalled by getNumNonFinite.
 */
#include "SignalLevels.h"

#include <cmath>

namespace
{
    // Silence reads 0 (not "-0.000000", as a negative zero would print).
    juce::String level (double value)
    {
        return value == 0.0 ? juce::String ("0") : juce::String (value, 6);
    }
}

SignalLevels::SignalLevels (int numChannels)
    : channels (static_cast<size_t> (juce::jmax (0, numChannels)))
{
}

void SignalLevels::add (const juce::AudioBuffer<float>& buffer, int numFrames)
{
    // Only channels that exist both here and in the buffer are measured; the others are left
    // unchanged.
    for (size_t ch = 0; ch < channels.size() && static_cast<int> (ch) < buffer.getNumChannels(); ++ch)
    {
        auto& channel = channels[ch];
        const auto* samples = buffer.getReadPointer (static_cast<int> (ch));

        for (int i = 0; i < numFrames; ++i)
        {
            const auto sample = samples[i];

            if (! std::isfinite (sample))
            {
                ++channel.numNonFinite;
                continue;
            }

            channel.peak = juce::jmax (channel.peak, std::abs (sample));
            // In double: the square of a float above about 1.8e19 is beyond a float's range.
            channel.sumOfSquares += static_cast<double> (sample) * sample;
            ++channel.numFinite;
        }
    }
}

juce::String SignalLevels::describe() const
{
    juce::String text;

    for (size_t ch = 0; ch < channels.size(); ++ch)
    {
        const auto& channel = channels[ch];
        // For a 0.5 amplitude sine, sqrt(0.125) gives about 0.353553. A channel with no finite
        // samples reads 0.
        const auto rms = channel.numFinite > 0 ? std::sqrt (channel.sumOfSquares / static_cast<double> (channel.numFinite)) : 0.0;
        text << "  ch " << static_cast<int> (ch) << ": peak " << level (channel.peak) << ", rms "
             << level (static_cast<float> (rms));

        if (channel.numNonFinite > 0)
            text << "; " << channel.numNonFinite << (channel.numNonFinite == 1 ? " sample is" : " samples are")
                 << " NaN or infinite (left out of the peak and rms)";

        text << "\n";
    }

    return text;
}

juce::int64 SignalLevels::getNumNonFinite() const noexcept
{
    juce::int64 count = 0;

    for (const auto& channel : channels)
        count += channel.numNonFinite;

    return count;
}
