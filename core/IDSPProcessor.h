#pragma once

#include "ChannelMode.h"
#include "IPeakLevelSource.h"

#include <juce_dsp/juce_dsp.h>

/** The audio path as the processor and its parameter listener drive it.

    prepare, process and reset come from the host's threads (never concurrently with each
    other); the setters may come from any thread and take effect from the next processed block.
*/
struct IDSPProcessor : public IPeakLevelSource
{
    virtual void prepare (const juce::dsp::ProcessSpec& spec) = 0;
    virtual void process (juce::AudioBuffer<float>& buffer) = 0;
    virtual void reset() = 0;

    virtual void setChannelMode (int mode) = 0;
    virtual void setGainDb (float gainDb) = 0;
    virtual void setDryWet (float wetProportion) = 0;
    virtual void setBypass (bool shouldBypass) = 0;
    virtual void setOutputPrimaryEnabled (bool enabled) = 0;
    virtual void setOutputSecondaryEnabled (bool enabled) = 0;
    virtual void setTransientLength (float milliseconds) = 0;
};
