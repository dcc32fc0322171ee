// Host automation of the two output switches on the audio thread while their buttons are on the
// screen and the user clicks them on the message thread: the bindings share only an atomic with
// the audio thread, read on the message thread by every click and by the timer that runs while
// the buttons' window is showing. Meant to run under ThreadSanitizer, with an X display (the
// test script gives the suites a virtual one).

#include "MessageLoop.h"
#include "core/ParameterIDs.h"
#include "core/PluginProcessor.h"
#include "views/ToggleButton.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST (ToggleBindingConcurrency, AutomationOnTheAudioThreadWhileTheShownButtonsFollowAndAreClicked)
{
    if (! testing_helpers::hasDisplay())
        GTEST_SKIP() << "the bindings' timers run only for buttons on the screen: run under xvfb-run";

    qVextrelAudioProcessor processor;
    auto& primary = *processor.parameters.getParameter (ParameterIDs::outputPrimaryEnable);
    auto& secondary = *processor.parameters.getParameter (ParameterIDs::outputSecondaryEnable);

    ToggleButton mid ("MID", juce::Colours::green, 12.0f), side ("SIDE", juce::Colours::orange, 12.0f);
    mid.attachToParameter (processor.parameters, ParameterIDs::outputPrimaryEnable);
    side.attachToParameter (processor.parameters, ParameterIDs::outputSecondaryEnable);

    int timerChanges = 0;
    bool clicking = false;

    for (auto* button : { &mid, &side })
        button->onClick = [&] { timerChanges += clicking ? 0 : 1; };

    juce::Component window;
    window.setBounds (0, 0, 240, 40);
    mid.setBounds (0, 0, 120, 40);
    side.setBounds (120, 0, 120, 40);
    window.addAndMakeVisible (mid);
    window.addAndMakeVisible (side);
    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (mid.isShowing() && side.isShowing());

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

    // Clicks between slices of the message loop long enough for the timers to tick.
    for (int click = 0; click < 40; ++click)
    {
        auto& button = click % 2 == 0 ? mid : side;
        {
            const juce::ScopedValueSetter<bool> byClick (clicking, true);
            button.setToggleState (! button.getToggleState(), juce::sendNotificationSync);
        }
        testing_helpers::pumpMessages (ToggleParameterBinding::timerIntervalMs + 5);
    }

    stop = true;
    audio.join();
    EXPECT_GT (timerChanges, 0) << "the timers never brought a button in step";

    // The last automated values reach the buttons through their timers alone.
    testing_helpers::pumpMessages (4 * ToggleParameterBinding::timerIntervalMs);
    EXPECT_EQ (mid.getToggleState(), primary.getValue() >= 0.5f);
    EXPECT_EQ (side.getToggleState(), secondary.getValue() >= 0.5f);

    window.removeFromDesktop();
    window.removeAllChildren();
}
