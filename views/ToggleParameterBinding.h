#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** Keeps a button's toggle state and a boolean parameter in step, in both directions, without
    ever touching the message queue from the audio thread.

    The state follows the parameter from the start. A click is one change gesture, opened as a
    new transaction of the undo manager when there is one. A parameter change made on the thread
    that created the binding (the message thread) reaches the button at once; one made on any
    other thread (host automation on the audio thread) only stores the value in an atomic, and a
    timer brings the button in step while it is showing: no lock, no allocation, no posted
    message on that thread. While the button is not showing the timer does not run; the button
    catches up as soon as it is shown again. */
class ToggleParameterBinding final : private juce::AudioProcessorParameter::Listener,
                                     private juce::Button::Listener,
                                     private juce::ComponentMovementWatcher,
                                     private juce::Timer
{
public:
    ToggleParameterBinding (juce::RangedAudioParameter& parameter, juce::Button& button,
                            juce::UndoManager* undoManager);
    ~ToggleParameterBinding() override;

    /** How often the timer brings the button in step while it is showing. */
    static constexpr int timerIntervalMs = 25;

private:
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int, bool) override {}
    void buttonClicked (juce::Button*) override;
    void timerCallback() override;

    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override               { updateTimer(); }
    void componentVisibilityChanged() override         { updateTimer(); }

    void updateTimer();
    void bringButtonInStep();

    juce::RangedAudioParameter& parameter;
    juce::Button& button;
    juce::UndoManager* const undoManager;
    const juce::Thread::ThreadID messageThread;
    std::atomic<float> latestValue;
    bool applyingParameter = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleParameterBinding)
};
