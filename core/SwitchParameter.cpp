/*
 * Stores an on/off parameter as an atomic 0 or 1. setValue rounds every write at 0.5, and a
 * rounded write made on the message thread schedules an async update whose handler reports the
 * stored value to listeners. Text conversion uses the same 0.5 threshold in both directions.
 */
#include "SwitchParameter.h"

SwitchParameter::SwitchParameter (const juce::ParameterID& parameterID, const juce::String& parameterName,
                                  bool defaultOn)
    : juce::RangedAudioParameter (parameterID, parameterName),
      value (defaultOn ? 1.0f : 0.0f),
      defaultValue (defaultOn ? 1.0f : 0.0f)
{
}

float SwitchParameter::getValue() const              { return value.load(); }

void SwitchParameter::setValue (float newValue)
{
    // For example, 0.7 stores 1, 0.3 stores 0, and exactly 0.5 stores 1.
    const auto rounded = newValue >= 0.5f ? 1.0f : 0.0f;
    value.store (rounded);

    // An exact 0 or 1 needs no announcement. On any other thread the rounded value is stored
    // without one.
    if (rounded != newValue && juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

void SwitchParameter::handleAsyncUpdate()
{
    // Reads the value when the message loop runs, so several rounded writes before then produce
    // one message carrying the latest value.
    sendValueChangedMessageToListeners (value.load());
}

float SwitchParameter::getDefaultValue() const       { return defaultValue; }
int SwitchParameter::getNumSteps() const             { return 2; }
bool SwitchParameter::isDiscrete() const             { return true; }
bool SwitchParameter::isBoolean() const              { return true; }

juce::String SwitchParameter::getText (float normalisedValue, int) const
{
    return normalisedValue >= 0.5f ? TRANS ("On") : TRANS ("Off");
}

float SwitchParameter::getValueForText (const juce::String& text) const
{
    // The words juce::AudioParameterBool accepts, then any non-zero integer as on.
    static const juce::StringArray onWords { TRANS ("on"), TRANS ("yes"), TRANS ("true") };
    static const juce::StringArray offWords { TRANS ("off"), TRANS ("no"), TRANS ("false") };
    const auto lowerCase = text.toLowerCase();

    if (onWords.contains (lowerCase))
        return 1.0f;

    if (offWords.contains (lowerCase))
        return 0.0f;

    // Other text goes by its leading integer: "2" gives on, while "0" or text without digits gives
    // off.
    return text.getIntValue() != 0 ? 1.0f : 0.0f;
}
