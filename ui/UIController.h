#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

struct ISpectrumControls;

/** The editor's table of actions: the callbacks behind the keyboard shortcuts, the Ctrl-key
    reference gesture and the side-chain poll of the editor's timer.

    The controller knows no component of the window: everything goes through the callbacks
    that the editor binds, apart from reading the spectrum's frozen state through its controls.
    Message thread only.
*/
class UIController
{
public:
    /** A snapshot of the switches that the shortcuts read back. */
    struct PillState
    {
        bool frozen = false;
        bool primaryOn = false;
        bool secondaryOn = false;
        bool referenceOn = false;
        bool meteringOn = false;
    };

    /** The actions the editor binds; an empty one is skipped. */
    struct Callbacks
    {
        std::function<bool()> isSidechainConnected;
        std::function<void (bool)> setReferenceOverlay;
        std::function<void (bool)> onSidechainConnectionChanged;
        std::function<PillState()> getPillState;
        std::function<void (bool)> setFrozen;
        std::function<void()> togglePrimary;
        std::function<void()> toggleSecondary;
        std::function<void (bool)> setReference;
        std::function<void()> toggleGhost;
        std::function<void()> togglePeakHold;
        std::function<void()> toggleCompactMode;
        std::function<void()> cycleChannelMode;
        std::function<void()> cycleSlope;
        std::function<void()> cycleDecay;
        std::function<void()> cycleOverlap;
        std::function<void()> cycleFftSize;
        std::function<void (bool)> setMeteringVisible;
        std::function<void()> toggleTargetCurve;
        std::function<void()> togglePerformanceDisplay;
        std::function<void()> toggleViewMode;
        std::function<void()> toggleSpectralColoring;
    };

    UIController() = default;

    /** The spectrum's controls, read by the freeze key. Not owned. */
    void setTarget (ISpectrumControls* spectrumControls);

    /** Replaces every action by those of the given set. */
    void setCallbacks (Callbacks newCallbacks);

    /** The keyboard shortcuts. True for every key of the table, also when its action is empty
        or does not apply now; false for any other key, so that it travels on. */
    bool keyPressed (const juce::KeyPress& key);

    /** The Ctrl gesture: each press of Ctrl while a side-chain is connected flips the
        reference once; holding or releasing it does nothing. Reads the current modifier keys.
        Returns true while a key is down together with Ctrl. */
    bool keyStateChanged (bool isKeyDown);

    /** The same gesture for a change of the modifier keys alone: some platforms report a lone
        Ctrl press only this way. Pressing Ctrl through both routes flips the reference once. */
    void modifierKeysChanged();

    /** Reports the side-chain state on the first poll and on every change after it. */
    void pollSidechain();

private:
    bool handleCtrlKey();

    ISpectrumControls* target = nullptr;
    bool lastConnected = false;
    bool polledOnce = false;
    bool ctrlHeld = false;
    Callbacks callbacks;

    JUCE_DECLARE_NON_COPYABLE (UIController)
};
