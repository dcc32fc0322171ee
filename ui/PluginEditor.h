#pragma once

#include "FooterBar.h"
#include "HeaderBar.h"
#include "HintBar.h"
#include "PanelBackdrop.h"
#include "PanelDivider.h"
#include "PreferencePanel.h"
#include "UIController.h"
#include "qVextrelLookAndFeel.h"
#include "core/PluginProcessor.h"
#include "core/PresetManager.h"
#include "views/HintManager.h"
#include "views/OscilloscopeView.h"
#include "views/PerformanceDisplay.h"
#include "views/SpectrumAnalyzer.h"
#include "views/StereoMeteringPanel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** The plug-in window: the spectrum analyser or the oscilloscope, the stereo metering panel
    beside it, the header, footer and hint bars, the performance overlay and, on request, the
    preference panel.

    It registers its three views with the processor so that audio reaches them, restores the
    display settings from the user's settings file and the processor's display-settings tree,
    and on closing hands its display state back to the processor, unregisters the views and
    writes the window's size and the metering panel's settings to the settings file.
    Message thread only; the processor outlives it.
*/
class qVextrelAudioProcessorEditor : public juce::AudioProcessorEditor,
                                     public juce::KeyListener,
                                     public juce::Timer
{
public:
    explicit qVextrelAudioProcessorEditor (qVextrelAudioProcessor& processor);
    ~qVextrelAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    bool keyStateChanged (bool isKeyDown, juce::Component* originatingComponent) override;
    void modifierKeysChanged (const juce::ModifierKeys& modifiers) override;
    void timerCallback() override;
    using juce::Component::keyPressed;
    using juce::Component::keyStateChanged;

    //==============================================================================
    /** 0 shows the spectrum, 1 the oscilloscope; the footer's view choice is not touched. */
    void setViewMode (int mode);
    int getViewMode() const noexcept                      { return viewMode; }

    /** Compact mode shows only the view and the hint bar. */
    void setCompactMode (bool shouldBeCompact);
    bool isCompactMode() const noexcept                   { return compactMode; }

    void togglePerformanceDisplay();
    bool isPerformanceDisplayVisible() const noexcept     { return performanceVisible; }

    bool isMeteringVisible() const noexcept               { return meteringVisible; }
    int getMeteringPanelWidth() const noexcept            { return meteringPanelWidth; }

    /** Opens the preference panel, or reverts and closes it when it is open. */
    void togglePreferencePanel();
    void closePreferencePanel();

    /** The "Display" tree of the current view, channel, analysis and oscilloscope settings. */
    juce::ValueTree createDisplayState();

    /** Applies the keys that the tree holds; values that are not usable numbers are skipped,
        indices are bounded to what the controls hold. */
    void applyDisplayState (const juce::ValueTree& state);

    void showSavePresetDialog();
    void showAboutBox();

    /** Reacts to a change of the side-chain connection (and to the first poll). */
    void sidechainConnectionChanged (bool connected);

    void applyTheme();

    /** The four analysis pills of the hint bar take their selections from the spectrum's
        settings and receive their handlers. */
    void syncSettingsPills();

    //==============================================================================
    /** Pill selections for analysis values. */
    static int fftPillIndex (int fftOrder) noexcept;
    static int overlapPillIndex (int overlapFactor) noexcept;
    static int decayPillIndex (float curveDecay) noexcept;
    static int slopePillIndex (float slopeDb) noexcept;

    /** The bounds of the metering panel's width, for the divider and the stored width. */
    static constexpr int minMeteringWidth = 120;
    static constexpr int maxMeteringWidth = 320;

    static constexpr int minWidth = 1100, minHeight = 600, maxWidth = 2200, maxHeight = 1200;

    /** The maker's web pages behind the help menu. */
    static constexpr const char* downloadPageUrl = "https://kelmoaudio.example/qvextrel/download";
    static constexpr const char* manualPageUrl = "https://kelmoaudio.example/qvextrel/manual";

    //==============================================================================
    // The parts of the window, for the tests' and the host's inspection.
    SpectrumAnalyzer& getSpectrumAnalyzer() noexcept           { return spectrumAnalyzer; }
    OscilloscopeView& getOscilloscope() noexcept               { return oscilloscope; }
    StereoMeteringPanel& getMeteringPanel() noexcept           { return meteringPanel; }
    HeaderBar* getHeaderBar() noexcept                         { return headerBar.get(); }
    FooterBar& getFooterBar() noexcept                         { return footerBar; }
    HintBar& getHintBar() noexcept                             { return hintBar; }
    HintManager& getHintManager() noexcept                     { return hintManager; }
    PanelDivider& getPanelDivider() noexcept                   { return panelDivider; }
    PerformanceDisplay& getPerformanceDisplay() noexcept       { return performanceDisplay; }
    PreferencePanel* getPreferencePanel() noexcept             { return preferencePanel.get(); }
    PanelBackdrop* getPanelBackdrop() noexcept                 { return panelBackdrop.get(); }
    PresetManager& getPresetManager() noexcept                 { return presetManager; }
    UIController& getUIController() noexcept                   { return uiController; }
    qVextrelLookAndFeel& getEditorLookAndFeel() noexcept       { return lookAndFeel; }
    juce::Component* getSavePresetDialog() const noexcept      { return savePresetDialog.getComponent(); }
    juce::Component* getAboutBox() const noexcept              { return aboutBox.getComponent(); }

private:
    // Construction steps that read the settings file (read once per opening of the window)
    // and the processor's tree.
    void applyStoredTheme (const juce::PropertySet& settings);
    void registerViews();
    void applyDisplaySettingsFromTree();
    void restoreBandHints (const juce::PropertySet& settings);
    void restoreMeteringPanel (const juce::PropertySet& settings);
    void restoreWindowSize (const juce::PropertySet& settings);

    // Wiring.
    void installViewCallbacks();
    void installHeader();
    void installFooterCallbacks();
    UIController::Callbacks createActions();

    // Applying stored values (from the processor's tree or a preset) to pills, views and engine.
    void applyChannelModeValue (const juce::var& value);
    void applyViewModeValue (const juce::var& value);
    void applyScaleValue (const juce::var& value);
    void applyDivisionValue (const juce::var& value);
    void applySpectralColoringValue (const juce::var& value);

    void setPillsFromAnalyser();
    void setReference (bool on);

    /** Writes one key of the current display state into the processor's display settings at
        once, so that a project saved while the window is open holds what the window shows. */
    void storeDisplaySetting (const juce::Identifier& key);

    // Timer steps beyond the side-chain poll, the preset label and the tempo.
    void applyRestoredDisplaySettings();
    void followWindowViewability();
    void savePresetDialogFinished (int result, juce::AlertWindow* window);

    // Closing, and the host hiding the window.
    void returnOutputToTheMix();
    void writeWindowSettings();
    void releaseLookAndFeel();

    //==============================================================================
    qVextrelAudioProcessor& pluginProcessor;
    UIController uiController;
    qVextrelLookAndFeel lookAndFeel;
    SpectrumAnalyzer spectrumAnalyzer;
    OscilloscopeView oscilloscope;
    int viewMode = 0;
    StereoMeteringPanel meteringPanel;
    bool meteringVisible = false;
    int meteringPanelWidth = 180;
    PresetManager presetManager;
    std::unique_ptr<HeaderBar> headerBar;
    FooterBar footerBar;
    HintManager hintManager;
    HintBar hintBar;
    std::unique_ptr<PreferencePanel> preferencePanel;
    std::unique_ptr<PanelBackdrop> panelBackdrop;
    PanelDivider panelDivider;
    PerformanceDisplay performanceDisplay;
    bool performanceVisible = false;
    bool compactMode = false;

    // The processor's count of display-settings restores that this window has applied.
    int appliedDisplaySettingsRestores = 0;

    // Whether the X server shows the window; a host may unmap it without closing the editor.
    bool windowViewable = true;

    // The ticks left in which a window that stopped being viewable is looked at for the host
    // having hidden it: the tick that saw it and the next five, about a second.
    static constexpr int withdrawalLookups = 6;
    int withdrawalLookupsLeft = 0;

    // The save-preset window and the About box while they are open.
    juce::Component::SafePointer<juce::Component> savePresetDialog, aboutBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (qVextrelAudioProcessorEditor)
};
