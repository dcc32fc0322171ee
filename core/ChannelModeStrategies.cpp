/*
 * Splits the stereo pair into a primary and a secondary part, and silences or fades each part by
 * its enable flag, rewriting channels 0 and 1 in place. createChannelModeStrategy picks the
 * strategy for a mode. The engine calls process each block with its enable flags, plus smoothed
 * weights and envelope state that only the tonal/transient strategy reads and updates. Blocks with
 * fewer than two channels pass through untouched.
 */
#include "ChannelModeStrategies.h"
#include "ChannelMode.h"

#include <algorithm>
#include <cmath>

namespace
{
    struct StereoPair
    {
        float* left = nullptr;
        float* right = nullptr;
        size_t numSamples = 0;
    };

    // Channels 0 and 1 of the block; further channels (the side-chain pair) are left alone.
    bool getStereoPair (const juce::dsp::ProcessContextReplacing<float>& context, StereoPair& pair)
    {
        auto& block = context.getOutputBlock();

        if (block.getNumChannels() < 2)
            return false;

        pair = { block.getChannelPointer (0), block.getChannelPointer (1), block.getNumSamples() };
        return true;
    }
}

void MidSideStrategy::process (const juce::dsp::ProcessContextReplacing<float>& context,
                               const bool& primaryEnabled, const bool& secondaryEnabled,
                               juce::SmoothedValue<float>&, juce::SmoothedValue<float>&,
                               float, float, float&, float&)
{
    StereoPair pair;

    if (! getStereoPair (context, pair))
        return;

    // The 0.5 weights do the halving of the mid/side encode, and the sum and difference below
    // decode it. With both parts on, l = 1 and r = 0.5 give mid 0.75 and side 0.25, so the output
    // is 1 and 0.5, unchanged. With only mid on, both channels become (l + r) / 2.
    const auto midWeight  = primaryEnabled   ? 0.5f : 0.0f;
    const auto sideWeight = secondaryEnabled ? 0.5f : 0.0f;

    for (size_t i = 0; i < pair.numSamples; ++i)
    {
        const auto l = pair.left[i];
        const auto r = pair.right[i];
        const auto mid  = (l + r) * midWeight;
        const auto side = (l - r) * sideWeight;
        pair.left[i]  = mid + side;
        pair.right[i] = mid - side;
    }
}

void LRStereoStrategy::process (const juce::dsp::ProcessContextReplacing<float>& context,
                                const bool& primaryEnabled, const bool& secondaryEnabled,
                                juce::SmoothedValue<float>&, juce::SmoothedValue<float>&,
                                float, float, float&, float&)
{
    StereoPair pair;

    if (! getStereoPair (context, pair))
        return;

    // Zeroing a channel is the whole effect of switching off its part; an enabled channel is not
    // touched.
    if (! primaryEnabled)
        std::fill (pair.left, pair.left + pair.numSamples, 0.0f);

    if (! secondaryEnabled)
        std::fill (pair.right, pair.right + pair.numSamples, 0.0f);
}

void TonalTransientStrategy::process (const juce::dsp::ProcessContextReplacing<float>& context,
                                      const bool& primaryEnabled, const bool& secondaryEnabled,
                                      juce::SmoothedValue<float>& primaryWeight,
                                      juce::SmoothedValue<float>& secondaryWeight,
                                      float fastCoefficient, float slowCoefficient,
                                      float& fastEnvelope, float& slowEnvelope)
{
    StereoPair pair;

    if (! getStereoPair (context, pair))
        return;

    // The weights glide toward 0 or 1 sample by sample through getNextValue, so switching a part
    // fades it rather than clicking.
    primaryWeight.setTargetValue (primaryEnabled ? 1.0f : 0.0f);
    secondaryWeight.setTargetValue (secondaryEnabled ? 1.0f : 0.0f);

    // Working on local copies, then writing them back at the end, lets both envelope followers
    // carry on smoothly from one block to the next.
    auto fast = fastEnvelope;
    auto slow = slowEnvelope;

    for (size_t i = 0; i < pair.numSamples; ++i)
    {
        const auto l = pair.left[i];
        const auto r = pair.right[i];
        const auto c = std::abs (l + r) * 0.5f;

        fast += (c - fast) * fastCoefficient;
        slow += (c - slow) * slowCoefficient;

        // e is the fast envelope's lead over the slow one, relative to the fast one. For fast 0.8
        // and slow 0.2, e = 0.75. The value is clamped to 0 when fast is not above slow, and
        // forced to 0 (all tonal) near silence, which avoids dividing by almost nothing.
        const auto e = fast > 1.0e-9f ? std::clamp ((fast - slow) / fast, 0.0f, 1.0f) : 0.0f;
        const auto p = primaryWeight.getNextValue();
        const auto s = secondaryWeight.getNextValue();
        // With e = 0.75, primary on and secondary off, the gain m is 0.75. With both parts on, m =
        // 1 and the sample passes unchanged.
        const auto m = e * p + (1.0f - e) * s;

        // Both channels get the same gain, so the stereo image is kept.
        pair.left[i]  = l * m;
        pair.right[i] = r * m;
    }

    fastEnvelope = fast;
    slowEnvelope = slow;
}

std::unique_ptr<IChannelModeStrategy> createChannelModeStrategy (int channelMode)
{
    switch (channelMode)
    {
        case ChannelMode::leftRight:      return std::make_unique<LRStereoStrategy>();
        case ChannelMode::tonalTransient: return std::make_unique<TonalTransientStrategy>();
        // The default covers midSide as well as any value that is not a known mode.
        default:                          return std::make_unique<MidSideStrategy>();
    }
}
