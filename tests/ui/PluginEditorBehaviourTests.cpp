// The open editor: its keys, the side-chain poll, presets' display states, the preference
// panel, the dialogs, and what closing leaves behind.
#include "EditorTestSupport.h"
#include "core/ChannelMode.h"
#include "views/ThemePalette.h"

namespace
{
    using namespace EditorTestSupport;

    // Fixture for each test: a fresh ScopedTemporaryHome and a fresh processor. The members are
    // built in the order they are declared and destroyed in the reverse order, so the processor is
    // built after the temporary home and destroyed before it.
    class EditorBehaviour : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            // Some tests write the process-wide static juce::ModifierKeys::currentModifiers.
            // Without this reset, a Ctrl left held by one test would still count as held in every
            // test that runs after it.
            juce::ModifierKeys::currentModifiers = {};
        }

        static juce::File presetFolder()
        {
            // The save-dialog tests look for named preset files in this folder. It sits under the
            // user application data directory, so each file lands beside any other preset saved
            // there.
            return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                       .getChildFile ("KelmoAudio/qVextrel/Presets");
        }

        ScopedTemporaryHome home;
        qVextrelAudioProcessor processor;
    };

    // A right-button or band-strip audition still held when the host closes the window would
    // leave the engine filtering the output with nothing left to end it; the reference would
    // leave the side chain in place of the mix in everything rendered with the window closed.
    TEST_F (EditorBehaviour, ClosingEndsBothAuditionsAndTheReferenceAndEmptiesTheSinkRegistry)
    {
        OpenEditor editor (processor);
        auto& spectrum = editor->getSpectrumAnalyzer();

        // The connection flag is only picked up by the editor's timer tick. Without the tick, R
        // would run against the editor's old idea of the side chain.
        processor.sidechainConnected = true;
        editor->timerCallback();
        ASSERT_TRUE (editor->keyPressed (juce::KeyPress ('r'), editor.get()));
        EXPECT_TRUE (processor.referenceMode.load());

        // Both callbacks are the ones the spectrum view fires on a right-button hold and on a
        // band-strip hold. The true flag starts each audition, and the numbers pass through to the
        // engine as the requested frequency and Q.
        spectrum.onFrequencyAudition (true, 440.0f, 4.0f);
        spectrum.onBandAudition (true, 1000.0f, 0.7f);

        EXPECT_TRUE (processor.dsp.getFrequencyAudition().isEnabled());
        EXPECT_FLOAT_EQ (processor.dsp.getFrequencyAudition().getRequestedFrequency(), 440.0f);
        EXPECT_FLOAT_EQ (processor.dsp.getFrequencyAudition().getRequestedQ(), 4.0f);
        EXPECT_TRUE (processor.dsp.getBandAudition().isEnabled());
        EXPECT_FLOAT_EQ (processor.dsp.getBandAudition().getRequestedFrequency(), 1000.0f);

        // While the window is open the processor counts three audio sinks and a ghost sink.
        // Closing must take every one of them down to zero.
        EXPECT_EQ (processor.getNumAudioSinks(), 3);
        EXPECT_TRUE (processor.hasGhostSink());

        // Closing stands in for the host closing the window while both auditions and the reference
        // are still on. Every flag below must be off afterwards, with nothing more from the
        // editor.
        editor.close();

        EXPECT_FALSE (processor.dsp.getFrequencyAudition().isEnabled());
        EXPECT_FALSE (processor.dsp.getBandAudition().isEnabled());
        EXPECT_FALSE (processor.referenceMode.load());
        EXPECT_EQ (processor.getNumAudioSinks(), 0);
        EXPECT_FALSE (processor.hasGhostSink());
    }

    TEST_F (EditorBehaviour, SidechainChangesEnableReferenceAndGhostAndSwitchReferenceOff)
    {
        OpenEditor editor (processor);
        auto& footer = editor->getFooterBar();

        // The first tick reports the state even when nothing is connected.
        editor->timerCallback();
        EXPECT_FALSE (footer.refButton.isEnabled());
        EXPECT_FALSE (footer.ghostButton.isEnabled());

        // R works without a side-chain; the next change switches the reference off again.
        EXPECT_TRUE (editor->getUIController().keyPressed (juce::KeyPress ('r')));
        EXPECT_TRUE (footer.refButton.getToggleState());
        EXPECT_TRUE (processor.referenceMode.load());

        // Connecting the side chain enables REF and GHOST. The same tick clears the reference that
        // R switched on while nothing was connected, so the toggle and the processor flag both
        // fall back to off.
        processor.sidechainConnected = true;
        editor->timerCallback();

        EXPECT_TRUE (footer.refButton.isEnabled());
        EXPECT_TRUE (footer.ghostButton.isEnabled());
        EXPECT_FALSE (footer.refButton.getToggleState());
        EXPECT_FALSE (processor.referenceMode.load());

        // The REF switch's click sets the processor's flag.
        footer.refButton.setToggleState (true, juce::dontSendNotification);
        footer.refButton.onClick();
        EXPECT_TRUE (processor.referenceMode.load());

        // Disconnecting clears the reference and disables REF in the same tick. The flag is off
        // even though the switch was on.
        processor.sidechainConnected = false;
        editor->timerCallback();
        EXPECT_FALSE (processor.referenceMode.load());
        EXPECT_FALSE (footer.refButton.getToggleState());
        EXPECT_FALSE (footer.refButton.isEnabled());
    }

    // On X11 a lone Ctrl press reaches the editor only as a change of the modifier keys.
    TEST_F (EditorBehaviour, CtrlPressFlipsTheReferenceOncePerPressOnlyWithASidechain)
    {
        OpenEditor editor (processor);
        // This first tick records that nothing is connected. Without it, the Ctrl presses below
        // would be checked against an editor that had not yet polled the side chain.
        editor->timerCallback();

        const auto pressCtrl = [&] (bool down)
        {
            // The static is written before the editor is told, so the argument and what the editor
            // can read back from juce::ModifierKeys agree.
            juce::ModifierKeys::currentModifiers = down ? juce::ModifierKeys (juce::ModifierKeys::ctrlModifier) : juce::ModifierKeys();
            editor->modifierKeysChanged (juce::ModifierKeys::currentModifiers);
        };

        pressCtrl (true);
        pressCtrl (false);
        EXPECT_FALSE (processor.referenceMode.load()) << "no side-chain: Ctrl does nothing";

        processor.sidechainConnected = true;
        editor->timerCallback();

        // With a side chain, the first transition to Ctrl down flips the reference on. The footer
        // switch follows the processor flag.
        pressCtrl (true);
        EXPECT_TRUE (processor.referenceMode.load());
        EXPECT_TRUE (editor->getFooterBar().refButton.getToggleState());

        // Holding Ctrl while the key state changes flips nothing more.
        editor->keyStateChanged (true, editor.get());
        pressCtrl (true);
        EXPECT_TRUE (processor.referenceMode.load());

        pressCtrl (false);
        pressCtrl (true);
        EXPECT_FALSE (processor.referenceMode.load());
        EXPECT_FALSE (editor->getFooterBar().refButton.getToggleState());
    }

    TEST_F (EditorBehaviour, EscapeRevertsAndClosesAnOpenPreferencePanelOnly)
    {
        OpenEditor editor (processor);
        const juce::KeyPress escape (juce::KeyPress::escapeKey);

        // With no panel open, Escape is not handled and keyPressed returns false, so the host
        // still receives the key.
        EXPECT_FALSE (editor->keyPressed (escape, editor.get())) << "nothing to close: the key travels on";

        editor->togglePreferencePanel();
        ASSERT_NE (editor->getPreferencePanel(), nullptr);
        ASSERT_NE (editor->getPanelBackdrop(), nullptr);
        // The panel is 350 by 398 at x = 1100 - 358 = 742 and y = 36. Its right edge is at 1092, 8
        // px in from the right edge of the 1100 px window. The backdrop covers the whole editor so
        // that it catches clicks outside the panel.
        EXPECT_EQ (editor->getPreferencePanel()->getBounds(), juce::Rectangle<int> (1100 - 358, 36, 350, 398));
        EXPECT_EQ (editor->getPanelBackdrop()->getBounds(), editor->getLocalBounds());

        const auto minDb = editor->getSpectrumAnalyzer().getMinDb();
        // The lower dB bound is dropped by 20 dB while the panel is open. This gives Escape a
        // change to revert.
        editor->getSpectrumAnalyzer().setDbRange (minDb - 20.0f, editor->getSpectrumAnalyzer().getMaxDb());

        // Shift+Escape is not treated as Escape. It returns false and the panel stays open.
        EXPECT_FALSE (editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey, juce::ModifierKeys::shiftModifier, 0), editor.get()));
        ASSERT_NE (editor->getPreferencePanel(), nullptr);

        // Plain Escape both closes the panel and restores the lower dB bound saved when it opened.
        // The check that follows compares against that saved value.
        EXPECT_TRUE (editor->keyPressed (escape, editor.get()));
        EXPECT_EQ (editor->getPreferencePanel(), nullptr);
        EXPECT_EQ (editor->getPanelBackdrop(), nullptr);
        EXPECT_FLOAT_EQ (editor->getSpectrumAnalyzer().getMinDb(), minDb);
    }

    TEST_F (EditorBehaviour, SettingsButtonAndBackdropCloseThePanelTheyBelongTo)
    {
        OpenEditor editor (processor);

        editor->togglePreferencePanel();
        ASSERT_NE (editor->getPreferencePanel(), nullptr);
        editor->togglePreferencePanel();
        EXPECT_EQ (editor->getPreferencePanel(), nullptr);
        EXPECT_EQ (editor->getPanelBackdrop(), nullptr);

        // The backdrop's handler deletes the backdrop itself.
        editor->togglePreferencePanel();
        auto* backdrop = editor->getPanelBackdrop();
        ASSERT_NE (backdrop, nullptr);
        // Both the event component and the originating component are the backdrop itself. Its
        // mouseDown deletes the backdrop, so the pointer is not used again after this call.
        backdrop->mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                               backdrop, backdrop, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
        EXPECT_EQ (editor->getPreferencePanel(), nullptr);
        EXPECT_EQ (editor->getPanelBackdrop(), nullptr);

        // Saving hands the settings and the theme to the processor's tree.
        editor->togglePreferencePanel();
        // Calling onSaved directly stands in for the panel's save action.
        editor->getPreferencePanel()->onSaved();
        const auto tree = processor.getDisplaySettings();
        EXPECT_EQ ((int) tree["uiTheme"], ThemePalette::themeIndex);
        // Order 13 is the default analysis size, 2^13 = 8192, so the saved tree carries the
        // window's current order as well as the theme.
        EXPECT_EQ ((int) tree["fftOrder"], 13);
    }

    // One preset case: the properties of the "Display" element, then what the spectrum, the pills
    // and the view must show once it is applied.
    struct PresetCase
    {
        const char* name;
        std::initializer_list<std::pair<const char*, juce::var>> display;
        int fftOrder;
        const char* fftCaption;
        float curveDecay;
        int decayPill;
        float slopeDb;
        int viewMode;
        bool stored;   // the key reaches the project's display settings
    };

    // A preset's "Display" element, as the preset manager hands it over.
    TEST_F (EditorBehaviour, PresetDisplayStatesApplyWhatTheyHoldBounded)
    {
        // Accepted values are bounded: orders are clamped to 11..14, so 20 becomes 14 (16384) and
        // 3 becomes 11 (2048). Values that are not whole, not finite, or too large for a float
        // (1e300) are dropped, and the defaults stay (order 13, decay 0.95, slope 0). A decay that
        // matches no pill item, such as 0.9, is applied, and the decay pill keeps its previous
        // index 2.
        const PresetCase cases[] {
            { "FFT order beyond the range", { { "fftOrder", 20 } },             14, "16384", 0.95f, 2, 0.0f, 0, true },
            { "FFT order below the range",  { { "fftOrder", 3 } },              11, "2048",  0.95f, 2, 0.0f, 0, true },
            { "FFT order not whole",        { { "fftOrder", 12.5 } },           13, "8192",  0.95f, 2, 0.0f, 0, false },
            { "only the view",              { { "viewMode", 1 } },              13, "8192",  0.95f, 2, 0.0f, 1, true },
            { "decay between the items",    { { "curveDecay", 0.9 } },          13, "8192",  0.9f,  2, 0.0f, 0, true },
            { "decay of an item",           { { "curveDecay", 0.85 } },         13, "8192",  0.85f, 1, 0.0f, 0, true },
            { "decay not finite",           { { "curveDecay", "nan" } },        13, "8192",  0.95f, 2, 0.0f, 0, false },
            { "decay beyond float",         { { "curveDecay", 1.0e300 } },      13, "8192",  0.95f, 2, 0.0f, 0, false },
            { "slope infinite",             { { "slopeDb", "-inf" } },          13, "8192",  0.95f, 2, 0.0f, 0, false },
            { "slope of an item",           { { "slopeDb", 3.0 } },             13, "8192",  0.95f, 2, 3.0f, 0, true },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // Each case starts from an empty "DisplaySettings" tree. This lets the property count
            // below tell a stored key from a rejected one.
            processor.replaceDisplaySettings (juce::ValueTree ("DisplaySettings"));
            OpenEditor editor (processor);

            juce::ValueTree display ("Display");

            for (const auto& [key, value] : c.display)
                display.setProperty (key, value, nullptr);

            // The editor installs this callback on the preset manager. The assertion stops the
            // case if it is empty, since calling an empty function would throw.
            ASSERT_TRUE (editor->getPresetManager().applyDisplayState);
            editor->getPresetManager().applyDisplayState (display);

            auto& spectrum = editor->getSpectrumAnalyzer();
            EXPECT_EQ (spectrum.getFftOrder(), c.fftOrder);
            EXPECT_EQ (editor->getHintBar().fftPill.getCaption(), c.fftCaption);
            EXPECT_FLOAT_EQ (spectrum.getCurveDecay(), c.curveDecay);
            EXPECT_EQ (editor->getHintBar().decayPill.getSelectedIndex(), c.decayPill);
            EXPECT_FLOAT_EQ (spectrum.getSlopeDb(), c.slopeDb);
            EXPECT_EQ (editor->getViewMode(), c.viewMode);
            EXPECT_EQ (editor->getFooterBar().getViewMode(), c.viewMode);
            // The FFT pill is shown only in the spectrum view (mode 0). A preset that switches to
            // the oscilloscope hides it.
            EXPECT_EQ (editor->getHintBar().fftPill.isVisible(), c.viewMode == 0);

            // Applying leaves the settings file alone; the project's display settings get what
            // the window now shows, so that a project saved with the window open holds it.
            EXPECT_FALSE (ScopedTemporaryHome::settingsFile().exists());
            const auto tree = processor.getDisplaySettings();
            // An accepted key is written as the tree's only property. A rejected key leaves the
            // tree with none.
            ASSERT_EQ (tree.getNumProperties(), c.stored ? 1 : 0);

            if (c.stored)
            {
                const auto key = tree.getPropertyName (0);
                EXPECT_EQ (key.toString(), c.display.begin()->first);
                // The stored value is the bounded one the editor reports, not the raw input. For
                // example, order 20 is stored as 14.
                EXPECT_EQ (tree[key], editor->createDisplayState()[key]);
            }

            editor.close();
            // Closing writes the settings file. Deleting it keeps the no-file check above valid
            // for the next case.
            ScopedTemporaryHome::settingsFile().deleteFile();
        }
    }

    TEST_F (EditorBehaviour, NextPickInTheDecayPillReplacesAPresetsOddDecay)
    {
        OpenEditor editor (processor);
        juce::ValueTree display ("Display");
        // A decay of 0.9 matches no pill item, so the pill stays on its previous index while the
        // spectrum uses 0.9.
        display.setProperty ("curveDecay", 0.9, nullptr);
        editor->applyDisplayState (display);

        // Only onChange is called, with index 1 (0.85). The handler alone must replace the odd 0.9
        // in both the spectrum and the settings file.
        editor->getHintBar().decayPill.onChange (1);
        EXPECT_FLOAT_EQ (editor->getSpectrumAnalyzer().getCurveDecay(), 0.85f);
        EXPECT_EQ (ScopedTemporaryHome::readSettingsFile().at ("curveDecay").getFloatValue(), 0.85f);
    }

    /** A pick in a pill's menu: the pill stores the index, then reports it. */
    void pick (DropdownPill& pill, int index)
    {
        // The index is set before onChange, as a real menu pick would. Handlers that read the pill
        // back then see the new selection.
        pill.setSelectedIndex (index);
        pill.onChange (index);
    }

    // One shortcut case: an optional setup step that must return true, then a check of the
    // window's state after the key.
    struct KeyCase
    {
        const char* name;
        juce::KeyPress key;
        std::function<bool (qVextrelAudioProcessorEditor&)> before;   // false: skip the case
        std::function<bool (qVextrelAudioProcessorEditor&)> after;
    };

    // The shortcuts as the editor binds them (the action table itself has its own tests).
    TEST_F (EditorBehaviour, ShortcutsActOnTheWindowsControls)
    {
        // F and D wrap around. Order 14 (16384, pill index 3) steps to 11 (2048), and decay 0.99
        // (index 3) steps to 0.0 (index 0). The G case ticks with no side chain, which leaves
        // GHOST toggled on but disabled. G still toggles it off.
        const KeyCase cases[] {
            { "F wraps from 16384 to 2048", juce::KeyPress ('f'),
              [] (auto& e) { pick (e.getHintBar().fftPill, 3); return e.getSpectrumAnalyzer().getFftOrder() == 14; },
              [] (auto& e) { return e.getSpectrumAnalyzer().getFftOrder() == 11 && e.getHintBar().fftPill.getCaption() == "2048"; } },
            { "D wraps from 0.99 to 0", juce::KeyPress ('d'),
              [] (auto& e) { pick (e.getHintBar().decayPill, 3); return e.getSpectrumAnalyzer().getCurveDecay() == 0.99f; },
              [] (auto& e) { return e.getSpectrumAnalyzer().getCurveDecay() == 0.0f && e.getHintBar().decayPill.getSelectedIndex() == 0; } },
            { "O steps the overlap", juce::KeyPress ('o'), {},
              [] (auto& e) { return e.getSpectrumAnalyzer().getOverlapFactor() == 8; } },
            { "S steps the slope", juce::KeyPress ('s'), {},
              [] (auto& e) { return e.getSpectrumAnalyzer().getSlopeDb() == 3.0f; } },
            { "V shows the oscilloscope and its footer controls", juce::KeyPress ('v'), {},
              [] (auto& e) { return e.getViewMode() == 1 && e.getFooterBar().getViewMode() == 1 && e.getOscilloscope().isVisible(); } },
            { "C does nothing in the spectrum view", juce::KeyPress ('c'), {},
              [] (auto& e) { return ! e.getOscilloscope().getSpectralColoring(); } },
            { "C colours the oscilloscope", juce::KeyPress ('c'),
              [] (auto& e) { e.getUIController().keyPressed (juce::KeyPress ('v')); return true; },
              [] (auto& e) { return e.getOscilloscope().getSpectralColoring() && e.getFooterBar().spectralButton.getToggleState(); } },
            { "T does nothing without a target curve", juce::KeyPress ('t'), {},
              [] (auto& e) { return ! e.getFooterBar().targetButton.getToggleState(); } },
            { "H holds peaks", juce::KeyPress ('h'), {},
              [] (auto& e) { return e.getSpectrumAnalyzer().isPeakHold() && e.getFooterBar().holdButton.getToggleState(); } },
            { "G switches the ghost while GHOST is disabled", juce::KeyPress ('g'),
              [] (auto& e) { e.timerCallback(); return e.getFooterBar().ghostButton.getToggleState() && ! e.getFooterBar().ghostButton.isEnabled(); },
              [] (auto& e) { return ! e.getFooterBar().ghostButton.getToggleState(); } },
            { "Z freezes both views", juce::KeyPress ('z'), {},
              [] (auto& e) { return e.getSpectrumAnalyzer().isFrozen() && e.getOscilloscope().isFrozen() && e.getFooterBar().freezeButton.getToggleState(); } },
            { "P shows the overlay", juce::KeyPress ('p'), {},
              [] (auto& e) { return e.isPerformanceDisplayVisible() && e.getPerformanceDisplay().isVisible(); } },
            { "Tab steps the channel mode everywhere", juce::KeyPress (juce::KeyPress::tabKey), {},
              [] (auto& e) { return e.getFooterBar().channelPill.getSelectedIndex() == 1 && e.getOscilloscope().getChannelMode() == 1; } },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            // A pick writes the settings file, and the tree holds display state. Both are cleared
            // so that no earlier case leaks into this one.
            processor.replaceDisplaySettings (juce::ValueTree ("DisplaySettings"));
            ScopedTemporaryHome::settingsFile().deleteFile();
            OpenEditor editor (processor);

            if (c.before)
            {
                // An assertion failure here returns from the whole test, so the cases after a
                // failed setup are not run.
                ASSERT_TRUE (c.before (*editor));
            }

            // Every listed shortcut must report the key as handled.
            EXPECT_TRUE (editor->keyPressed (c.key, editor.get()));
            EXPECT_TRUE (c.after (*editor));
        }

        OpenEditor editor (processor);
        // Shift+R and an unbound key are not consumed, so the host receives them, and neither
        // touches the reference.
        EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('r', juce::ModifierKeys::shiftModifier, 'R'), editor.get()));
        EXPECT_FALSE (editor->keyPressed (juce::KeyPress ('x'), editor.get()));
        EXPECT_FALSE (processor.referenceMode.load());
    }

    // Two plug-in instances with their windows open; the process has one default look-and-feel.
    TEST_F (EditorBehaviour, ClosingOneOfTwoWindowsLeavesTheOtherItsLookAndFeel)
    {
        qVextrelAudioProcessor otherProcessor;
        OpenEditor first (processor);
        OpenEditor second (otherProcessor);

        auto& firstLook = first->getEditorLookAndFeel();
        // The window opened last installs its look-and-feel as the process default.
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &second->getEditorLookAndFeel());

        second.close();
        // Closing the second window hands the default back to the first. The first window and its
        // footer still draw with their own look-and-feel.
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &firstLook);
        EXPECT_EQ (&first->getLookAndFeel(), &firstLook);
        EXPECT_EQ (&first->getFooterBar().getLookAndFeel(), &firstLook);

        // Fonts resolve through the default look-and-feel: still the embedded face.
        const auto embedded = qVextrelLookAndFeel::getEmbeddedTypeface();
        // The font check runs only when an embedded typeface is present.
        if (embedded != nullptr)
        {
            EXPECT_EQ (juce::Font (14.0f).getTypefacePtr()->getName(), embedded->getName());
        }

        // Closed in the other order: the first window closing leaves the second's default.
        OpenEditor third (otherProcessor);
        // Closing a window whose look-and-feel is not the default leaves the default where it is.
        first.close();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &third->getEditorLookAndFeel());

        const auto* thirdLook = &third->getEditorLookAndFeel();
        third.close();
        // Once the last window is closed, the default no longer points at its look-and-feel.
        EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), thirdLook);
    }

    //==============================================================================
    // Dialogs live on the desktop: these need a display.
    TEST_F (EditorBehaviour, SavePresetDialogSavesTheTrimmedName)
    {
        // These tests put real windows on the desktop, so they are skipped when no display is
        // available.
        if (! hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        OpenEditor editor (processor);
        editor->showSavePresetDialog();

        auto* window = dynamic_cast<juce::AlertWindow*> (editor->getSavePresetDialog());
        ASSERT_NE (window, nullptr);
        // While the current preset is "Init", the name field opens empty.
        EXPECT_EQ (window->getTextEditorContents ("name"), "") << "\"Init\" starts the field empty";
        EXPECT_EQ (&window->getLookAndFeel(), &editor->getEditorLookAndFeel());

        window->getTextEditor ("name")->setText ("  Warm Mix  ");
        // Exit code 1 stands in for confirming the dialog. The result is delivered through the
        // message loop, so messages are pumped before checking the file.
        window->exitModalState (1);
        pumpMessages (200);

        EXPECT_EQ (editor->getSavePresetDialog(), nullptr) << "the window is deleted after its result";
        EXPECT_TRUE (presetFolder().getChildFile ("Warm Mix.xml").existsAsFile());
        EXPECT_EQ (editor->getPresetManager().getCurrentPresetName(), "Warm Mix");

        // A blank name saves nothing; the next dialog starts with the current name.
        editor->showSavePresetDialog();
        window = dynamic_cast<juce::AlertWindow*> (editor->getSavePresetDialog());
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getTextEditorContents ("name"), "Warm Mix");
        window->getTextEditor ("name")->setText ("   ");
        window->exitModalState (1);
        pumpMessages (200);
        // A name of spaces only produces no file, so the folder still holds just "Warm Mix.xml".
        EXPECT_EQ (presetFolder().findChildFiles (juce::File::findFiles, false).size(), 1);
    }

    TEST_F (EditorBehaviour, DialogsAndMenusStillOpenWhenTheWindowClosesAreDismissedOnce)
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        auto& desktop = juce::Desktop::getInstance();
        // This is the baseline count of desktop components before any window opens. The final
        // check expects a return to exactly this count.
        const auto componentsBefore = desktop.getNumComponents();

        OpenEditor editor (processor);
        editor->showSavePresetDialog();
        editor->showAboutBox();

        // SafePointer becomes null when its component is deleted. This lets the test see each box
        // disappear without holding a dangling pointer.
        juce::Component::SafePointer<juce::Component> saveDialog (editor->getSavePresetDialog());
        juce::Component::SafePointer<juce::Component> aboutBox (editor->getAboutBox());
        ASSERT_NE (saveDialog, nullptr);
        ASSERT_NE (aboutBox, nullptr);
        // A name is typed but never confirmed. Closing the window must dismiss the dialog without
        // saving it.
        dynamic_cast<juce::AlertWindow&> (*saveDialog).getTextEditor ("name")->setText ("Never Saved");

        // A pill's menu, drawn with the window's look-and-feel.
        auto& pill = editor->getHintBar().fftPill;
        // Releasing the mouse on the pill opens its menu asynchronously. Pumping messages lets the
        // menu reach the desktop before counting.
        pill.mouseUp (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                        &pill, &pill, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
        pumpMessages (50);
        EXPECT_EQ (desktop.getNumComponents(), componentsBefore + 3) << "two boxes and the menu";

        // And a colour swatch's call-out box from the preference panel.
        editor->togglePreferencePanel();
        auto& swatch = editor->getPreferencePanel()->swatches[0];
        swatch.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                            &swatch, &swatch, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false));
        pumpMessages (50);
        ASSERT_NE (swatch.getOpenCallOutBox(), nullptr);

        // Closing deletes both boxes at once, and both SafePointers read null straight after.
        editor.close();
        EXPECT_EQ (saveDialog, nullptr);
        EXPECT_EQ (aboutBox, nullptr);

        // The menu and the call-out box go away through the message loop. After pumping, the
        // desktop is back to its baseline count.
        pumpMessages (300);
        EXPECT_EQ (desktop.getNumComponents(), componentsBefore) << "the menu is gone too";
        EXPECT_FALSE (presetFolder().getChildFile ("Never Saved.xml").exists());
    }
}
