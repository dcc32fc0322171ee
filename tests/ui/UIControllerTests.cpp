/*
 * Tests UIController's keyboard shortcuts, its Ctrl gesture for the reference, and its side-chain
 * polling. RecordingWindow supplies a full Callbacks set whose lambdas append a named entry to
 * `calls` and keep a small state: the pill snapshot, the connection flag and the four step
 * indices. Each test then compares that log with the expected strings. The Ctrl tests drive
 * keyStateChanged and modifierKeysChanged while setting the process-wide modifier keys through a
 * fixture that resets them afterwards. The poll tests call pollSidechain repeatedly on one
 * controller, so its remembered state carries from call to call.
 */
#include "BarTestSupport.h"

#include "ui/AnalysisPillValues.h"
#include "ui/UIController.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
    /** Callbacks that log each call by name (with its argument), over a little window state:
        the reference flag and the four analysis pills that the editor's actions step. */
    struct RecordingWindow
    {
        // Toggle and cycle callbacks append their name, bool callbacks append the name plus " on"
        // or " off", and cycle callbacks append the value reached.
        std::vector<std::string> calls;
        // getPillState returns a copy, so the controller sees a snapshot. Only setReference writes
        // back here, through referenceOn.
        UIController::PillState pills;
        bool connected = false;
        // The cases below rely on these starting points. fftIndex 2 is order 13 (8192),
        // overlapIndex 1 is 4x, decayIndex 2 is Med, and slopeIndex 0 is a slope of 0.
        int fftIndex = 2, overlapIndex = 1, decayIndex = 2, slopeIndex = 0;

        void record (const std::string& name)            { calls.push_back (name); }
        void record (const std::string& name, bool value) { calls.push_back (name + (value ? " on" : " off")); }

        UIController::Callbacks makeCallbacks()
        {
            namespace values = AnalysisPillValues;
            UIController::Callbacks c;
            // The query reads `connected` at call time, so a test can change the connection
            // between calls.
            c.isSidechainConnected = [this] { return connected; };
            c.setReferenceOverlay = [this] (bool on) { record ("setReferenceOverlay", on); };
            c.onSidechainConnectionChanged = [this] (bool on) { record ("sidechainChanged", on); };
            c.getPillState = [this] { return pills; };
            c.setFrozen = [this] (bool on) { record ("setFrozen", on); };
            c.togglePrimary = [this] { record ("togglePrimary"); };
            c.toggleSecondary = [this] { record ("toggleSecondary"); };
            // Writing referenceOn back means the next snapshot shows the new state, which is why a
            // second 'r' or Ctrl press switches the reference off.
            c.setReference = [this] (bool on) { pills.referenceOn = on; record ("setReference", on); };
            c.toggleGhost = [this] { record ("toggleGhost"); };
            c.togglePeakHold = [this] { record ("togglePeakHold"); };
            c.toggleCompactMode = [this] { record ("toggleCompactMode"); };
            c.cycleChannelMode = [this] { record ("cycleChannelMode"); };
            // The stepping happens here, as the window would do it. The controller only has to
            // invoke the callback, and the log shows which value was reached after wrapping.
            c.cycleSlope = [this]
            {
                slopeIndex = values::nextIndex (slopeIndex, values::size (values::slopesDb));
                // std::to_string prints floats with six decimals, which is why the expected
                // strings are built through slopeText and decayText rather than written as
                // literals.
                record ("slope " + std::to_string (values::slopesDb[slopeIndex]));
            };
            c.cycleDecay = [this]
            {
                decayIndex = values::nextIndex (decayIndex, values::size (values::curveDecays));
                record ("decay " + std::to_string (values::curveDecays[decayIndex]));
            };
            c.cycleOverlap = [this]
            {
                overlapIndex = values::nextIndex (overlapIndex, values::size (values::overlapFactors));
                record ("overlap " + std::to_string (values::overlapFactors[overlapIndex]));
            };
            c.cycleFftSize = [this]
            {
                fftIndex = values::nextIndex (fftIndex, values::size (values::fftOrders));
                record ("fftOrder " + std::to_string (values::fftOrders[fftIndex]));
            };
            c.setMeteringVisible = [this] (bool on) { record ("setMeteringVisible", on); };
            c.toggleTargetCurve = [this] { record ("toggleTargetCurve"); };
            c.togglePerformanceDisplay = [this] { record ("togglePerformanceDisplay"); };
            c.toggleViewMode = [this] { record ("toggleViewMode"); };
            c.toggleSpectralColoring = [this] { record ("toggleSpectralColoring"); };
            return c;
        }
    };

    using Strings = std::vector<std::string>;

    // plain carries no modifiers and no character. typed adds the text character that Caps Lock
    // produces. with sets modifiers and a zero character.
    juce::KeyPress plain (int keyCode)                      { return juce::KeyPress (keyCode); }
    juce::KeyPress typed (int keyCode, juce::juce_wchar ch) { return juce::KeyPress (keyCode, {}, ch); }
    juce::KeyPress with (int flags, int keyCode)            { return juce::KeyPress (keyCode, juce::ModifierKeys (flags), 0); }

    std::string decayText (float value)     { return "decay " + std::to_string (value); }
    std::string slopeText (float value)     { return "slope " + std::to_string (value); }

    /** Sets the modifier keys that the Ctrl gesture reads and restores them afterwards. */
    class UIControllerCtrlGesture : public ::testing::Test
    {
    protected:
        // currentModifiers is process-wide, so without this reset a Ctrl left down would carry
        // into later tests.
        void TearDown() override                { juce::ModifierKeys::currentModifiers = {}; }
        static void setCtrl (bool down)
        {
            // The Ctrl gesture reads these global modifiers rather than the key that was passed
            // in, so the tests set them directly instead of sending real key events.
            juce::ModifierKeys::currentModifiers = down ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier)
                                                        : juce::ModifierKeys();
        }
    };
}

// Each case builds a fresh window, spectrum and controller, so no state passes from one case to
// the next.
TEST (UIControllerKeys, EachKeyRunsItsActionAndModifiedKeysTravelOn)
{
    struct Case
    {
        const char* what;
        juce::KeyPress key;
        // The target comes by reference to a pointer so that a case can replace it with null.
        std::function<void (RecordingWindow&, UIController::Callbacks&, RecordingSpectrum*&)> arrange;
        bool consumed;
        Strings calls;
    };

    // The first block expects the key to be consumed and the listed calls made. A consumed key may
    // still make no call when its callback, snapshot or target is missing. The second block covers
    // modified keys, keypad digits and unmapped keys, which return false and log nothing. The
    // wraps show the list sizes: slope index 2 steps to 0, so there are three slopes; decay index
    // 3 steps to 0, so there are four decays.
    const Case cases[] = {
        { "1", plain ('1'), {}, true, { "togglePrimary" } },
        { "2", plain ('2'), {}, true, { "toggleSecondary" } },
        { "r switches the reference on", plain ('r'), {}, true, { "setReference on" } },
        { "R (Caps Lock) too", typed ('R', 'R'), {}, true, { "setReference on" } },
        { "r switches it off again", plain ('r'), [] (auto& w, auto&, auto*&) { w.pills.referenceOn = true; }, true, { "setReference off" } },
        { "r without a side-chain still switches", plain ('r'), [] (auto& w, auto&, auto*&) { w.connected = false; }, true, { "setReference on" } },
        { "r without the snapshot does nothing", plain ('r'), [] (auto&, auto& c, auto*&) { c.getPillState = nullptr; }, true, {} },
        { "g", plain ('g'), {}, true, { "toggleGhost" } },
        { "z freezes a running display", plain ('z'), {}, true, { "setFrozen on" } },
        { "z resumes a frozen one", plain ('z'), [] (auto&, auto&, auto* s) { s->frozen = true; }, true, { "setFrozen off" } },
        { "z without a target does nothing", plain ('z'), [] (auto&, auto&, auto*& s) { s = nullptr; }, true, {} },
        { "h", plain ('h'), {}, true, { "togglePeakHold" } },
        { "Tab", plain (juce::KeyPress::tabKey), {}, true, { "cycleChannelMode" } },
        { "s steps 0 to +3", plain ('s'), {}, true, { slopeText (3.0f) } },
        { "s wraps from +4.5 to 0", plain ('s'), [] (auto& w, auto&, auto*&) { w.slopeIndex = 2; }, true, { slopeText (0.0f) } },
        { "d steps Med to Slow", plain ('d'), {}, true, { decayText (0.99f) } },
        { "d wraps from 0.99 to 0", plain ('d'), [] (auto& w, auto&, auto*&) { w.decayIndex = 3; }, true, { decayText (0.0f) } },
        { "o steps 4x to 8x", plain ('o'), {}, true, { "overlap 8" } },
        { "o wraps from 8x to 2x", plain ('o'), [] (auto& w, auto&, auto*&) { w.overlapIndex = 2; }, true, { "overlap 2" } },
        { "f steps 8192 to 16384", plain ('f'), {}, true, { "fftOrder 14" } },
        { "f wraps from 16384 to 2048", plain ('f'), [] (auto& w, auto&, auto*&) { w.fftIndex = 3; }, true, { "fftOrder 11" } },
        { "F (Caps Lock) too", typed ('F', 'F'), {}, true, { "fftOrder 14" } },
        { "w", plain ('w'), {}, true, { "toggleCompactMode" } },
        { "t", plain ('t'), {}, true, { "toggleTargetCurve" } },
        { "p", plain ('p'), {}, true, { "togglePerformanceDisplay" } },
        { "v", plain ('v'), {}, true, { "toggleViewMode" } },
        { "c", plain ('c'), {}, true, { "toggleSpectralColoring" } },

        { "Shift+R", with (juce::ModifierKeys::shiftModifier, 'R'), {}, false, {} },
        { "Ctrl+G", with (juce::ModifierKeys::ctrlModifier, 'g'), {}, false, {} },
        { "Ctrl+R", with (juce::ModifierKeys::ctrlModifier, 'r'), {}, false, {} },
        { "Alt+1", with (juce::ModifierKeys::altModifier, '1'), {}, false, {} },
        { "Shift+Tab", with (juce::ModifierKeys::shiftModifier, juce::KeyPress::tabKey), {}, false, {} },
        { "keypad 1", plain (juce::KeyPress::numberPad1), {}, false, {} },
        { "x is no shortcut", plain ('x'), {}, false, {} },
        { "Escape is the editor's own", plain (juce::KeyPress::escapeKey), {}, false, {} },
        { "Space", plain (juce::KeyPress::spaceKey), {}, false, {} },
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.what);
        RecordingWindow window;
        // The side-chain counts as connected unless a case's arrange clears it.
        window.connected = true;
        RecordingSpectrum spectrum;
        RecordingSpectrum* target = &spectrum;
        auto callbacks = window.makeCallbacks();

        // Arrange runs before the controller receives the target and callbacks, so a nulled
        // pointer or callback is what the controller gets.
        if (testCase.arrange)
            testCase.arrange (window, callbacks, target);

        UIController controller;
        controller.setTarget (target);
        // The moved callbacks still capture `window`, so changes to the window's fields remain
        // visible to the controller.
        controller.setCallbacks (std::move (callbacks));

        EXPECT_EQ (controller.keyPressed (testCase.key), testCase.consumed);
        EXPECT_EQ (window.calls, testCase.calls);
    }
}

// With neither a target nor callbacks set, every shortcut is still consumed, while an unmapped key
// and a key-state change are not.
TEST (UIControllerKeys, WithNoCallbacksEveryShortcutIsStillConsumed)
{
    UIController controller;

    for (auto keyCode : { '1', '2', 'r', 'g', 'z', 'h', 's', 'd', 'o', 'f', 'w', 't', 'p', 'v', 'c' })
        EXPECT_TRUE (controller.keyPressed (plain (keyCode))) << static_cast<char> (keyCode);

    EXPECT_TRUE (controller.keyPressed (plain (juce::KeyPress::tabKey)));
    EXPECT_FALSE (controller.keyPressed (plain ('q')));
    EXPECT_FALSE (controller.keyStateChanged (true));
}

TEST (UIControllerPillValues, StepWrapsAndRecoversFromAnIndexBelowTheFirst)
{
    struct Case { int index, numItems, expected; };
    // Steps wrap at the end, as in 3 of 4 going to 0 and 2 of 3 going to 0, and any negative index
    // restarts at 0.
    const Case cases[] = { { 0, 4, 1 }, { 2, 4, 3 }, { 3, 4, 0 }, { 2, 3, 0 }, { -1, 3, 0 }, { -5, 4, 0 } };

    for (const auto& c : cases)
        EXPECT_EQ (AnalysisPillValues::nextIndex (c.index, c.numItems), c.expected) << c.index << " of " << c.numItems;
}

// One controller serves every step, so what it remembers about Ctrl carries from step to step.
TEST_F (UIControllerCtrlGesture, CtrlFlipsTheReferenceOnlyOnThePressEdgeAndOnlyWithASideChain)
{
    enum class Route { keyState, modifiers };

    struct Step
    {
        const char* what;
        bool connected, ctrlDown;
        Route route;
        bool isKeyDown;
        // modifierKeysChanged returns nothing, so the result is checked on the keyState route
        // only.
        bool expectedResult;          // keyStateChanged only
        Strings expectedCallsSoFar;
    };

    const Strings on { "setReference on" };
    const Strings onOff { "setReference on", "setReference off" };

    // The trace shows the rules. Only a new Ctrl press flips the reference, so another key while
    // Ctrl is held does not. Without a side-chain, the press is consumed but flips nothing, and
    // reconnecting while Ctrl is held makes no new press. A press first seen as a modifier change
    // flips once, and the same press reported again as a key state does not flip a second time.
    const Step steps[] = {
        { "Ctrl pressed, side-chain connected", true, true, Route::keyState, true, true, on },
        { "another key while Ctrl is held", true, true, Route::keyState, true, true, on },
        { "that key released, Ctrl still held", true, true, Route::keyState, false, false, on },
        { "Ctrl released", true, false, Route::keyState, false, false, on },
        { "Ctrl pressed again flips back", true, true, Route::keyState, true, true, onOff },
        { "Ctrl released", true, false, Route::modifiers, false, false, onOff },
        { "side-chain gone: Ctrl does nothing", false, true, Route::keyState, true, true, onOff },
        { "side-chain back while Ctrl is held", true, true, Route::keyState, true, true, onOff },
        { "released", true, false, Route::keyState, false, false, onOff },
        { "a lone Ctrl press reported as a modifier change", true, true, Route::modifiers, false, false, { "setReference on", "setReference off", "setReference on" } },
        { "the same press reported again as a key state", true, true, Route::keyState, true, true, { "setReference on", "setReference off", "setReference on" } },
    };

    RecordingWindow window;
    UIController controller;
    controller.setCallbacks (window.makeCallbacks());

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        window.connected = step.connected;
        // The modifiers are set on every step because the controller reads them rather than the
        // isKeyDown argument.
        setCtrl (step.ctrlDown);

        if (step.route == Route::keyState)
            EXPECT_EQ (controller.keyStateChanged (step.isKeyDown), step.expectedResult);
        else
            controller.modifierKeysChanged();

        EXPECT_EQ (window.calls, step.expectedCallsSoFar);
    }
}

// Without either callback the gesture is off: keyStateChanged returns false and neither route logs
// a call.
TEST_F (UIControllerCtrlGesture, CtrlGestureNeedsTheSideChainAndReferenceActions)
{
    struct Case { const char* what; bool keepConnectedQuery, keepSetReference; };
    const Case cases[] = { { "no side-chain query", false, true }, { "no reference action", true, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RecordingWindow window;
        window.connected = true;
        auto callbacks = window.makeCallbacks();

        if (! c.keepConnectedQuery)
            callbacks.isSidechainConnected = nullptr;

        if (! c.keepSetReference)
            callbacks.setReference = nullptr;

        UIController controller;
        controller.setCallbacks (std::move (callbacks));
        setCtrl (true);

        EXPECT_FALSE (controller.keyStateChanged (true));
        controller.modifierKeysChanged();
        EXPECT_TRUE (window.calls.empty());
    }
}

// The first poll reports the state even when it is disconnected, and later polls report only
// transitions.
TEST (UIControllerSidechainPoll, FirstPollReportsTheStateThenOnlyChanges)
{
    struct Step { bool connected; Strings expectedCallsSoFar; };

    const Step steps[] = {
        { false, { "sidechainChanged off" } },
        { false, { "sidechainChanged off" } },
        { true, { "sidechainChanged off", "sidechainChanged on" } },
        { true, { "sidechainChanged off", "sidechainChanged on" } },
        { false, { "sidechainChanged off", "sidechainChanged on", "sidechainChanged off" } },
    };

    RecordingWindow window;
    UIController controller;
    controller.setCallbacks (window.makeCallbacks());

    for (const auto& step : steps)
    {
        window.connected = step.connected;
        controller.pollSidechain();
        EXPECT_EQ (window.calls, step.expectedCallsSoFar);
    }
}

TEST (UIControllerSidechainPoll, ConnectedAtTheFirstPollIsReported)
{
    RecordingWindow window;
    window.connected = true;
    UIController controller;
    controller.setCallbacks (window.makeCallbacks());

    controller.pollSidechain();
    EXPECT_EQ (window.calls, Strings { "sidechainChanged on" });
}

// Without a query, the poll cannot read the state, so nothing is logged and the first report is
// still owed.
TEST (UIControllerSidechainPoll, WithoutTheQueryNothingIsPolledAndTheFirstReportWaits)
{
    RecordingWindow window;
    auto callbacks = window.makeCallbacks();
    callbacks.isSidechainConnected = nullptr;

    UIController controller;
    // The callbacks are copied here, so the local set stays usable after the call.
    controller.setCallbacks (callbacks);
    controller.pollSidechain();
    EXPECT_TRUE (window.calls.empty());

    // Once the query is bound, the first poll that runs still reports the current state.
    controller.setCallbacks (window.makeCallbacks());
    controller.pollSidechain();
    // window.connected was never set in this test, so the first report is off.
    EXPECT_EQ (window.calls, Strings { "sidechainChanged off" });
}
