#include "ToggleParameterBinding.h"

ToggleParameterBinding::ToggleParameterBinding (juce::RangedAudioParameter& parameterToUse, juce::Button& buttonToUse,
                                                juce::UndoManager* undoManagerToUse)
    : juce::ComponentMovementWatcher (&buttonToUse),
      parameter (parameterToUse),
      button (buttonToUse),
      undoManager (undoManagerToUse),
      messageThread (juce::Thread::getCurrentThreadId()),
      latestValue (parameterToUse.getValue())
{
    bringButtonInStep();
    parameter.addListener (this);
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
    bringButtonInStep();
}

void ToggleParameterBinding::updateTimer()
{
    if (button.isShowing())
    {
        bringButtonInStep();
        startTimer (timerIntervalMs);
    }
    else
    {
        stopTimer();
    }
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
