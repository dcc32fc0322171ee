#include "ToggleParameterBinding.h"
#include "WindowShowingState.h"

ToggleParameterBinding::ToggleParameterBinding (juce::RangedAudioParameter& parameterToUse, juce::Button& buttonToUse,
                                                juce::UndoManager* undoManagerToUse)
    : juce::ComponentMovementWatcher (&buttonToUse),
      parameter (parameterToUse),
      button (buttonToUse),
      undoManager (undoManagerToUse),
      messageThread (juce::Thread::getCurrentThreadId())
{
    // Listening before reading: a change made in between is not lost. When one has already
    // been stored, it is at least as new as the value read here, which then yields to it.
    parameter.addListener (this);
    auto none = noValue;
    latestValue.compare_exchange_strong (none, parameter.getValue());

    bringButtonInStep();
    button.addListener (this);
    updateTimer();
}

ToggleParameterBinding::~ToggleParameterBinding()
{
    stopTimer();
    button.removeListener (this);

    // The parameter's listener lock: once this returns, no thread is inside the callback.
    parameter.removeListener (this);
}

void ToggleParameterBinding::parameterValueChanged (int, float newValue)
{
    // Any thread. Asking JUCE's message manager which thread this is would take its lock, so
    // the thread is compared with the one that created the binding.
    latestValue.store (newValue);

    if (juce::Thread::getCurrentThreadId() == messageThread)
        bringButtonInStep();
}

void ToggleParameterBinding::buttonClicked (juce::Button*)
{
    if (applyingParameter)
        return;

    const auto newValue = button.getToggleState() ? 1.0f : 0.0f;

    if (parameter.getValue() == newValue)
        return;

    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (newValue);
    parameter.endChangeGesture();
}

void ToggleParameterBinding::timerCallback()
{
    // A window taken off the screen tells no listener: the timer notices it here (putting it
    // back changes the peer, which starts the timer again). A minimised top-level window stays
    // on the desktop and tells nothing when it is restored: the timer keeps running and skips
    // meanwhile.
    if (button.getPeer() == nullptr)
    {
        stopTimer();
        return;
    }

    if (isWindowShowing())
        bringButtonInStep();
}

void ToggleParameterBinding::componentVisibilityChanged (juce::Component& changed)
{
    juce::ComponentMovementWatcher::componentVisibilityChanged (changed);
    updateTimer();
}

bool ToggleParameterBinding::isWindowShowing() const
{
    // Not Component::isShowing: it asks the X server at every tick.
    return WindowShowingState::isShowing (*button.getTopLevelComponent());
}

void ToggleParameterBinding::updateTimer()
{
    if (isWindowShowing())
        bringButtonInStep();

    if (button.getPeer() != nullptr)
        startTimer (timerIntervalMs);
    else
        stopTimer();
}

void ToggleParameterBinding::bringButtonInStep()
{
    const auto on = latestValue.load() >= 0.5f;

    if (button.getToggleState() == on)
        return;

    // The owner hears the change as a click; the binding does not write it back.
    const juce::ScopedValueSetter<bool> applying (applyingParameter, true);
    button.setToggleState (on, juce::sendNotificationSync);
}
