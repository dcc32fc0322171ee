/*
 * Tests FooterBar wired to a real processor and to two views that record the calls they receive.
 * The tests check layout per view mode, starting states, and how the part switches track clicks,
 * host parameter changes and preset loads. They also check channel mode and view mode propagation,
 * routing of each control to its views, the hold, save, load and target chain, side-chain gating,
 * hover hints and the index-bounding helpers. Logs are cleared before each action, so each
 * expectation covers that action alone. A final test drives the real spectrum and oscilloscope
 * views and compares them with twins switched directly.
 */
#include "BarTestSupport.h"
#include "SettingsTestSupport.h"

#include "core/DisplayState.h"
#include "core/ParameterIDs.h"
#include "core/PluginProcessor.h"
#include "core/PresetManager.h"
#include "ui/FooterBar.h"
#include "views/ImageProbes.h"
#include "views/OscilloscopeTestFixture.h"
#include "views/SpectrumAnalyzer.h"
#include "views/ThemePalette.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    // Sends a normalised 1 or 0 through setValueNotifyingHost, as a host change does, so parameter
    // listeners hear it.
    void setParameter (qVextrelAudioProcessor& processor, const char* id, bool on)
    {
        processor.parameters.getParameter (id)->setValueNotifyingHost (on ? 1.0f : 0.0f);
    }

    // Treats any normalised value of 0.5 or more as on.
    bool parameterOn (qVextrelAudioProcessor& processor, const char* id)
    {
        return processor.parameters.getParameter (id)->getValue() >= 0.5f;
    }

    /** A processor, two recording views and a footer at the editor's smallest width. */
    class FooterBarTest : public ::testing::Test
    {
    protected:
        // Every test starts with a built footer, and tests that need different parameters rebuild
        // it.
        FooterBarTest()
        {
            makeFooter();
        }

        // The old footer is destroyed before the new one is built on the same views. The new
        // footer's construction reports part states to the views, which one test checks.
        void makeFooter()
        {
            footer.reset();
            footer = std::make_unique<FooterBar> (processor, &spectrum, &scope);
            // 1076 pixels is the width on which every layout number in these tests is based.
            footer->setBounds (0, 0, 1076, FooterBar::barHeight);
        }

        // Empties both call logs, so the next expectation sees only the calls that follow.
        void clearLogs()
        {
            spectrum.log.clear();
            scope.log.clear();
        }

        /** A click as the keys and the mouse deliver it: the switch toggles, and its handlers
            run from the message queue. */
        static void click (juce::Button& button)
        {
            button.triggerClick();
            // Button::triggerClick posts its click asynchronously, so pumping the message queue is
            // what runs the handlers before the checks.
            pumpMessages();
        }

        // Declared before the footer, so the footer, which holds pointers to the processor and the
        // views, is destroyed first.
        qVextrelAudioProcessor processor;
        RecordingSpectrum spectrum;
        RecordingScope scope;
        std::unique_ptr<FooterBar> footer;
    };
}

// Controls sit at y = 12 with height 28 and 4-pixel gaps, for example channelPill at 0 to 84 and
// midButton from 88. Dividers are 12 wide, and each view's own group starts at 480.
TEST_F (FooterBarTest, LayoutPacksFromTheLeftWithViewPillAndStereoAtTheRightEnd)
{
    // name labels failure messages, because Component pointers print as addresses.
    struct Expected { juce::Component* control; int x, width; const char* name = ""; };

    const Expected common[] = {
        { &footer->channelPill, 0, 84, "channelPill" },        { &footer->midButton, 88, 64, "midButton" },      { &footer->sideButton, 156, 64, "sideButton" },
        { &footer->channelDivider, 224, 12, "channelDivider" },   { &footer->refButton, 240, 64, "refButton" },     { &footer->ghostButton, 308, 64, "ghostButton" },
        { &footer->referenceDivider, 376, 12, "referenceDivider" }, { &footer->freezeButton, 392, 84, "freezeButton" },
        { &footer->viewPill, 904, 84, "viewPill" },         { &footer->stereoButton, 992, 84, "stereoButton" },
    };

    const Expected spectrumOnly[] = {
        { &footer->spectrumDivider, 480, 12, "spectrumDivider" }, { &footer->holdButton, 496, 84, "holdButton" }, { &footer->saveButton, 584, 64, "saveButton" },
        { &footer->loadButton, 652, 64, "loadButton" },      { &footer->targetButton, 720, 84, "targetButton" },
    };

    const Expected scopeOnly[] = {
        { &footer->scopeDivider, 480, 12, "scopeDivider" }, { &footer->scalePill, 496, 64, "scalePill" }, { &footer->divisionPill, 564, 64, "divisionPill" },
        { &footer->spectralButton, 632, 84, "spectralButton" },
    };

    // Hidden controls are checked only for visibility, since their bounds do not matter.
    const auto check = [this] (const Expected& e, bool shown)
    {
        EXPECT_EQ (e.control->isVisible(), shown) << e.name;

        if (shown)
        {
            EXPECT_EQ (e.control->getBounds(), juce::Rectangle<int> (e.x, 12, e.width, 28)) << e.name;
        }
    };

    // Mode 0 is the spectrum view and mode 1 the oscilloscope.
    for (const auto mode : { 0, 1 })
    {
        SCOPED_TRACE (mode == 0 ? "spectrum view" : "oscilloscope view");
        footer->setViewMode (mode);

        for (const auto& e : common)
            check (e, true);

        for (const auto& e : spectrumOnly)
            check (e, mode == 0);

        for (const auto& e : scopeOnly)
            check (e, mode == 1);
    }

    // The fixed items take 976 (spectrum) and 892 (oscilloscope) pixels: the free space is what is
    // left between the last left-packed control and the view pill.
    footer->setViewMode (0);
    // The target button ends at 804 and the view pill starts at 904, so the 100-pixel gap equals
    // 1076 - 976.
    EXPECT_EQ (footer->viewPill.getX() - footer->targetButton.getRight(), 1076 - 976);
    footer->setViewMode (1);
    // The spectral button ends at 716, and with the 4-pixel gap the free space runs from 720 to
    // 904, giving 184 = 1076 - 892.
    EXPECT_EQ (footer->viewPill.getX() - (footer->spectralButton.getRight() + 4), 1076 - 892);
}

// Captions, toggle states and enablement of a new footer. SAVE and TARGET start disabled, and SAVE
// and LOAD do not toggle when clicked.
TEST_F (FooterBarTest, NewFooterStartsInItsDocumentedStates)
{
    const auto& f = *footer;
    EXPECT_EQ (f.viewPill.getCaption(), "SPEC");
    EXPECT_EQ (f.channelPill.getCaption(), "M/S");
    EXPECT_EQ (f.scalePill.getCaption(), "0.75X");
    EXPECT_EQ (f.divisionPill.getCaption(), "1/4");
    EXPECT_EQ (f.midButton.getButtonText(), "MID");
    EXPECT_EQ (f.sideButton.getButtonText(), "SIDE");

    struct Switch { const juce::Button* button; bool on, enabled; };
    const Switch switches[] = {
        { &f.midButton, true, true },     { &f.sideButton, true, true },    { &f.refButton, false, true },
        { &f.ghostButton, true, true },   { &f.freezeButton, false, true }, { &f.holdButton, false, true },
        { &f.saveButton, false, false },  { &f.loadButton, false, true },   { &f.targetButton, false, false },
        { &f.spectralButton, false, true }, { &f.stereoButton, false, true },
    };

    for (const auto& s : switches)
    {
        EXPECT_EQ (s.button->getToggleState(), s.on) << s.button->getButtonText();
        EXPECT_EQ (s.button->isEnabled(), s.enabled) << s.button->getButtonText();
    }

    EXPECT_FALSE (f.saveButton.getClickingTogglesState());
    EXPECT_FALSE (f.loadButton.getClickingTogglesState());
}

// Building the footer tells both views each part's state, primary first and then secondary, for
// all four on and off combinations, and the MID and SIDE toggles match the parameters.
TEST_F (FooterBarTest, BuildingTheFooterHandsThePartSwitchesToBothViews)
{
    struct Case { bool primary, secondary; };
    const Case cases[] = { { true, true }, { false, true }, { true, false }, { false, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "primary " << c.primary << ", secondary " << c.secondary);
        setParameter (processor, ParameterIDs::outputPrimaryEnable, c.primary);
        setParameter (processor, ParameterIDs::outputSecondaryEnable, c.secondary);
        clearLogs();

        makeFooter();

        // Exactly two calls are expected; one more or one fewer call, or the two calls in the
        // other order, fails the test.
        const Calls expected { c.primary ? "primary on" : "primary off", c.secondary ? "secondary on" : "secondary off" };
        EXPECT_EQ (spectrum.log.calls, expected);
        EXPECT_EQ (scope.log.calls, expected);
        EXPECT_EQ (footer->midButton.getToggleState(), c.primary);
        EXPECT_EQ (footer->sideButton.getToggleState(), c.secondary);
    }
}

TEST_F (FooterBarTest, PartSwitchesFollowClicksHostChangesAndPresetLoads)
{
    ScopedTemporaryHome home;
    PresetManager presets (processor.parameters);

    // A preset with the secondary part off, and one with both parts on.
    setParameter (processor, ParameterIDs::outputSecondaryEnable, false);
    // The two presets differ only in the secondary part, so loading one flips just that switch.
    ASSERT_TRUE (presets.savePreset ("SideOff"));
    setParameter (processor, ParameterIDs::outputSecondaryEnable, true);
    ASSERT_TRUE (presets.savePreset ("BothOn"));

    // Returns a default PresetEntry when no preset has the name.
    const auto findPreset = [&presets] (const juce::String& name)
    {
        for (const auto& entry : presets.getPresetList())
            if (entry.name == name)
                return entry;

        return PresetEntry {};
    };

    struct Step
    {
        const char* what;
        std::function<void()> act;
        const char* parameter;
        bool expectedOn;
        Calls expectedCalls;
    };

    // The steps run in order on one footer, and each step depends on the state the previous one
    // left. Each expects one call on both views for the changed part only, with the parameter and
    // its button agreeing.
    const Step steps[] = {
        { "click MID", [this] { click (footer->midButton); }, ParameterIDs::outputPrimaryEnable, false, { "primary off" } },
        { "click MID again", [this] { click (footer->midButton); }, ParameterIDs::outputPrimaryEnable, true, { "primary on" } },
        { "host turns SIDE off", [this] { setParameter (processor, ParameterIDs::outputSecondaryEnable, false); },
          ParameterIDs::outputSecondaryEnable, false, { "secondary off" } },
        { "host turns SIDE on", [this] { setParameter (processor, ParameterIDs::outputSecondaryEnable, true); },
          ParameterIDs::outputSecondaryEnable, true, { "secondary on" } },
        { "preset with SIDE off", [&] { presets.loadPreset (findPreset ("SideOff")); },
          ParameterIDs::outputSecondaryEnable, false, { "secondary off" } },
        { "preset with SIDE on", [&] { presets.loadPreset (findPreset ("BothOn")); },
          ParameterIDs::outputSecondaryEnable, true, { "secondary on" } },
        { "click SIDE", [this] { click (footer->sideButton); }, ParameterIDs::outputSecondaryEnable, false, { "secondary off" } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        clearLogs();
        step.act();

        EXPECT_EQ (parameterOn (processor, step.parameter), step.expectedOn);
        // Checks the button that belongs to the step's parameter: MID for the primary part, SIDE
        // for the secondary.
        const auto& button = juce::String (step.parameter) == ParameterIDs::outputPrimaryEnable ? footer->midButton : footer->sideButton;
        EXPECT_EQ (button.getToggleState(), step.expectedOn);
        EXPECT_EQ (spectrum.log.calls, step.expectedCalls);
        EXPECT_EQ (scope.log.calls, step.expectedCalls);
    }
}

// A picked channel mode relabels MID and SIDE and is sent to both views, to the DSP and to the
// stored display settings as an int. Modes outside 0 to 2 fall back to 0 with mid and side labels.
TEST_F (FooterBarTest, ChannelModeRelabelsAndReachesViewsEngineAndStoredSettings)
{
    struct Case { int picked; const char* primary; const char* secondary; int applied; };

    const Case cases[] = {
        { 2, "TRANS", "TONAL", 2 },
        { 2, "TRANS", "TONAL", 2 },      // the mode already shown is applied again in full
        { 1, "LEFT", "RIGHT", 1 },
        { 0, "MID", "SIDE", 0 },
        { 1, "LEFT", "RIGHT", 1 },
        { 3, "MID", "SIDE", 0 },         // unknown modes show mid/side and send 0 everywhere
        { 1, "LEFT", "RIGHT", 1 },
        { -1, "MID", "SIDE", 0 },
        { 2, "TRANS", "TONAL", 2 },
        { 1000, "MID", "SIDE", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.picked);
        clearLogs();
        // Calls onChange directly, as a pick from the pill's menu would.
        footer->channelPill.onChange (c.picked);

        EXPECT_EQ (footer->midButton.getButtonText(), c.primary);
        EXPECT_EQ (footer->sideButton.getButtonText(), c.secondary);

        const Calls expected { "channelMode " + std::to_string (c.applied) };
        EXPECT_EQ (spectrum.log.calls, expected);
        EXPECT_EQ (scope.log.calls, expected);
        EXPECT_EQ (processor.dsp.getChannelMode(), c.applied);

        // The stored value must be an int, not merely something convertible to one.
        const auto stored = processor.getDisplaySettings()[DisplayState::channelMode];
        EXPECT_TRUE (stored.isInt());
        EXPECT_EQ (static_cast<int> (stored), c.applied);
    }
}

// Switching to the oscilloscope sends the current scale, 0.75 from the initial "0.75X", only when
// the mode actually changes. setViewMode never fires onViewModeChanged, while a pick on the view
// pill switches the footer and then reports.
TEST_F (FooterBarTest, ViewModeSwapsTheViewControlsAndSendsTheScaleOnlyOnAChange)
{
    std::vector<int> reported;
    footer->onViewModeChanged = [&reported] (int mode) { reported.push_back (mode); };
    clearLogs();

    footer->setViewMode (1);
    EXPECT_EQ (scope.log.calls, Calls { "scale 0.75" });
    EXPECT_EQ (footer->viewPill.getSelectedIndex(), 1);
    EXPECT_TRUE (reported.empty()) << "setViewMode reports nothing";

    clearLogs();
    footer->setViewMode (1);
    EXPECT_TRUE (scope.log.calls.empty()) << "the same view again does nothing";

    // The view pill's pick switches the footer and then reports.
    footer->viewPill.onChange (0);
    EXPECT_EQ (footer->getViewMode(), 0);
    EXPECT_EQ (reported, std::vector<int> { 0 });
    EXPECT_TRUE (footer->holdButton.isVisible());

    // A scale index out of range is not sent; an unknown view mode means the spectrum.
    footer->scalePill.setSelectedIndex (9);
    clearLogs();
    // The scale pill holds index 9, which is outside the scale table, so switching to the
    // oscilloscope sends no scale at all.
    footer->setViewMode (1);
    EXPECT_TRUE (scope.log.calls.empty());
    // Mode 7 is unknown and falls back to the spectrum view, with the spectrum's controls shown
    // and the scope's hidden.
    footer->setViewMode (7);
    EXPECT_EQ (footer->getViewMode(), 0);
    EXPECT_TRUE (footer->holdButton.isVisible());
    EXPECT_FALSE (footer->scalePill.isVisible());
}

// Each control's call reaches only the views it concerns: GHOST and FREEZE go to both, HOLD and
// SAVE to the spectrum, and scale, division and SPECTRAL to the scope. Scale index 4 sends 5,
// while indices outside the tables send nothing.
TEST_F (FooterBarTest, ControlsActOnTheirViews)
{
    struct Step
    {
        const char* what;
        std::function<void()> act;
        Calls spectrumCalls, scopeCalls;
    };

    const Step steps[] = {
        { "GHOST off", [this] { click (footer->ghostButton); }, { "ghost off" }, { "ghost off" } },
        { "FREEZE on", [this] { click (footer->freezeButton); }, { "frozen on" }, { "frozen on" } },
        { "HOLD on", [this] { click (footer->holdButton); }, { "peakHold on" }, {} },
        { "SAVE", [this] { click (footer->saveButton); }, { "saveTarget" }, {} },
        { "scale 5x", [this] { footer->scalePill.onChange (4); }, {}, { "scale 5" } },
        { "scale beyond the table", [this] { footer->scalePill.onChange (5); }, {}, {} },
        { "division 8bar", [this] { footer->divisionPill.onChange (7); }, {}, { "division 7" } },
        { "division beyond the table", [this] { footer->divisionPill.onChange (8); }, {}, {} },
        { "division below the table", [this] { footer->divisionPill.onChange (-1); }, {}, {} },
        { "SPECTRAL on", [this] { click (footer->spectralButton); }, {}, { "spectral on" } },
        { "REF has no action of its own", [this] { click (footer->refButton); }, {}, {} },
        { "STEREO has no action of its own", [this] { click (footer->stereoButton); }, {}, {} },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        clearLogs();
        step.act();
        EXPECT_EQ (spectrum.log.calls, step.spectrumCalls);
        EXPECT_EQ (scope.log.calls, step.scopeCalls);
    }
}

TEST_F (FooterBarTest, HoldEnablesSaveAndALoadedCurveEnablesTarget)
{
    // HOLD's toggle drives SAVE's enablement, on then off again.
    click (footer->holdButton);
    EXPECT_TRUE (footer->saveButton.isEnabled());
    click (footer->holdButton);
    EXPECT_FALSE (footer->saveButton.isEnabled());

    // A cancelled load changes nothing.
    click (footer->loadButton);
    EXPECT_FALSE (footer->loadButton.getToggleState()) << "LOAD is a push button";
    // The spectrum keeps LOAD's completion callback. std::exchange below takes it and clears the
    // slot, so the next load can store a fresh one.
    ASSERT_TRUE (spectrum.pendingLoad != nullptr);
    clearLogs();
    // Completing with false means the load was cancelled: TARGET stays disabled and the views
    // receive no calls.
    std::exchange (spectrum.pendingLoad, nullptr) (false);
    EXPECT_FALSE (footer->targetButton.isEnabled());
    EXPECT_TRUE (spectrum.log.calls.empty());

    // A loaded curve enables TARGET, switches it on and shows the curve, without TARGET's click.
    click (footer->loadButton);
    clearLogs();
    // A successful completion enables TARGET, turns it on and shows the curve, and reports only
    // targetVisible to the spectrum.
    std::exchange (spectrum.pendingLoad, nullptr) (true);
    EXPECT_TRUE (footer->targetButton.isEnabled());
    EXPECT_TRUE (footer->targetButton.getToggleState());
    EXPECT_EQ (spectrum.log.calls, Calls { "targetVisible on" });

    clearLogs();
    click (footer->targetButton);
    EXPECT_EQ (spectrum.log.calls, Calls { "targetVisible off" });

    // A load that completes after the footer is gone touches nothing.
    click (footer->loadButton);
    // The completion is kept across the footer's destruction. Calling it afterwards must reach
    // neither view.
    auto lateCompletion = std::exchange (spectrum.pendingLoad, nullptr);
    footer.reset();
    clearLogs();
    lateCompletion (true);
    EXPECT_TRUE (spectrum.log.calls.empty());
}

// Steps share one footer and run in order. Losing the side-chain disables REF and GHOST and sends
// "ghost off" while keeping GHOST's toggle. Regaining it sends "ghost on" only if GHOST is still
// toggled on.
TEST_F (FooterBarTest, SideChainAvailabilityGatesReferenceAndGhost)
{
    struct Step { const char* what; bool ghostOn, available; Calls expected; };

    const Step steps[] = {
        { "no side-chain hides the ghost", true, false, { "ghost off" } },
        { "reconnecting restores it", true, true, { "ghost on" } },
        { "with GHOST off it stays hidden", false, true, { "ghost off" } },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        footer->ghostButton.setToggleState (step.ghostOn, juce::dontSendNotification);
        clearLogs();

        footer->setSidechainAvailable (step.available);

        EXPECT_EQ (footer->refButton.isEnabled(), step.available);
        EXPECT_EQ (footer->ghostButton.isEnabled(), step.available);
        EXPECT_EQ (footer->ghostButton.getToggleState(), step.ghostOn);
        EXPECT_EQ (spectrum.log.calls, step.expected);
        EXPECT_EQ (scope.log.calls, step.expected);
    }

    // Logs are not cleared here, so they still hold the last step's "ghost off". Setting REF from
    // code must add nothing to them.
    footer->setReferenceState (true);
    EXPECT_TRUE (footer->refButton.getToggleState());
    EXPECT_TRUE (spectrum.log.calls == Calls { "ghost off" }) << "REF set by code tells nobody";
}

TEST_F (FooterBarTest, EachControlPushesItsHintOnEntryAndReleasesItOnExit)
{
    HintManager hints;
    ShownHints shown;
    shown.attachTo (hints);
    footer->setHintManager (&hints);
    footer->setViewMode (1);    // the oscilloscope's controls are hint targets too

    // Each hint string is the action and the description separated by a vertical bar.
    expectHintWhileInside (*footer, shown, {
        { &footer->viewPill, "CLICK | KEY V|Spectrum  |  Oscilloscope" },
        { &footer->channelPill, "CLICK | KEY Tab|M/S  |  L/R  |  Transient" },
        { &footer->midButton, "CLICK | KEY 1|Show / hide Ch1" },
        { &footer->sideButton, "CLICK | KEY 2|Show / hide Ch2" },
        { &footer->refButton, "CLICK | KEY R|Reference overlay (sidechain required)" },
        { &footer->ghostButton, "CLICK | KEY G|Show / hide ghost spectrum" },
        { &footer->freezeButton, "CLICK | KEY Z|Freeze / resume display" },
        { &footer->holdButton, "CLICK | KEY H|Infinite peak hold" },
        { &footer->saveButton, "CLICK|Save peak hold as target curve" },
        { &footer->loadButton, "CLICK|Load target curve from file" },
        { &footer->targetButton, "CLICK | KEY T|Show / hide target curve" },
        { &footer->stereoButton, "CLICK|Stereo metering panel" },
        { &footer->scalePill, "CLICK|Vertical amplitude scale" },
        { &footer->divisionPill, "CLICK|Time division (musical)" },
        { &footer->spectralButton, "CLICK | KEY C|Spectral coloring on waveform" },
    });

    // Moving straight from one control to the next replaces the hint; dividers and the footer
    // itself push nothing.
    shown.shown.clear();
    // Entering SIDE straight after MID, with no exit in between, replaces MID's hint.
    footer->mouseEnter (mouseEventFor (footer->midButton));
    footer->mouseEnter (mouseEventFor (footer->sideButton));
    EXPECT_EQ (shown.current(), "CLICK | KEY 2|Show / hide Ch2");
    // The footer's own exit event is passed in, and it must not release the control's hint. Only
    // the control's exit returns the hint to "HOVER|default".
    footer->mouseExit (mouseEventFor (*footer));
    EXPECT_EQ (shown.current(), "CLICK | KEY 2|Show / hide Ch2") << "the footer's own exit releases nothing";
    footer->mouseExit (mouseEventFor (footer->sideButton));
    EXPECT_EQ (shown.current(), "HOVER|default");

    shown.shown.clear();
    // Dividers and the footer itself are entered one after another, and none of them may push a
    // hint.
    for (auto* quiet : std::initializer_list<juce::Component*> { &footer->channelDivider, &footer->referenceDivider,
                                                                 &footer->scopeDivider, footer.get() })
        footer->mouseEnter (mouseEventFor (*quiet));

    EXPECT_TRUE (shown.shown.empty());
}

// Entering with no manager does nothing. A hint pushed to a manager that is then destroyed must
// still be released without harm when the footer goes; reaching SUCCEED is the pass.
TEST_F (FooterBarTest, HintsNeedAManagerAndAHintMayOutliveIt)
{
    footer->mouseEnter (mouseEventFor (footer->midButton));   // no manager: nothing happens

    {
        HintManager hints;
        footer->setHintManager (&hints);
        footer->mouseEnter (mouseEventFor (footer->midButton));
    }

    footer.reset();    // releases a hint whose manager is already gone
    SUCCEED();
}

// Channel mode keeps 0 to 2 and maps anything else to 0. Scale clamps to 0 to 4 and division to 0
// to 7. The scale values for indices 0 to 4 are 0.5, 0.75, 1, 2 and 5, and any other index gives
// 1.0, so -1 clamps to index 0 but its value is 1.0, not 0.5.
TEST (FooterBarBounds, StoredIndicesAreBoundedToWhatTheControlsHold)
{
    struct Case { int value, channel, scale, division; float scaleValue; };

    const Case cases[] = {
        { -1, 0, 0, 0, 1.0f },  { 0, 0, 0, 0, 0.5f }, { 1, 1, 1, 1, 0.75f }, { 2, 2, 2, 2, 1.0f },
        { 3, 0, 3, 3, 2.0f },   { 4, 0, 4, 4, 5.0f }, { 5, 0, 4, 5, 1.0f },  { 7, 0, 4, 7, 1.0f },
        { 8, 0, 4, 7, 1.0f },   { 1 << 30, 0, 4, 7, 1.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (FooterBar::boundChannelMode (c.value), c.channel);
        EXPECT_EQ (FooterBar::boundScaleIndex (c.value), c.scale);
        EXPECT_EQ (FooterBar::boundDivisionIndex (c.value), c.division);
        EXPECT_FLOAT_EQ (FooterBar::verticalScaleForIndex (c.value), c.scaleValue);
    }
}

TEST (FooterBarWithTheRealViews, PartSwitchesShowAndHideTheCurvesOfBothViews)
{
    qVextrelAudioProcessor processor;
    OscilloscopeTesting::Scope scope, expectedScope;
    SpectrumAnalyzer spectrum, expectedSpectrum;
    FooterBar footer (processor, &spectrum, &scope.view);

    // Left and right differ, so that both parts carry signal. Each view has a twin that gets
    // the same audio and is switched directly: it shows what the footer's view must show.
    for (auto* s : { &scope, &expectedScope })
        s->feedConstant ((int) OscilloscopeTesting::rate / 4, 0.6f, 0.2f);

    // Each analyzer is shown, sized and given a rate, then fed 40 blocks of 768 noise samples with
    // a timer tick after each block.
    for (auto* analyzer : { &spectrum, &expectedSpectrum })
    {
        analyzer->setVisible (true);
        analyzer->setSize (900, 400);
        analyzer->setSampleRate (48000.0);
        analyzer->timerCallback();

        // The generator is re-seeded with 7 for each analyzer, so the two twins receive identical
        // samples.
        juce::Random random (7);

        for (int tick = 0; tick < 40; ++tick)
        {
            juce::AudioBuffer<float> block (2, 768);

            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const auto noise = random.nextFloat() - 0.5f;
                // Left and right carry the same noise at 0.5 and 0.1, so their mid and side parts
                // both differ from zero.
                block.setSample (0, i, 0.5f * noise);
                block.setSample (1, i, 0.1f * noise);
            }

            analyzer->pushSamples (block);
            analyzer->timerCallback();
        }
    }

    // Counts pixels that differ between the two rendered views, which have the same size.
    const auto differingPixels = [] (juce::Component& a, juce::Component& b)
    {
        const auto imageA = ImageProbes::render (a);
        const auto imageB = ImageProbes::render (b);
        int count = 0;

        for (int y = 0; y < imageA.getHeight(); ++y)
            for (int x = 0; x < imageA.getWidth(); ++x)
                count += imageA.getPixelAt (x, y) != imageB.getPixelAt (x, y) ? 1 : 0;

        return count;
    };

    // The expected twin appears twice, as the controls to switch and as the component to render.
    struct Twin { const char* name; juce::Component& view; IVisualizerControls& expected; juce::Component& expectedView; };

    const Twin twins[] = {
        { "oscilloscope", scope.view, expectedScope.view, expectedScope.view },
        { "spectrum", spectrum, expectedSpectrum, expectedSpectrum },
    };

    struct Step { const char* what; std::function<void()> act; bool primaryShown, secondaryShown; };

    // Steps run in order and build on each other, so after the host turns the primary part off,
    // MID's click turns it back on.
    const Step steps[] = {
        { "both parts on", [] {}, true, true },
        { "host turns the primary part off", [&] { setParameter (processor, ParameterIDs::outputPrimaryEnable, false); }, false, true },
        { "MID clicked back on", [&] { footer.midButton.triggerClick(); pumpMessages(); }, true, true },
        { "SIDE clicked off", [&] { footer.sideButton.triggerClick(); pumpMessages(); }, true, false },
    };

    for (const auto& step : steps)
    {
        step.act();

        for (const auto& twin : twins)
        {
            SCOPED_TRACE (juce::String (step.what) + ", " + twin.name);

            // Each part really draws: the other state of a switch changes the picture.
            twin.expected.setShowPrimary (! step.primaryShown);
            twin.expected.setShowSecondary (step.secondaryShown);
            // Rendering with the primary part flipped must differ, which proves that the primary
            // part really draws.
            EXPECT_GT (differingPixels (twin.view, twin.expectedView), 0);
            twin.expected.setShowPrimary (step.primaryShown);
            twin.expected.setShowSecondary (! step.secondaryShown);
            // The same check for the secondary part.
            EXPECT_GT (differingPixels (twin.view, twin.expectedView), 0);

            twin.expected.setShowSecondary (step.secondaryShown);
            // With both switches matching the step, the footer's view must render pixel for pixel
            // like its twin.
            EXPECT_EQ (differingPixels (twin.view, twin.expectedView), 0);
        }
    }
}
