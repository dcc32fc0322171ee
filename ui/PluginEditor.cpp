#include "PluginEditor.h"
#include "SettingsStore.h"
#include "core/DisplayState.h"
#include "views/ThemePalette.h"

namespace
{
    constexpr int hintBarHeight = 24;
    constexpr int sideMargin = 12;
    constexpr int dividerWidth = 5;
    constexpr int timerIntervalMs = 200;

    /** The look-and-feels of the open editors, oldest first. The process has one default
        look-and-feel; while editors of several instances are open it belongs to the newest,
        and an editor that closes hands it on instead of taking it from the others. */
    juce::Array<qVextrelLookAndFeel*>& openLookAndFeels()
    {
        static juce::Array<qVextrelLookAndFeel*> looks;
        return looks;
    }

    int themeFromStoredValue (std::optional<int> stored)
    {
        if (stored.has_value() && (*stored == ThemePalette::darkTheme || *stored == ThemePalette::lightTheme))
            return *stored;

        return ThemePalette::balancedTheme;
    }
}

//==============================================================================
qVextrelAudioProcessorEditor::qVextrelAudioProcessorEditor (qVextrelAudioProcessor& processorToUse)
    : juce::AudioProcessorEditor (processorToUse),
      pluginProcessor (processorToUse),
      presetManager (processorToUse.parameters),
      footerBar (processorToUse, &spectrumAnalyzer, &oscilloscope)
{
    // The settings file is read once for the whole construction.
    const auto settings = SettingsStore::openSettingsFile();

    // paint fills every pixel: nothing behind the window needs drawing.
    setOpaque (true);
    applyStoredTheme (*settings);

    openLookAndFeels().add (&lookAndFeel);
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    juce::Typeface::clearTypefaceCache();
    setLookAndFeel (&lookAndFeel);
    applyTheme();

    addAndMakeVisible (spectrumAnalyzer);
    addChildComponent (oscilloscope);
    addAndMakeVisible (hintBar);

    hintManager.setOnHintChanged ([this] (const HintManager::HintContent& content) { hintBar.setHint (content); });
    hintManager.setDefaultHint ("HOVER", "To see tooltips");

    syncSettingsPills();
    registerViews();

    addChildComponent (panelDivider);
    panelDivider.onDrag = [this] (int delta)
    {
        meteringPanelWidth = juce::jlimit (minMeteringWidth, maxMeteringWidth, meteringPanelWidth + delta);
        resized();
    };

    SettingsStore::loadDisplaySettingsFromFile (spectrumAnalyzer, *settings);
    setPillsFromAnalyser();
    applyDisplaySettingsFromTree();
    restoreBandHints (*settings);

    installViewCallbacks();
    installHeader();
    installFooterCallbacks();

    performanceDisplay.setProcessor (&pluginProcessor);
    performanceDisplay.setVisible (performanceVisible);
    addChildComponent (performanceDisplay);

    restoreMeteringPanel (*settings);
    restoreWindowSize (*settings);
    setResizable (true, true);
    setResizeLimits (minWidth, minHeight, maxWidth, maxHeight);

    setWantsKeyboardFocus (true);
    addKeyListener (this);

    headerBar->setHintManager (&hintManager);
    footerBar.setHintManager (&hintManager);
    meteringPanel.setHintManager (&hintManager);
    spectrumAnalyzer.setHintManager (&hintManager);
    oscilloscope.setHintManager (&hintManager);

    uiController.setTarget (&spectrumAnalyzer);
    uiController.setCallbacks (createActions());

    startTimer (timerIntervalMs);
}

void qVextrelAudioProcessorEditor::applyStoredTheme (const juce::PropertySet& settings)
{
    ThemePalette::setTheme (themeFromStoredValue (SettingsStore::readInteger (settings, SettingsStore::Keys::uiTheme)));
}

void qVextrelAudioProcessorEditor::registerViews()
{
    const auto rate = pluginProcessor.getSampleRate();

    pluginProcessor.addAudioSink (&spectrumAnalyzer);
    pluginProcessor.addAudioSink (&oscilloscope);
    pluginProcessor.setGhostSink (&spectrumAnalyzer);
    spectrumAnalyzer.setSampleRate (rate);
    oscilloscope.setSampleRate (rate);

    addChildComponent (meteringPanel);
    pluginProcessor.addAudioSink (&meteringPanel);
    meteringPanel.setSampleRate (rate);
}

void qVextrelAudioProcessorEditor::applyDisplaySettingsFromTree()
{
    // Counted before the tree is read: a restore in between is applied again at the next tick.
    appliedDisplaySettingsRestores = pluginProcessor.getDisplaySettingsRestoreCount();
    const auto tree = pluginProcessor.getDisplaySettings();

    if (tree.getNumProperties() == 0)
        return;

    // What the controls write back while they take the tree's values must not reach a tree
    // that a host's restore on another thread has put in its place meanwhile.
    struct RestoreBeingApplied
    {
        RestoreBeingApplied (qVextrelAudioProcessor& p, int count) : processor (p)
        {
            processor.setDisplaySettingsRestoreBeingApplied (count);
        }

        ~RestoreBeingApplied()    { processor.setDisplaySettingsRestoreBeingApplied (-1); }

        qVextrelAudioProcessor& processor;
    };

    const RestoreBeingApplied applying (pluginProcessor, appliedDisplaySettingsRestores);

    auto theme = ThemePalette::themeIndex;
    SettingsStore::loadDisplaySettingsFromState (spectrumAnalyzer, theme, tree);
    ThemePalette::setTheme (theme);
    applyTheme();
    setPillsFromAnalyser();

    applyChannelModeValue (tree[DisplayState::channelMode]);
    applyViewModeValue (tree[DisplayState::viewMode]);
    applyScaleValue (tree[DisplayState::vScale]);
    applyDivisionValue (tree[DisplayState::timeDivision]);
    applySpectralColoringValue (tree[DisplayState::spectralColoring]);
}

void qVextrelAudioProcessorEditor::restoreBandHints (const juce::PropertySet& settings)
{
    spectrumAnalyzer.bandHints = settings.getBoolValue (SettingsStore::Keys::bandHints, true);
    spectrumAnalyzer.renderBackgroundImage();
    spectrumAnalyzer.repaint();
}

void qVextrelAudioProcessorEditor::installHeader()
{
    headerBar = std::make_unique<HeaderBar> ([this] { togglePreferencePanel(); });

    presetManager.getDisplayState = [this] { return createDisplayState(); };
    presetManager.applyDisplayState = [this] (const juce::ValueTree& state) { applyDisplayState (state); };
    headerBar->setPresetManager (&presetManager);

    headerBar->onSavePresetRequested = [this] { showSavePresetDialog(); };
    headerBar->onAbout = [this] { showAboutBox(); };
    headerBar->onCheckForUpdates = [] { juce::URL (downloadPageUrl).launchInDefaultBrowser(); };
    headerBar->onManual = [] { juce::URL (manualPageUrl).launchInDefaultBrowser(); };

    addAndMakeVisible (*headerBar);
    addAndMakeVisible (footerBar);
}

void qVextrelAudioProcessorEditor::restoreMeteringPanel (const juce::PropertySet& settings)
{
    // The stored width is outside input: it takes the divider's bounds here too.
    if (const auto width = SettingsStore::readInteger (settings, SettingsStore::Keys::meteringPanelW))
        meteringPanelWidth = juce::jlimit (minMeteringWidth, maxMeteringWidth, *width);

    if (settings.getBoolValue (SettingsStore::Keys::meteringVisible, false))
    {
        meteringVisible = true;
        meteringPanel.setVisible (true);
        footerBar.stereoButton.setToggleState (true, juce::dontSendNotification);
    }
}

void qVextrelAudioProcessorEditor::restoreWindowSize (const juce::PropertySet& settings)
{
    const auto width = SettingsStore::readInteger (settings, SettingsStore::Keys::editorWidth).value_or (minWidth);
    const auto height = SettingsStore::readInteger (settings, SettingsStore::Keys::editorHeight).value_or (minHeight);

    setSize (juce::jlimit (minWidth, maxWidth, width), juce::jlimit (minHeight, maxHeight, height));
}

//==============================================================================
void qVextrelAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto width = static_cast<float> (getWidth()), height = static_cast<float> (getHeight());

    g.fillAll (ThemePalette::background);
    g.setColour (ThemePalette::border);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (width - 1.0f, 0.0f), juce::jmax (height - 1.0f, 0.0f), 8.0f, 1.0f);
}

void qVextrelAudioProcessorEditor::resized()
{
    const auto width = getWidth(), height = getHeight();
    auto& currentView = viewMode == 0 ? static_cast<juce::Component&> (spectrumAnalyzer)
                                      : static_cast<juce::Component&> (oscilloscope);

    if (compactMode)
    {
        if (headerBar != nullptr)
            headerBar->setVisible (false);

        footerBar.setVisible (false);
        meteringPanel.setVisible (false);
        panelDivider.setVisible (false);

        hintBar.setBounds (0, height - hintBarHeight, width, hintBarHeight);
        spectrumAnalyzer.setBounds (0, 0, width, juce::jmax (height - hintBarHeight, 0));
        oscilloscope.setBounds (0, 0, width, juce::jmax (height - hintBarHeight, 0));
    }
    else
    {
        if (headerBar != nullptr)
            headerBar->setVisible (true);

        footerBar.setVisible (true);

        if (meteringVisible)
            meteringPanel.setVisible (true);

        juce::FlexBox row;
        row.flexDirection = juce::FlexBox::Direction::row;
        row.items.add (juce::FlexItem (currentView).withFlex (1.0f));

        if (meteringVisible)
        {
            row.items.add (juce::FlexItem (panelDivider).withWidth (static_cast<float> (dividerWidth)));
            row.items.add (juce::FlexItem (meteringPanel).withWidth (static_cast<float> (meteringPanelWidth)));
        }

        juce::FlexBox column;
        column.flexDirection = juce::FlexBox::Direction::column;

        if (headerBar != nullptr)
            column.items.add (juce::FlexItem (*headerBar).withHeight (static_cast<float> (HeaderBar::barHeight)));

        column.items.add (juce::FlexItem (row).withFlex (1.0f));
        column.items.add (juce::FlexItem (footerBar).withHeight (static_cast<float> (FooterBar::barHeight)));

        juce::FlexBox outer;
        outer.flexDirection = juce::FlexBox::Direction::column;
        outer.items.add (juce::FlexItem (column).withFlex (1.0f)
                                                 .withMargin ({ 0.0f, static_cast<float> (sideMargin), 0.0f, static_cast<float> (sideMargin) }));
        outer.items.add (juce::FlexItem (hintBar).withHeight (static_cast<float> (hintBarHeight)));

        outer.performLayout (juce::Rectangle<float> (0.0f, 0.0f, static_cast<float> (width), static_cast<float> (height)));

        panelDivider.setVisible (meteringVisible);
    }

    if (panelBackdrop != nullptr)
        panelBackdrop->setBounds (0, 0, width, height);

    if (preferencePanel != nullptr)
        preferencePanel->setBounds (width - 358, 36, 350, 398);

    performanceDisplay.setBounds (width - 122, 2, 120, 34);
}

//==============================================================================
void qVextrelAudioProcessorEditor::setViewMode (int mode)
{
    if (mode == viewMode)
        return;

    viewMode = mode;
    spectrumAnalyzer.setVisible (mode == 0);
    oscilloscope.setVisible (mode != 0);
    hintBar.setControlsVisible (mode == 0);
    storeDisplaySetting (DisplayState::viewMode);

    if (headerBar != nullptr)
        resized();
}

void qVextrelAudioProcessorEditor::setCompactMode (bool shouldBeCompact)
{
    compactMode = shouldBeCompact;
    resized();
}

void qVextrelAudioProcessorEditor::togglePerformanceDisplay()
{
    performanceVisible = ! performanceVisible;
    performanceDisplay.setVisible (performanceVisible);

    if (performanceVisible)
        performanceDisplay.toFront (false);
}

//==============================================================================
qVextrelAudioProcessorEditor::~qVextrelAudioProcessorEditor()
{
    setVisible (false);
    stopTimer();
    removeKeyListener (this);

    // A restore that this window has not shown yet (a host reverting the project and closing
    // the window at once) is newer than what the window shows: it stays as the host gave it.
    if (presetManager.getDisplayState)
        pluginProcessor.replaceDisplaySettingsUnlessRestoredSince (presetManager.getDisplayState(),
                                                                   appliedDisplaySettingsRestores);

    presetManager.getDisplayState = nullptr;
    presetManager.applyDisplayState = nullptr;

    returnOutputToTheMix();

    pluginProcessor.setGhostSink (nullptr);
    pluginProcessor.removeAudioSink (&meteringPanel);
    pluginProcessor.removeAudioSink (&oscilloscope);
    pluginProcessor.removeAudioSink (&spectrumAnalyzer);

    spectrumAnalyzer.onFullscreenToggled = nullptr;
    spectrumAnalyzer.onFrequencyAudition = nullptr;
    spectrumAnalyzer.onBandAudition = nullptr;
    footerBar.onViewModeChanged = nullptr;
    performanceDisplay.setProcessor (nullptr);

    // The hint bar goes before the hint manager: nothing may report a hint to it afterwards.
    hintManager.setOnHintChanged (nullptr);

    writeWindowSettings();

    // Dialogs of this window go before the look-and-feel that draws them.
    delete savePresetDialog.getComponent();
    delete aboutBox.getComponent();
    closePreferencePanel();

    releaseLookAndFeel();
}

void qVextrelAudioProcessorEditor::returnOutputToTheMix()
{
    // Once the window is gone or hidden nothing on screen could switch these off again: an
    // audition gesture still held would keep filtering the output, and the reference would
    // leave the side chain in place of the mix in everything played or bounced meanwhile.
    pluginProcessor.dsp.setFrequencyAudition (false, 1000.0f, 1.0f);
    pluginProcessor.dsp.setBandAudition (false, 1000.0f, 1.0f);
    footerBar.setReferenceState (false);
    setReference (false);
}

void qVextrelAudioProcessorEditor::writeWindowSettings()
{
    // Read again here: another instance may have saved since this window opened.
    const auto file = SettingsStore::openSettingsFile();
    file->setValue (SettingsStore::Keys::editorWidth, getWidth());
    file->setValue (SettingsStore::Keys::editorHeight, getHeight());
    file->setValue (SettingsStore::Keys::meteringPanelW, meteringPanelWidth);
    file->setValue (SettingsStore::Keys::meteringVisible, meteringVisible);
    file->saveIfNeeded();
}

void qVextrelAudioProcessorEditor::releaseLookAndFeel()
{
    auto& looks = openLookAndFeels();
    looks.removeAllInstancesOf (&lookAndFeel);

    // The default belongs to the newest open editor: hand it on only when it is still ours.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == &lookAndFeel)
    {
        juce::LookAndFeel::setDefaultLookAndFeel (looks.isEmpty() ? nullptr : looks.getLast());
        juce::Typeface::clearTypefaceCache();
    }

    // Menus and boxes of this window still on the screen (a pill's menu, a call-out) would
    // keep drawing with a look-and-feel about to be destroyed: they lose it and are dismissed.
    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        if (auto* component = desktop.getComponent (i); component != nullptr && &component->getLookAndFeel() == &lookAndFeel)
        {
            component->setLookAndFeel (nullptr);

            if (component->isCurrentlyModal (false))
                component->exitModalState (0);
        }
    }

    setLookAndFeel (nullptr);
}
