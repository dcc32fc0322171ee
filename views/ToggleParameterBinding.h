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
    timer brings the button in step while its window is showing: no lock, no allocation, no
    posted message on that thread. The button's owner hears each change as a click, so it
    follows too while the button itself is hidden (a bar hidden inside the window). While the
    window is not showing, as JUCE sees it, the button does not change (the timer runs only while
    the window is on the desktop, and skips while the window's top component is hidden or a
    top-level window of JUCE's own is minimised, which the X server is asked at most a few times
    a second: see WindowShowingState); it catches up as soon as it shows. JUCE cannot
    see a host unmapping or minimising its own window around an embedded one: the button then
    goes on following. */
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

    // The watcher reports changes of the button's own showing state only, which stays false
    // while a parent is hidden: every visibility change of the button or a parent is taken.
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    void componentMovedOrResized (bool, bool) override {}
    void componentPeerChanged() override               { updateTimer(); }
    void componentVisibilityChanged() override         {}
    void componentVisibilityChanged (juce::Component& changed) override;

    bool isWindowShowing() const;
    void updateTimer();
    void bringButtonInStep();

    juce::RangedAudioParameter& parameter;
    juce::Button& button;
    juce::UndoManager* const undoManager;
    const juce::Thread::ThreadID messageThread;
    static constexpr float noValue = -1.0f;
    std::atomic<float> latestValue { noValue };
    bool applyingParameter = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToggleParameterBinding)
};
