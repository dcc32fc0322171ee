#pragma once

#include "IChannelModeStrategy.h"

#include <memory>

/** Base of the three strategies: none of them needs preparing or resetting. */
class StatelessChannelModeStrategy : public IChannelModeStrategy
{
public:
    void prepare (const juce::dsp::ProcessSpec&) override {}
    void reset() override {}
};

/** Mid = (L + R) / 2 is the primary part, side = (L - R) / 2 the secondary one. */
class MidSideStrategy final : public StatelessChannelModeStrategy
{
public:
    void process (const juce::dsp::ProcessContextReplacing<float>&, const bool&, const bool&,
                  juce::SmoothedValue<float>&, juce::SmoothedValue<float>&,
                  float, float, float&, float&) override;
};

/** The left channel is the primary part, the right channel the secondary one. */
class LRStereoStrategy final : public StatelessChannelModeStrategy
{
public:
    void process (const juce::dsp::ProcessContextReplacing<float>&, const bool&, const bool&,
                  juce::SmoothedValue<float>&, juce::SmoothedValue<float>&,
                  float, float, float&, float&) override;
};

/** Weights each sample by its transient share e (fast minus slow envelope of the mid signal,
    relative to the fast one): e goes to the primary part, 1 - e to the secondary (tonal) part.
    The part switches fade through the engine's smoothed weights. */
class TonalTransientStrategy final : public StatelessChannelModeStrategy
{
public:
    void process (const juce::dsp::ProcessContextReplacing<float>&, const bool&, const bool&,
                  juce::SmoothedValue<float>&, juce::SmoothedValue<float>&,
                  float, float, float&, float&) override;
};

/** The strategy for a channel mode: 1 left/right, 2 tonal/transient, anything else mid/side. */
std::unique_ptr<IChannelModeStrategy> createChannelModeStrategy (int channelMode);
