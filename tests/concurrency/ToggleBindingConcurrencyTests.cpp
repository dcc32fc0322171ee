// Host automation of the two output switches on the audio thread while the user clicks their
// buttons on the message thread: the bindings share only an atomic with the audio thread, read
// on the message thread by every click and every timer tick (the same step). Meant to run
// under ThreadSanitizer.

#include "MessageLoop.h"
#include "core/ParameterIDs.h"
#include "core/PluginProcessor.h"
#include "views/ToggleButton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST (ToggleBindingConcurrency, AutomationOnTheAudioThreadWhileTheButtonsAreClicked)
{
    qVextrelAudioProcessor processor;
    auto& primary = *processor.parameters.getParameter (ParameterIDs::outputPrimaryEnable);
    auto& secondary = *processor.parameters.getParameter (ParameterIDs::outputSecondaryEnable);

    ToggleButton mid ("MID", juce::Colours::green, 12.0f), side ("SIDE", juce::Colours::orange, 12.0f);
    mid.attachToParameter (processor.parameters, ParameterIDs::outputPrimaryEnable);
    side.attachToParameter (processor.parameters, ParameterIDs::outputSecondaryEnable);

    std::atomic<bool> stop { false };
    std::thread audio ([&]
    {
        for (int block = 0; ! stop.load(); ++block)
        {
            primary.setValueNotifyingHost (block % 2 == 0 ? 1.0f : 0.0f);
            secondary.setValueNotifyingHost (block % 3 == 0 ? 1.0f : 0.0f);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });

    for (int click = 0; click < 200; ++click)
    {
        auto& button = click % 2 == 0 ? mid : side;
        button.setToggleState (! button.getToggleState(), juce::sendNotificationSync);
        testing_helpers::pumpMessages (1);
    }

    stop = true;
    audio.join();

    // A click after the automation: the button and the parameter agree again.
    mid.setToggleState (! mid.getToggleState(), juce::sendNotificationSync);
    EXPECT_EQ (mid.getToggleState(), primary.getValue() >= 0.5f);
}
