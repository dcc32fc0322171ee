// The open window and the host's project: every display change reaches the project at once, a
// state that the host restores while the window is open reaches the window (or, when the window
// closes first, stays as restored), and a window that the host hides stops its views until it
// is shown again and gives the output back to the mix.
#include "EditorTestSupport.h"
#include "NativeHostWindow.h"
#include "core/ChannelMode.h"
#include "core/DisplayState.h"
#include "views/RepaintCounter.h"

#include <thread>

namespace
{
    using namespace EditorTestSupport;

    /** A pick in a pill's menu: the pill stores the index, then reports it. */
    void pick (DropdownPill& pill, int index)
    {
        pill.setSelectedIndex (index);
        pill.onChange (index);
    }

    void press (qVextrelAudioProcessorEditor& editor, const juce::KeyPress& key)
    {
        ASSERT_TRUE (editor.keyPressed (key, &editor));
    }

    /** The plug-in state as a host saves it. */
    juce::MemoryBlock saveState (qVextrelAudioProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    class EditorInProject : public ::testing::Test
    {
    protected:
        ScopedTemporaryHome home;
        qVextrelAudioProcessor processor;
    };

    struct ChangeCase
    {
        const char* name;
        std::function<void (qVextrelAudioProcessorEditor&)> change;
        const juce::Identifier& key;
        juce::var expected;
    };

    // A host saves the project while the window is open (Ctrl+S in the DAW): whatever the user
    // changed is in it, and a fresh instance restored from it opens its window with it.
    TEST_F (EditorInProject, EveryDisplayChangeIsInTheProjectWhileTheWindowIsOpen)
    {
        const auto scopeThen = [] (std::function<void (qVextrelAudioProcessorEditor&)> change)
        {
            return [change] (qVextrelAudioProcessorEditor& e) { press (e, juce::KeyPress ('v')); change (e); };
        };

        const ChangeCase cases[] {
            { "F key",            [] (auto& e) { press (e, juce::KeyPress ('f')); },                     DisplayState::fftOrder, 14 },
            { "FFT pill",         [] (auto& e) { pick (e.getHintBar().fftPill, 0); },                    DisplayState::fftOrder, 11 },
            { "O key",            [] (auto& e) { press (e, juce::KeyPress ('o')); },                     DisplayState::overlapFactor, 8 },
            { "overlap pill",     [] (auto& e) { pick (e.getHintBar().overlapPill, 0); },                DisplayState::overlapFactor, 2 },
            { "D key",            [] (auto& e) { press (e, juce::KeyPress ('d')); },                     DisplayState::curveDecay, (double) 0.99f },
            { "decay pill",       [] (auto& e) { pick (e.getHintBar().decayPill, 1); },                  DisplayState::curveDecay, (double) 0.85f },
            { "S key",            [] (auto& e) { press (e, juce::KeyPress ('s')); },                     DisplayState::slopeDb, 3.0 },
            { "slope pill",       [] (auto& e) { pick (e.getHintBar().slopePill, 2); },                  DisplayState::slopeDb, 4.5 },
            { "V key",            [] (auto& e) { press (e, juce::KeyPress ('v')); },                     DisplayState::viewMode, 1 },
            { "view pill",        [] (auto& e) { pick (e.getFooterBar().viewPill, 1); },                 DisplayState::viewMode, 1 },
            { "Tab key",          [] (auto& e) { press (e, juce::KeyPress (juce::KeyPress::tabKey)); },  DisplayState::channelMode, 1 },
            { "channel pill",     [] (auto& e) { pick (e.getFooterBar().channelPill, 2); },              DisplayState::channelMode, 2 },
            { "scale pill",       scopeThen ([] (auto& e) { pick (e.getFooterBar().scalePill, 4); }),    DisplayState::vScale, 4 },
            { "division pill",    scopeThen ([] (auto& e) { pick (e.getFooterBar().divisionPill, 7); }), DisplayState::timeDivision, 7 },
            { "C key",            scopeThen ([] (auto& e) { press (e, juce::KeyPress ('c')); }),         DisplayState::spectralColoring, true },
            { "colour switch",    scopeThen ([] (auto& e) { e.getFooterBar().spectralButton.setToggleState (true, juce::sendNotification); }),
                                  DisplayState::spectralColoring, true },
            { "preset load, bounded", [] (auto& e) { e.applyDisplayState (juce::ValueTree (DisplayState::type).setProperty (DisplayState::fftOrder, 20, nullptr)); },
                                  DisplayState::fftOrder, 14 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            processor.replaceDisplaySettings (juce::ValueTree ("DisplaySettings"));
            ScopedTemporaryHome::settingsFile().deleteFile();

            OpenEditor editor (processor);
            ASSERT_NE (editor->createDisplayState()[c.key], c.expected) << "the case changes nothing";
            c.change (*editor);

            const auto tree = processor.getDisplaySettings();
            EXPECT_TRUE (tree.hasType ("DisplaySettings"));
            EXPECT_EQ (tree[c.key], c.expected);

            const auto project = saveState (processor);
            editor.close();

            // The settings file of the window closed above holds the analysis settings too:
            // the project alone must bring the value back.
            ScopedTemporaryHome::settingsFile().deleteFile();
            qVextrelAudioProcessor reopened;
            reopened.setStateInformation (project.getData(), static_cast<int> (project.getSize()));
            OpenEditor reopenedEditor (reopened);
            EXPECT_EQ (reopenedEditor->createDisplayState()[c.key], c.expected);
        }
    }

    /** A state holding these display settings, saved by another instance. */
    juce::MemoryBlock stateWithDisplaySettings (std::initializer_list<std::pair<const juce::Identifier*, juce::var>> values)
    {
        qVextrelAudioProcessor other;
        juce::ValueTree display ("DisplaySettings");

        for (const auto& [key, value] : values)
            display.setProperty (*key, value, nullptr);

        other.replaceDisplaySettings (display);
        return saveState (other);
    }

    // Undo, the host's A/B compare or its preset browser restore a state while the window is
    // open, on whatever thread the host likes: the window follows at its next tick, as a window
    // opening on that state would, and hands the restored values back when it closes.
    TEST_F (EditorInProject, StateRestoredWhileTheWindowIsOpenReachesTheWindowAtTheNextTick)
    {
        const auto restored = stateWithDisplaySettings ({ { &DisplayState::channelMode, ChannelMode::leftRight },
                                                          { &DisplayState::viewMode, 1 },
                                                          { &DisplayState::vScale, 3 },
                                                          { &DisplayState::timeDivision, 5 },
                                                          { &DisplayState::spectralColoring, true },
                                                          { &DisplayState::fftOrder, 12 } });
        OpenEditor editor (processor);
        auto& footer = editor->getFooterBar();
        ASSERT_EQ (footer.channelPill.getSelectedIndex(), ChannelMode::midSide);

        std::thread hostThread ([&] { processor.setStateInformation (restored.getData(), static_cast<int> (restored.getSize())); });
        hostThread.join();

        // The engine plays the restored mode at once; the window shows it from its next tick.
        EXPECT_EQ (processor.dsp.getChannelMode(), ChannelMode::leftRight);
        EXPECT_EQ (editor->getViewMode(), 0);
        editor->timerCallback();

        EXPECT_EQ (footer.channelPill.getSelectedIndex(), ChannelMode::leftRight);
        EXPECT_EQ (footer.midButton.getButtonText(), "LEFT");
        EXPECT_EQ (editor->getOscilloscope().getChannelMode(), ChannelMode::leftRight);
        EXPECT_EQ (editor->getViewMode(), 1);
        EXPECT_TRUE (editor->getOscilloscope().isVisible());
        EXPECT_EQ (footer.scalePill.getSelectedIndex(), 3);
        EXPECT_EQ (editor->getOscilloscope().getTimeDivision(), 5);
        EXPECT_TRUE (editor->getOscilloscope().getSpectralColoring());
        EXPECT_EQ (editor->getSpectrumAnalyzer().getFftOrder(), 12);
        EXPECT_EQ (editor->getHintBar().fftPill.getSelectedIndex(), 1);

        // A state without display settings (parameters only) leaves the window as it is.
        qVextrelAudioProcessor parametersOnly;
        juce::MemoryBlock parameterState;
        parametersOnly.replaceDisplaySettings ({});
        parametersOnly.getStateInformation (parameterState);
        processor.setStateInformation (parameterState.getData(), static_cast<int> (parameterState.getSize()));
        editor->timerCallback();
        EXPECT_EQ (footer.channelPill.getSelectedIndex(), ChannelMode::leftRight);
        EXPECT_EQ (editor->getViewMode(), 1);

        editor.close();
        const auto handedBack = processor.getDisplaySettings();
        EXPECT_EQ ((int) handedBack[DisplayState::channelMode], ChannelMode::leftRight);
        EXPECT_EQ ((int) handedBack[DisplayState::viewMode], 1);
        EXPECT_EQ ((int) handedBack[DisplayState::vScale], 3);
        EXPECT_EQ ((int) handedBack[DisplayState::timeDivision], 5);
        EXPECT_EQ ((int) handedBack[DisplayState::fftOrder], 12);
        EXPECT_EQ (processor.dsp.getChannelMode(), ChannelMode::leftRight);
    }

    // Reverting a project restores the state and closes the window before its next tick: the
    // restore stays in the tree exactly as the host gave it, and the engine keeps its mode.
    TEST_F (EditorInProject, StateRestoredJustBeforeClosingStaysAsRestored)
    {
        const auto restored = stateWithDisplaySettings ({ { &DisplayState::channelMode, ChannelMode::leftRight },
                                                          { &DisplayState::viewMode, 1 } });
        OpenEditor editor (processor);
        pick (editor->getFooterBar().channelPill, ChannelMode::tonalTransient);

        processor.setStateInformation (restored.getData(), static_cast<int> (restored.getSize()));
        const auto asRestored = processor.getDisplaySettings();
        editor.close();

        EXPECT_TRUE (processor.getDisplaySettings().isEquivalentTo (asRestored))
            << processor.getDisplaySettings().toXmlString();
        EXPECT_EQ (processor.dsp.getChannelMode(), ChannelMode::leftRight);
    }

    //==============================================================================
    /** What one view did with a stretch of audio: how often it was repainted and whether its
        analysis moved on. */
    struct ViewActivity
    {
        int repaints = 0;
        bool analysed = false;
    };

    /** Feeds all three views a loud block and runs one tick of each, as their timers would. */
    std::array<ViewActivity, 3> feedOneTick (qVextrelAudioProcessorEditor& editor, const juce::AudioBuffer<float>& block)
    {
        auto& spectrum = editor.getSpectrumAnalyzer();
        auto& scope = editor.getOscilloscope();
        auto& metering = editor.getMeteringPanel();

        std::array<ViewActivity, 3> activity;
        std::array<AudioVisualizerBase*, 3> views { &spectrum, &scope, &metering };

        for (size_t i = 0; i < views.size(); ++i)
            views[i]->setCachedComponentImage (new RepaintCounter (activity[i].repaints));

        for (auto& a : activity)
            a.repaints = 0;

        const auto spectrumBefore = spectrum.getPrimaryDb();
        const auto scopeBefore = scope.getWriteIndex();
        const auto correlationBefore = metering.getCorrelation();

        for (int i = 0; i < 8; ++i)
            for (auto* view : views)
            {
                view->pushSamples (block);
                view->timerCallback();
            }

        activity[0].analysed = spectrum.getPrimaryDb() != spectrumBefore;
        activity[1].analysed = scope.getWriteIndex() != scopeBefore;
        activity[2].analysed = metering.getCorrelation() != correlationBefore;

        for (auto* view : views)
            view->setCachedComponentImage (nullptr);

        return activity;
    }

    // A DAW may hide the plug-in's window by unmapping its own window around it and keep the
    // editor. JUCE still reports the editor as showing; the editor asks the server at each tick.
    TEST_F (EditorInProject, HiddenHostWindowStopsTheViewsUntilItIsShownAgain)
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        NativeHostWindow host (1100, 600);
        ASSERT_TRUE (host.isValid());

        for (const auto viewMode : { 0, 1 })
        {
            SCOPED_TRACE (viewMode == 0 ? "spectrum" : "oscilloscope");
            OpenEditor editor (processor);
            editor->setViewMode (viewMode);
            editor->getFooterBar().stereoButton.setToggleState (true, juce::sendNotification);
            editor->addToDesktop (0, host.getHandle());
            editor->setVisible (true);
            pumpMessages (100);

            juce::AudioBuffer<float> block (2, 2048);

            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                block.setSample (0, i, 0.8f * std::sin (0.05f * (float) i));
                block.setSample (1, i, 0.3f * std::sin (0.11f * (float) i));
            }

            const auto expectActive = [&] (bool active)
            {
                editor->timerCallback();
                const auto activity = feedOneTick (*editor, block);
                const auto shownView = viewMode == 0 ? 0 : 1;

                EXPECT_EQ (activity[(size_t) shownView].analysed, active);
                EXPECT_EQ (activity[(size_t) shownView].repaints > 0, active);
                EXPECT_EQ (activity[2].analysed, active) << "metering panel";
                EXPECT_EQ (activity[2].repaints > 0, active) << "metering panel";
            };

            {
                SCOPED_TRACE ("shown");
                expectActive (true);
            }

            host.setMapped (false);
            {
                SCOPED_TRACE ("hidden by the host");
                EXPECT_TRUE (editor->isShowing()) << "JUCE cannot tell: the reason for asking the server";
                expectActive (false);
            }

            host.setMapped (true);
            {
                SCOPED_TRACE ("shown again");
                expectActive (true);
            }

            editor->removeFromDesktop();
        }
    }

    // A DAW's close button may only hide the window: nothing on screen could end an audition or
    // the reference then, so hiding does what closing does for the output. Covered by another
    // window, the editor stays viewable and keeps them.
    TEST_F (EditorInProject, HiddenHostWindowEndsAuditionsAndTheReferenceButACoveredOneKeepsThem)
    {
        if (! hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        NativeHostWindow host (1100, 600);
        ASSERT_TRUE (host.isValid());
        OpenEditor editor (processor);
        auto& spectrum = editor->getSpectrumAnalyzer();
        auto& reference = editor->getFooterBar().refButton;
        editor->addToDesktop (0, host.getHandle());
        editor->setVisible (true);
        pumpMessages (100);

        const auto listenThroughTheWindow = [&]
        {
            processor.sidechainConnected = true;
            editor->timerCallback();

            if (! reference.getToggleState())
            {
                ASSERT_TRUE (editor->keyPressed (juce::KeyPress ('r'), editor.get()));
            }

            spectrum.onFrequencyAudition (true, 440.0f, 4.0f);
            spectrum.onBandAudition (true, 1000.0f, 0.7f);
        };

        const auto expectListening = [&] (bool listening)
        {
            EXPECT_EQ (processor.referenceMode.load(), listening);
            EXPECT_EQ (reference.getToggleState(), listening);
            EXPECT_EQ (processor.dsp.getFrequencyAudition().isEnabled(), listening);
            EXPECT_EQ (processor.dsp.getBandAudition().isEnabled(), listening);
        };

        listenThroughTheWindow();
        {
            SCOPED_TRACE ("covered");
            NativeHostWindow cover (1100, 600);
            editor->timerCallback();
            expectListening (true);
        }

        host.setMapped (false);
        editor->timerCallback();
        {
            SCOPED_TRACE ("hidden by the host");
            expectListening (false);
        }

        host.setMapped (true);
        editor->timerCallback();
        {
            SCOPED_TRACE ("shown again");
            expectListening (false);
        }

        listenThroughTheWindow();
        {
            SCOPED_TRACE ("switched on again after showing");
            expectListening (true);
        }

        editor->removeFromDesktop();
    }
}
