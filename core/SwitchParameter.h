#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** An on/off parameter that holds exactly 0 or 1.

    It presents itself to hosts, the parameter tree and button attachments as
    juce::AudioParameterBool does (boolean, two steps, "On"/"Off" texts, the same text parsing),
    but it rounds whatever normalised value is written to it (at 0.5, as the texts do), as JUCE's
    choice and int parameters snap to their steps. juce::AudioParameterBool keeps a host's 0.7
    as 0.7: the parameter tree then skips restoring a saved 1 (its plain value did not change)
    and the host reads back 0.7 instead of the saved value.

    A host's edit controller keeps the value the host wrote; when a write on the message thread
    is rounded, the rounded value is announced to the listeners (the plug-in client among them,
    which tells the host) from the message loop, so that the host does not keep showing 0.7.
    Writes on other threads (automation on the audio thread) are rounded without that message,
    which would lock and allocate there. */
class SwitchParameter final : public juce::RangedAudioParameter,
                              private juce::AsyncUpdater
{
public:
    SwitchParameter (const juce::ParameterID& parameterID, const juce::String& parameterName, bool defaultValue);

    bool get() const noexcept     { return value.load() >= 0.5f; }

    const juce::NormalisableRange<float>& getNormalisableRange() const override    { return range; }

    float getValue() const override;
    void setValue (float newValue) override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isBoolean() const override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    float getValueForText (const juce::String& text) const override;

private:
    void handleAsyncUpdate() override;

    const juce::NormalisableRange<float> range { 0.0f, 1.0f, 1.0f };
    std::atomic<float> value;
    const float defaultValue;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SwitchParameter)
};
