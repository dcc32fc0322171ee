/*
 * Connects the editor's controls to the spectrum analyser, oscilloscope, metering panel and
 * processor, and moves display settings between the controls, the settings file and the
 * processor's display-settings tree. Pill picks, footer buttons and the keyboard actions given to
 * the UI controller each change the views and then call storeDisplaySetting. That call rebuilds
 * the whole display state with createDisplayState and hands one key of it to the processor.
 * applyDisplayState and the apply...Value helpers take values from a preset or a restored tree,
 * skip unusable ones, bound indices and drive the same controls. Each timer tick polls the side
 * chain, follows the host tempo, reapplies a restore the window has not yet shown and watches
 * whether the window is still viewable.
 */
#include "AnalysisPillValues.h"
#include "PluginEditor.h"
#include "SettingsStore.h"
#include "WindowMapState.h"
#include "core/DisplayState.h"
#include "views/ThemePalette.h"

#include <cmath>

namespace
{
    // Returns the index of the first table entry within tolerance of value, or fallback when none
    // is. Entries are compared as floats, so a stored value that drifted by rounding still finds
    // its entry: with a tolerance of 0.001, a value of 0.5004 matches an entry of 0.5.
    template <typename Value, std::size_t numValues>
    int firstIndexNear (const Value (&values)[numValues], float value, float tolerance, int fallback) noexcept
    {
        for (std::size_t i = 0; i < numValues; ++i)
            if (std::abs (static_cast<float> (values[i]) - value) < tolerance)
                return static_cast<int> (i);

        return fallback;
    }

    // Moves the pill to the index that AnalysisPillValues::nextIndex gives for its current
    // selection. A caller that needs the pill's handler calls onChange itself, as cycleChannelMode
    // does.
    void stepPill (DropdownPill& pill, int numItems)
    {
        pill.setSelectedIndex (AnalysisPillValues::nextIndex (pill.getSelectedIndex(), numItems));
    }

    /** Steps the pill to the next of its values, gives that value to the spectrum and keeps it
        in the settings file. */
    template <typename Value, std::size_t numValues>
    void stepAnalysisPill (DropdownPill& pill, const Value (&values)[numValues],
                           ISpectrumDisplaySettings& spectrum, void (IFftSettings::*apply) (Value))
    {
        // The value is read back through the pill's new selection, so the analyser gets exactly
        // the entry the pill now shows.
        stepPill (pill, AnalysisPillValues::size (values));
        (spectrum.*apply) (values[pill.getSelectedIndex()]);
        // Only the settings file is written here; each caller then writes the processor's tree
        // with storeDisplaySetting.
        SettingsStore::saveDisplaySettingsToFile (spectrum);
    }
}

//==============================================================================
int qVextrelAudioProcessorEditor::fftPillIndex (int fftOrder) noexcept
{
    // The index is the order's distance from the table's first order, which matches the table only
    // while its orders rise by one per entry. An order outside the table gives an index outside
    // the pill; applyDisplayState bounds the order before calling this.
    return fftOrder - AnalysisPillValues::fftOrders[0];
}

int qVextrelAudioProcessorEditor::overlapPillIndex (int overlapFactor) noexcept
{
    // 2 maps to the first entry, 4 to the second, and every other factor to the third: 8 gives 2,
    // and so does 3.
    return overlapFactor == 2 ? 0 : (overlapFactor == 4 ? 1 : 2);
}

int qVextrelAudioProcessorEditor::decayPillIndex (float curveDecay) noexcept
{
    // A decay with no table entry within 0.001 shows the third entry (index 2).
    return firstIndexNear (AnalysisPillValues::curveDecays, curveDecay, 0.001f, 2);
}

int qVextrelAudioProcessorEditor::slopePillIndex (float slopeDb) noexcept
{
    // A slope with no table entry within 0.01 shows the first entry.
    return firstIndexNear (AnalysisPillValues::slopesDb, slopeDb, 0.01f, 0);
}

// Run after the analyser's settings are loaded, so the pills show what the spectrum actually uses
// rather than their own defaults.
void qVextrelAudioProcessorEditor::setPillsFromAnalyser()
{
    hintBar.fftPill.setSelectedIndex (fftPillIndex (spectrumAnalyzer.getFftOrder()));
    hintBar.overlapPill.setSelectedIndex (overlapPillIndex (spectrumAnalyzer.getOverlapFactor()));
    hintBar.decayPill.setSelectedIndex (decayPillIndex (spectrumAnalyzer.getCurveDecay()));
    hintBar.slopePill.setSelectedIndex (slopePillIndex (spectrumAnalyzer.getSlopeDb()));
}

void qVextrelAudioProcessorEditor::syncSettingsPills()
{
    setPillsFromAnalyser();

    // A pick changes the analyser and writes the settings file at once. The index comes from
    // the pill's own menu; bounded all the same, so that nothing reads beyond a table.
    auto pick = [this] (const juce::Identifier& key, auto& values, auto&& apply)
    {
        // key and values are captured by reference, so both must outlive the pill's handler.
        return [this, &key, &values, apply] (int index)
        {
            // Worked case: for a table whose size is 4, an index of 7 reads entry 3 and an index
            // of -1 reads entry 0.
            apply (values[juce::jlimit (0, AnalysisPillValues::size (values) - 1, index)]);
            // The file keeps the choice for windows opened later; storeDisplaySetting puts it in
            // the processor's tree, so a project saved now holds it.
            SettingsStore::saveDisplaySettingsToFile (spectrumAnalyzer);
            storeDisplaySetting (key);
        };
    };

    // Each lambda takes the table's element type: the fft and overlap tables pass ints, the decay
    // and slope tables floats.
    hintBar.fftPill.onChange = pick (DisplayState::fftOrder, AnalysisPillValues::fftOrders,
                                     [this] (int order) { spectrumAnalyzer.setFftOrder (order); });
    hintBar.overlapPill.onChange = pick (DisplayState::overlapFactor, AnalysisPillValues::overlapFactors,
                                         [this] (int factor) { spectrumAnalyzer.setOverlapFactor (factor); });
    hintBar.decayPill.onChange = pick (DisplayState::curveDecay, AnalysisPillValues::curveDecays,
                                       [this] (float decay) { spectrumAnalyzer.setCurveDecay (decay); });
    hintBar.slopePill.onChange = pick (DisplayState::slopeDb, AnalysisPillValues::slopesDb,
                                       [this] (float slope) { spectrumAnalyzer.setSlopeDb (slope); });
}

void qVextrelAudioProcessorEditor::storeDisplaySetting (const juce::Identifier& key)
{
    // The full state is built only to read one key out of it. The key must be one that
    // createDisplayState sets; any other gives the processor a void var.
    pluginProcessor.setDisplaySetting (key, createDisplayState()[key]);
}

void qVextrelAudioProcessorEditor::applyTheme()
{
    // The colours are set before repaint, so the whole window redraws in the theme that
    // ThemePalette holds now.
    lookAndFeel.applyThemeColours();
    footerBar.applyThemeColours();
    spectrumAnalyzer.applyThemeColours();
    oscilloscope.applyThemeColours();
    repaint();
}

//==============================================================================
void qVextrelAudioProcessorEditor::installViewCallbacks()
{
    // The analyser's own fullscreen button switches compact mode; toggleCompactMode goes the other
    // way and updates that button.
    spectrumAnalyzer.onFullscreenToggled = [this] (bool on) { setCompactMode (on); };

    spectrumAnalyzer.onFrequencyAudition = [this] (bool enabled, float frequencyHz, float q)
    {
        pluginProcessor.dsp.setFrequencyAudition (enabled, frequencyHz, q);
    };

    spectrumAnalyzer.onBandAudition = [this] (bool enabled, float centreHz, float q)
    {
        pluginProcessor.dsp.setBandAudition (enabled, centreHz, q);
    };

    // The footer has already changed its own view choice; only the editor's views follow here.
    footerBar.onViewModeChanged = [this] (int mode) { setViewMode (mode); };
}

void qVextrelAudioProcessorEditor::installFooterCallbacks()
{
    // onClick runs after the click has flipped the toggle, so the state read is the new one.
    footerBar.refButton.onClick = [this] { setReference (footerBar.refButton.getToggleState()); };

    footerBar.stereoButton.onClick = [this]
    {
        // The panel's visibility stays out of the processor's tree; writeWindowSettings keeps it
        // in the settings file when the window closes.
        meteringVisible = footerBar.stereoButton.getToggleState();
        meteringPanel.setVisible (meteringVisible);
        resized();
    };
}

void qVextrelAudioProcessorEditor::setReference (bool on)
{
    // The previous value returned by exchange is discarded, so this acts as an atomic store the
    // audio side can read.
    pluginProcessor.referenceMode.exchange (on);
    spectrumAnalyzer.setReferenceMode (on);
    oscilloscope.setReferenceMode (on);
}

UIController::Callbacks qVextrelAudioProcessorEditor::createActions()
{
    UIController::Callbacks actions;

    actions.isSidechainConnected = [this] { return pluginProcessor.sidechainConnected.load(); };
    actions.setReferenceOverlay = [this] (bool on) { setReference (on); };
    actions.onSidechainConnectionChanged = [this] (bool connected) { sidechainConnectionChanged (connected); };

    actions.getPillState = [this]
    {
        UIController::PillState state;
        state.frozen = spectrumAnalyzer.isFrozen();
        state.primaryOn = footerBar.midButton.getToggleState();
        state.secondaryOn = footerBar.sideButton.getToggleState();
        state.referenceOn = footerBar.refButton.getToggleState();
        state.meteringOn = footerBar.stereoButton.getToggleState();
        return state;
    };

    // Both views freeze together, so switching views keeps the frozen state; the footer button
    // only mirrors it, without a notification.
    actions.setFrozen = [this] (bool frozen)
    {
        spectrumAnalyzer.setFrozen (frozen);
        oscilloscope.setFrozen (frozen);
        footerBar.freezeButton.setToggleState (frozen, juce::dontSendNotification);
    };

    // The button's own click handling toggles it and applies the change, as a mouse click would.
    actions.togglePrimary = [this] { footerBar.midButton.triggerClick(); };
    actions.toggleSecondary = [this] { footerBar.sideButton.triggerClick(); };

    // The button shows the new state without notification; setReference is then called once,
    // directly.
    actions.setReference = [this] (bool on)
    {
        footerBar.refButton.setToggleState (on, juce::dontSendNotification);
        setReference (on);
    };

    actions.toggleGhost = [this]
    {
        // The footer button's state is the record: the new value is its inverse, and both views
        // receive it.
        const auto show = ! footerBar.ghostButton.getToggleState();
        footerBar.ghostButton.setToggleState (show, juce::dontSendNotification);
        spectrumAnalyzer.setShowGhost (show);
        oscilloscope.setShowGhost (show);
    };

    actions.togglePeakHold = [this]
    {
        // Peak hold exists only on the spectrum; the oscilloscope is not told.
        const auto hold = ! footerBar.holdButton.getToggleState();
        footerBar.holdButton.setToggleState (hold, juce::dontSendNotification);
        spectrumAnalyzer.setPeakHold (hold);
    };

    // Unlike setCompactMode, this also sets the analyser's fullscreen button, since the change did
    // not come from it.
    actions.toggleCompactMode = [this]
    {
        compactMode = ! compactMode;
        resized();
        spectrumAnalyzer.setFullscreenButtonState (compactMode);
    };

    actions.cycleChannelMode = [this]
    {
        auto& pill = footerBar.channelPill;
        // Channel mode has three choices; calling onChange by hand then applies the new one as a
        // pick from the menu would.
        stepPill (pill, 3);

        if (pill.onChange)
            pill.onChange (pill.getSelectedIndex());
    };

    actions.cycleSlope = [this]
    {
        stepAnalysisPill (hintBar.slopePill, AnalysisPillValues::slopesDb, spectrumAnalyzer, &IFftSettings::setSlopeDb);
        // After stepAnalysisPill has written the file, the processor's tree gets the same key, as
        // a menu pick does.
        storeDisplaySetting (DisplayState::slopeDb);
    };

    actions.cycleDecay = [this]
    {
        stepAnalysisPill (hintBar.decayPill, AnalysisPillValues::curveDecays, spectrumAnalyzer, &IFftSettings::setCurveDecay);
        storeDisplaySetting (DisplayState::curveDecay);
    };

    actions.cycleOverlap = [this]
    {
        stepAnalysisPill (hintBar.overlapPill, AnalysisPillValues::overlapFactors, spectrumAnalyzer, &IFftSettings::setOverlapFactor);
        storeDisplaySetting (DisplayState::overlapFactor);
    };

    actions.cycleFftSize = [this]
    {
        stepAnalysisPill (hintBar.fftPill, AnalysisPillValues::fftOrders, spectrumAnalyzer, &IFftSettings::setFftOrder);
        storeDisplaySetting (DisplayState::fftOrder);
    };

    actions.setMeteringVisible = [this] (bool visible)
    {
        meteringVisible = visible;
        meteringPanel.setVisible (visible);
        resized();
    };

    actions.toggleTargetCurve = [this]
    {
        auto& button = footerBar.targetButton;

        // A disabled target button ignores the shortcut as well as the mouse.
        if (! button.isEnabled())
            return;

        const auto show = ! button.getToggleState();
        button.setToggleState (show, juce::dontSendNotification);
        spectrumAnalyzer.setTargetVisible (show);
    };

    actions.togglePerformanceDisplay = [this] { togglePerformanceDisplay(); };

    actions.toggleViewMode = [this]
    {
        const auto mode = viewMode == 0 ? 1 : 0;
        setViewMode (mode);
        // setViewMode leaves the footer's choice alone, so the footer is set separately here.
        footerBar.setViewMode (mode);
    };

    actions.toggleSpectralColoring = [this]
    {
        // The shortcut acts only while the oscilloscope is shown.
        if (viewMode != 1)
            return;

        const auto colour = ! footerBar.spectralButton.getToggleState();
        footerBar.spectralButton.setToggleState (colour, juce::dontSendNotification);
        oscilloscope.setSpectralColoring (colour);
        storeDisplaySetting (DisplayState::spectralColoring);
    };

    return actions;
}

//==============================================================================
void qVextrelAudioProcessorEditor::timerCallback()
{
    uiController.pollSidechain();

    if (headerBar != nullptr)
        headerBar->updatePresetLabel();

    // The host tempo is loaded atomically on each tick.
    oscilloscope.setBpm (pluginProcessor.hostBpm.load());
    applyRestoredDisplaySettings();
    followWindowViewability();
}

void qVextrelAudioProcessorEditor::applyRestoredDisplaySettings()
{
    // The host replaced the state while the window is open (undo, its A/B compare, a revert):
    // the window shows the restored settings as a window opening on them would, and so hands
    // them back when it closes.
    if (pluginProcessor.getDisplaySettingsRestoreCount() != appliedDisplaySettingsRestores)
        applyDisplaySettingsFromTree();
}

void qVextrelAudioProcessorEditor::followWindowViewability()
{
    // While the X server does not show the window the views analyse and paint nothing: a host
    // may hide it by unmapping it while the editor lives on (its close button does, in some
    // DAWs), and a window manager unmaps the DAW's windows when it is minimised or another
    // virtual desktop is shown. A window merely covered by others stays viewable.
    const auto viewable = WindowMapState::isViewable (*this);

    // The views are told only when viewability changes, not on every tick.
    if (viewable != windowViewable)
    {
        windowViewable = viewable;

        for (auto* view : std::initializer_list<AudioVisualizerBase*> { &spectrumAnalyzer, &oscilloscope, &meteringPanel })
            view->setWindowViewable (viewable);

        // Becoming hidden starts six lookups (this tick and the next five); becoming viewable
        // again cancels any left.
        withdrawalLookupsLeft = viewable ? 0 : withdrawalLookups;
    }

    // Only the host hiding the window gives the output back to the mix, as when the window
    // closes; the user who comes back from another desktop or a minimised DAW finds REF and the
    // auditions as they left them. A window manager records the host's hiding only once the
    // unmap reaches it, after the window stopped being viewable: the first ticks look again.
    if (withdrawalLookupsLeft > 0)
    {
        --withdrawalLookupsLeft;

        if (WindowMapState::isWithdrawn (*this))
        {
            // Once the withdrawal is seen, later ticks stop looking, so the output is returned to
            // the mix once per hiding.
            withdrawalLookupsLeft = 0;
            returnOutputToTheMix();
        }
    }
}

void qVextrelAudioProcessorEditor::sidechainConnectionChanged (bool connected)
{
    footerBar.setSidechainAvailable (connected);
    spectrumAnalyzer.setSidechainConnected (connected);
    oscilloscope.setSidechainConnected (connected);
    // A change either way switches the reference off in the footer, the processor and both views,
    // so REF never stays on across a side chain appearing or going.
    footerBar.setReferenceState (false);
    setReference (false);
}

bool qVextrelAudioProcessorEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Escape reverts and closes an open preference panel before the controller sees the key;
    // otherwise every key goes to the controller.
    if (key == juce::KeyPress (juce::KeyPress::escapeKey) && preferencePanel != nullptr)
    {
        preferencePanel->revertAndClose();
        return true;
    }

    return uiController.keyPressed (key);
}

bool qVextrelAudioProcessorEditor::keyStateChanged (bool isKeyDown, juce::Component*)
{
    return uiController.keyStateChanged (isKeyDown);
}

void qVextrelAudioProcessorEditor::modifierKeysChanged (const juce::ModifierKeys& modifiers)
{
    // A lone Ctrl press arrives here only, on some platforms.
    uiController.modifierKeysChanged();
    // The base class still receives the change after the controller.
    juce::AudioProcessorEditor::modifierKeysChanged (modifiers);
}

//==============================================================================
juce::ValueTree qVextrelAudioProcessorEditor::createDisplayState()
{
    // Pill indices are stored for channel, scale and division; the analysis settings are read from
    // the analyser itself, decay and slope widened to double.
    juce::ValueTree state (DisplayState::type);
    state.setProperty (DisplayState::channelMode, footerBar.channelPill.getSelectedIndex(), nullptr);
    state.setProperty (DisplayState::fftOrder, spectrumAnalyzer.getFftOrder(), nullptr);
    state.setProperty (DisplayState::curveDecay, static_cast<double> (spectrumAnalyzer.getCurveDecay()), nullptr);
    state.setProperty (DisplayState::slopeDb, static_cast<double> (spectrumAnalyzer.getSlopeDb()), nullptr);
    state.setProperty (DisplayState::overlapFactor, spectrumAnalyzer.getOverlapFactor(), nullptr);
    state.setProperty (DisplayState::viewMode, viewMode, nullptr);
    state.setProperty (DisplayState::vScale, footerBar.scalePill.getSelectedIndex(), nullptr);
    state.setProperty (DisplayState::timeDivision, footerBar.divisionPill.getSelectedIndex(), nullptr);
    state.setProperty (DisplayState::spectralColoring, oscilloscope.getSpectralColoring(), nullptr);
    return state;
}

void qVextrelAudioProcessorEditor::applyDisplayState (const juce::ValueTree& state)
{
    // An invalid tree changes nothing.
    if (! state.isValid())
        return;

    // Outside input (a preset file, a project): a value that is no finite number, or no whole
    // one where an integer is stored, is skipped as if it were absent.
    if (const auto order = SettingsStore::readInteger (state[DisplayState::fftOrder]))
    {
        // Worked case: an order above fftOrders[3] becomes fftOrders[3] and one below fftOrders[0]
        // becomes fftOrders[0], keeping fftPillIndex in 0 to 3 while the orders are consecutive.
        const auto bounded = juce::jlimit (AnalysisPillValues::fftOrders[0], AnalysisPillValues::fftOrders[3], *order);
        spectrumAnalyzer.setFftOrder (bounded);
        hintBar.fftPill.setSelectedIndex (fftPillIndex (bounded));
        storeDisplaySetting (DisplayState::fftOrder);
    }

    if (const auto overlap = SettingsStore::readInteger (state[DisplayState::overlapFactor]))
    {
        // The overlap factor reaches the analyser unbounded, while the pill shows the third entry
        // for any factor other than 2 or 4.
        spectrumAnalyzer.setOverlapFactor (*overlap);
        hintBar.overlapPill.setSelectedIndex (overlapPillIndex (*overlap));
        storeDisplaySetting (DisplayState::overlapFactor);
    }

    // The number is tested after narrowing to float: a value too large for a float becomes
    // infinite and is skipped.
    if (const auto decay = SettingsStore::readNumber (state[DisplayState::curveDecay]); decay && std::isfinite (static_cast<float> (*decay)))
    {
        spectrumAnalyzer.setCurveDecay (static_cast<float> (*decay));
        hintBar.decayPill.setSelectedIndex (decayPillIndex (static_cast<float> (*decay)));
        storeDisplaySetting (DisplayState::curveDecay);
    }

    if (const auto slope = SettingsStore::readNumber (state[DisplayState::slopeDb]); slope && std::isfinite (static_cast<float> (*slope)))
    {
        spectrumAnalyzer.setSlopeDb (static_cast<float> (*slope));
        hintBar.slopePill.setSelectedIndex (slopePillIndex (static_cast<float> (*slope)));
        storeDisplaySetting (DisplayState::slopeDb);
    }

    // Each helper skips an unusable value on its own, so one bad key does not stop the others.
    applyChannelModeValue (state[DisplayState::channelMode]);
    applyViewModeValue (state[DisplayState::viewMode]);
    applyScaleValue (state[DisplayState::vScale]);
    applyDivisionValue (state[DisplayState::timeDivision]);
    applySpectralColoringValue (state[DisplayState::spectralColoring]);
}

void qVextrelAudioProcessorEditor::applyChannelModeValue (const juce::var& value)
{
    const auto stored = SettingsStore::readInteger (value);

    if (! stored.has_value())
        return;

    const auto mode = FooterBar::boundChannelMode (*stored);
    auto& pill = footerBar.channelPill;
    pill.setSelectedIndex (mode);

    // The channel mode is applied through the pill's handler, called by hand with the bounded
    // mode.
    if (pill.onChange)
        pill.onChange (mode);
}

void qVextrelAudioProcessorEditor::applyViewModeValue (const juce::var& value)
{
    const auto stored = SettingsStore::readInteger (value);

    if (! stored.has_value())
        return;

    // Any stored value but 1 shows the spectrum: 5 or -1 both give 0.
    const auto mode = *stored == 1 ? 1 : 0;
    footerBar.setViewMode (mode);
    // The footer is set first and separately, because setViewMode returns early when the mode is
    // unchanged.
    setViewMode (mode);
}

void qVextrelAudioProcessorEditor::applyScaleValue (const juce::var& value)
{
    const auto stored = SettingsStore::readInteger (value);

    if (! stored.has_value())
        return;

    const auto index = FooterBar::boundScaleIndex (*stored);
    footerBar.scalePill.setSelectedIndex (index);
    oscilloscope.setVerticalScale (FooterBar::verticalScaleForIndex (index));
    storeDisplaySetting (DisplayState::vScale);
}

void qVextrelAudioProcessorEditor::applyDivisionValue (const juce::var& value)
{
    const auto stored = SettingsStore::readInteger (value);

    if (! stored.has_value())
        return;

    const auto index = FooterBar::boundDivisionIndex (*stored);
    footerBar.divisionPill.setSelectedIndex (index);
    oscilloscope.setTimeDivision (index);
    storeDisplaySetting (DisplayState::timeDivision);
}

void qVextrelAudioProcessorEditor::applySpectralColoringValue (const juce::var& value)
{
    // A void var means the key is absent; any other value is converted to bool, so 0 turns
    // colouring off and a non-zero number turns it on.
    if (value.isVoid())
        return;

    const auto colour = static_cast<bool> (value);
    footerBar.spectralButton.setToggleState (colour, juce::dontSendNotification);
    oscilloscope.setSpectralColoring (colour);
    storeDisplaySetting (DisplayState::spectralColoring);
}
