/*
 * Maps key presses to the editor's bound callbacks and tracks two pieces of state between calls.
 * keyPressed matches fixed keys first and then a table of simple toggles; the first match runs its
 * action and consumes the key. keyStateChanged and modifierKeysChanged both go through
 * handleCtrlKey, which shares ctrlHeld so that one Ctrl press flips the reference once.
 * pollSidechain keeps lastConnected and polledOnce so that only changes are reported.
 */
#include "UIController.h"

#include "../views/ISpectrumControls.h"

#include <utility>

namespace
{
    // Calls an action when it is bound.
    template <typename Function>
    void callIfSet (const Function& function)
    {
        // An empty std::function tests false, so an unbound action is skipped instead of throwing
        // bad_function_call.
        if (function)
            function();
    }

    // A shortcut matches only a key with no modifier held; letters match in either case.
    bool isKey (const juce::KeyPress& key, int keyCode)
    {
        return key == juce::KeyPress (keyCode);
    }
}

void UIController::setTarget (ISpectrumControls* spectrumControls)
{
    target = spectrumControls;
}

void UIController::setCallbacks (Callbacks newCallbacks)
{
    callbacks = std::move (newCallbacks);
}

bool UIController::keyPressed (const juce::KeyPress& key)
{
    if (isKey (key, '1'))
    {
        callIfSet (callbacks.togglePrimary);
        return true;
    }

    if (isKey (key, '2'))
    {
        callIfSet (callbacks.toggleSecondary);
        return true;
    }

    if (isKey (key, 'r'))
    {
        // Deliberately no side-chain test: the key switches the reference even while the REF
        // switch is disabled; the next change of the side-chain state switches it off again.
        if (callbacks.getPillState && callbacks.setReference)
            callbacks.setReference (! callbacks.getPillState().referenceOn);

        return true;
    }

    if (isKey (key, 'g'))
    {
        callIfSet (callbacks.toggleGhost);
        return true;
    }

    if (isKey (key, 'z'))
    {
        // Freeze reads the spectrum's own state rather than the pill snapshot; without a target
        // the key is still consumed but does nothing.
        if (callbacks.setFrozen && target != nullptr)
            callbacks.setFrozen (! target->isFrozen());

        return true;
    }

    struct Shortcut
    {
        int keyCode;
        const std::function<void()>* action;
    };

    // Each key code appears once here and is not among the keys tested above; the first match
    // wins.
    const Shortcut shortcuts[] = {
        { 'h', &callbacks.togglePeakHold },
        { juce::KeyPress::tabKey, &callbacks.cycleChannelMode },
        { 's', &callbacks.cycleSlope },
        { 'd', &callbacks.cycleDecay },
        { 'o', &callbacks.cycleOverlap },
        { 'f', &callbacks.cycleFftSize },
        { 'w', &callbacks.toggleCompactMode },
        { 't', &callbacks.toggleTargetCurve },
        { 'p', &callbacks.togglePerformanceDisplay },
        { 'v', &callbacks.toggleViewMode },
        { 'c', &callbacks.toggleSpectralColoring },
    };

    for (const auto& shortcut : shortcuts)
    {
        if (isKey (key, shortcut.keyCode))
        {
            callIfSet (*shortcut.action);
            return true;
        }
    }

    return false;
}

bool UIController::keyStateChanged (bool isKeyDown)
{
    // Without both callbacks the change is not consumed and ctrlHeld is left untouched.
    if (! callbacks.isSidechainConnected || ! callbacks.setReference)
        return false;

    const auto ctrlDown = handleCtrlKey();
    // Consumes the event only when a key went down with Ctrl held.
    return isKeyDown && ctrlDown;
}

void UIController::modifierKeysChanged()
{
    if (callbacks.isSidechainConnected && callbacks.setReference)
        handleCtrlKey();
}

bool UIController::handleCtrlKey()
{
    const auto ctrlDown = juce::ModifierKeys::currentModifiers.isCtrlDown();
    const auto connected = callbacks.isSidechainConnected();

    // Flips only on the transition from released to held: if keyStateChanged sees the press and
    // sets ctrlHeld, the matching modifierKeysChanged call finds ctrlHeld already true and does
    // nothing.
    if (ctrlDown && ! ctrlHeld && connected && callbacks.getPillState)
        callbacks.setReference (! callbacks.getPillState().referenceOn);

    // Updated even while disconnected, so a Ctrl held as the side-chain connects flips nothing
    // until it is released and pressed again.
    ctrlHeld = ctrlDown;
    return ctrlDown;
}

void UIController::pollSidechain()
{
    if (! callbacks.isSidechainConnected)
        return;

    const auto connected = callbacks.isSidechainConnected();

    // polledOnce forces the first report even when the state equals lastConnected's initial false.
    if (connected == lastConnected && polledOnce)
        return;

    polledOnce = true;
    lastConnected = connected;

    if (callbacks.onSidechainConnectionChanged)
        callbacks.onSidechainConnectionChanged (connected);
}
