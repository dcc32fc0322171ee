#pragma once

#include "IDSPProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** Hands every change of the six parameters to the DSP engine, on the thread that makes it. */
class ParameterListener final : public juce::AudioProcessorValueTreeState::Listener
{
public:
    ParameterListener (juce::AudioProcessorValueTreeState& parameters, IDSPProcessor& engine);
    ~ParameterListener() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** Hands the current value of every parameter the tree holds to the engine. */
    void syncAllParameters();

private:
    juce::AudioProcessorValueTreeState& parameters;
    IDSPProcessor& engine;

    JUCE_DECLARE_NON_COPYABLE (ParameterListener)
};
