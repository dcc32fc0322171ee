// The three switches ("bypass", "outputPrimaryEnable", "outputSecondaryEnable") hold exactly 0 or
// 1 whatever a host writes, look to hosts like JUCE's boolean parameter, and come back exactly
// from a saved state after any writes.
#include "AudioTestHelpers.h"
#include "core/ParameterIDs.h"
#include "core/PluginProcessor.h"
#include "core/SwitchParameter.h"
#include "views/ToggleButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

// The Linux message queue's own dispatch call, as JUCE's plug-in client uses it.
namespace juce { bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages); }

namespace
{
    using namespace testing_helpers;

    const std::array<const char*, 3> switchIds { ParameterIDs::bypass, ParameterIDs::outputPrimaryEnable,
                                                 ParameterIDs::outputSecondaryEnable };

    void dispatchPendingMessages()
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

    std::vector<float> normalisedValues (qVextrelAudioProcessor& processor)
    {
        std::vector<float> values;

        for (auto* parameter : processor.getParameters())
            values.push_back (parameter->getValue());

        return values;
    }

    float savedPlainValue (qVextrelAudioProcessor& processor, const char* id)
    {
        return static_cast<float> (processor.parameters.copyState().getChildWithProperty ("id", id)["value"]);
    }

    struct RecordingListener : public juce::AudioProcessorParameter::Listener
    {
        void parameterValueChanged (int, float newValue) override    { values.push_back (newValue); }
        void parameterGestureChanged (int, bool) override             {}
        std::vector<float> values;
    };
}

//==============================================================================
TEST (SwitchParameter, PresentsItselfAsJucesBooleanParameter)
{
    for (const bool defaultOn : { false, true })
    {
        SwitchParameter ours ({ "side", 1 }, "Side", defaultOn);
        juce::AudioParameterBool juces ({ "side", 1 }, "Side", defaultOn);
        const juce::RangedAudioParameter& a = ours;
        const juce::RangedAudioParameter& b = juces;

        EXPECT_EQ (a.getParameterID(), b.getParameterID());
        EXPECT_EQ (a.getVersionHint(), b.getVersionHint());
        EXPECT_EQ (a.getName (100), b.getName (100));
        EXPECT_EQ (a.getLabel(), b.getLabel());
        EXPECT_EQ (a.getValue(), b.getValue());
        EXPECT_EQ (a.getDefaultValue(), b.getDefaultValue());
        EXPECT_EQ (a.getNumSteps(), b.getNumSteps());
        EXPECT_EQ (a.isDiscrete(), b.isDiscrete());
        EXPECT_EQ (a.isBoolean(), b.isBoolean());
        EXPECT_EQ (a.isAutomatable(), b.isAutomatable());
        EXPECT_EQ (a.isMetaParameter(), b.isMetaParameter());
        EXPECT_EQ (a.isOrientationInverted(), b.isOrientationInverted());
        EXPECT_EQ (a.getCategory(), b.getCategory());
        EXPECT_EQ (a.getAllValueStrings(), b.getAllValueStrings());
        EXPECT_EQ (a.getCurrentValueAsText(), b.getCurrentValueAsText());
        EXPECT_EQ (a.getNormalisableRange().start, b.getNormalisableRange().start);
        EXPECT_EQ (a.getNormalisableRange().end, b.getNormalisableRange().end);
        EXPECT_EQ (a.getNormalisableRange().interval, b.getNormalisableRange().interval);

        for (const auto value : { 0.0f, 0.25f, 0.4999f, 0.5f, 0.7f, 1.0f })
            EXPECT_EQ (a.getText (value, 8), b.getText (value, 8)) << value;

        for (const auto* text : { "On", "on", "ON", "yes", "True", "Off", "no", "FALSE", "1", "0", "2", "-1", "abc", "", " on" })
            EXPECT_EQ (a.getValueForText (text), b.getValueForText (text)) << text;
    }
}

// Whatever is written, the parameter, the parameter tree's value, its saved state and the
// engine all hold 0 or 1 (rounded at 0.5, where the texts switch too).
TEST (SwitchParameter, WritesAreRoundedEverywhere)
{
    struct Case { float written, expected; };

    for (const auto* id : switchIds)
    {
        for (const auto& c : { Case { 0.7f, 1.0f }, Case { 0.3f, 0.0f }, Case { 0.5f, 1.0f }, Case { 0.4999f, 0.0f },
                               Case { 1.0f, 1.0f }, Case { 0.0f, 0.0f }, Case { 0.0001f, 0.0f }, Case { 0.9999f, 1.0f } })
        {
            SCOPED_TRACE (juce::String (id) + " <- " + juce::String (c.written));
            qVextrelAudioProcessor processor;
            auto* parameter = processor.parameters.getParameter (id);
            parameter->setValueNotifyingHost (1.0f - c.expected);
            parameter->setValueNotifyingHost (c.written);

            EXPECT_EQ (parameter->getValue(), c.expected);
            EXPECT_EQ (processor.parameters.getRawParameterValue (id)->load(), c.expected);
            EXPECT_EQ (savedPlainValue (processor, id), c.expected);
            EXPECT_EQ (dynamic_cast<SwitchParameter*> (parameter)->get(), c.expected == 1.0f);
        }
    }

    // The engine follows: "mid" written 0.3 and "Side" 0.7 leave the side part only.
    qVextrelAudioProcessor processor;
    processor.parameters.getParameter (ParameterIDs::outputPrimaryEnable)->setValueNotifyingHost (0.3f);
    processor.parameters.getParameter (ParameterIDs::outputSecondaryEnable)->setValueNotifyingHost (0.7f);
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    auto buffer = makeConstantBuffer ({ 0.5f, 0.25f });
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_NEAR (buffer.getSample (0, blockSize - 1), 0.125f, 1.0e-6f);
    EXPECT_NEAR (buffer.getSample (1, blockSize - 1), -0.125f, 1.0e-6f);
}

// A rounded write made on the message thread is announced again with the rounded value, so
// that a host's controller that kept 0.7 learns the real one.
TEST (SwitchParameter, RoundedWriteIsAnnouncedWithTheRoundedValue)
{
    qVextrelAudioProcessor processor;
    auto* parameter = processor.parameters.getParameter (ParameterIDs::outputSecondaryEnable);
    RecordingListener listener;
    parameter->addListener (&listener);

    struct Case { float written; std::vector<float> announced; };

    for (const auto& c : { Case { 0.3f, { 0.3f, 0.0f } }, Case { 0.7f, { 0.7f, 1.0f } },
                           Case { 0.0f, { 0.0f } }, Case { 1.0f, { 1.0f } } })
    {
        SCOPED_TRACE (c.written);
        listener.values.clear();
        parameter->setValueNotifyingHost (c.written);
        dispatchPendingMessages();
        EXPECT_EQ (listener.values, c.announced);
    }

    parameter->removeListener (&listener);
}

// What a plug-in validator does in random order: save, write random values to every parameter
// (the switches included, in any order, also values between 0 and 1), restore; every parameter
// must then read exactly the normalised value it had when the state was saved. Before the save
// the switches may themselves hold values a host wrote as 0.7 or 0.2.
TEST (SwitchParameter, RestoreBringsBackEveryParameterExactlyAfterRandomWrites)
{
    std::mt19937 random (20261216);
    std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);

    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE (round);
        qVextrelAudioProcessor processor;
        auto parameters = processor.getParameters();
        auto order = std::vector<juce::AudioProcessorParameter*> (parameters.begin(), parameters.end());

        for (auto* parameter : parameters)
            parameter->setValueNotifyingHost (anyValue (random));

        juce::MemoryBlock saved;
        processor.getStateInformation (saved);
        const auto expected = normalisedValues (processor);

        std::shuffle (order.begin(), order.end(), random);

        for (auto* parameter : order)
            parameter->setValueNotifyingHost (anyValue (random));

        processor.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        EXPECT_EQ (normalisedValues (processor), expected);

        qVextrelAudioProcessor fresh;
        fresh.setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
        EXPECT_EQ (normalisedValues (fresh), expected);
    }
}

// The footer's switches bind to the parameters through their toggle buttons; a host may write
// any raw value in between.
TEST (SwitchParameter, ToggleButtonBindingFollowsAndSetsTheSwitch)
{
    qVextrelAudioProcessor processor;
    auto* parameter = processor.parameters.getParameter (ParameterIDs::outputPrimaryEnable);
    ToggleButton button ("MID", juce::Colours::green, 12.0f);
    button.attachToParameter (processor.parameters, ParameterIDs::outputPrimaryEnable);
    EXPECT_TRUE (button.getToggleState());

    parameter->setValueNotifyingHost (0.3f);
    EXPECT_FALSE (button.getToggleState());

    parameter->setValueNotifyingHost (0.7f);
    EXPECT_TRUE (button.getToggleState());

    button.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (parameter->getValue(), 0.0f);
    EXPECT_EQ (processor.parameters.getRawParameterValue (ParameterIDs::outputPrimaryEnable)->load(), 0.0f);

    button.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (parameter->getValue(), 1.0f);
}
