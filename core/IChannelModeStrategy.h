#pragma once

#include <juce_dsp/juce_dsp.h>

/** One way of splitting the stereo signal into a primary and a secondary part and keeping
    or muting each. Strategies hold no data: everything that must outlive a change of mode
    (switches, smoothed weights, envelope followers) is owned by the engine and passed in.
*/
struct IChannelModeStrategy
{
    virtual ~IChannelModeStrategy() = default;

    virtual void prepare (const juce::dsp::ProcessSpec& spec) = 0;

    virtual void process (const juce::dsp::ProcessContextReplacing<float>& context,
                          const bool& primaryEnabled,
                          const bool& secondaryEnabled,
                          juce::SmoothedValue<float>& primaryWeight,
                          juce::SmoothedValue<float>& secondaryWeight,
                          float fastCoefficient,
                          float slowCoefficient,
                          float& fastEnvelope,
                          float& slowEnvelope) = 0;

    virtual void reset() = 0;
};
