/*
 * Builds the editor's footer bar and connects each control to what it drives: the MID and SIDE
 * switches to processor parameters, the scope pills and the spectral switch to display settings,
 * and most switches to the spectrum and oscilloscope views. The views are reached through their
 * control interfaces; either pointer may be null, and every use checks it. viewMode picks which
 * middle group of controls is visible and laid out, and setViewMode keeps the pill, the visibility
 * and the layout in step. Once setHintManager has made the footer a listener on the controls, a
 * hint is pushed whenever the pointer enters one of them.
 */
#include "FooterBar.h"

#include "BarIcons.h"

#include "../core/ChannelMode.h"
#include "../core/DisplayState.h"
#include "../core/ParameterIDs.h"
#include "../core/PluginProcessor.h"
#include "../views/ThemePalette.h"

namespace
{
    // Sizes in pixels for the switch captions, the pill icons, the dot on switches, the other
    // control icons, and the insets passed to each divider.
    constexpr float switchFontHeight = 14.0f;
    constexpr float pillIconSize = 10.0f;
    constexpr float dotIconSize = 6.0f;
    constexpr float controlIconSize = 10.0f;
    constexpr float dividerVerticalInset = 8.0f;
    constexpr float dividerHorizontalInset = 4.0f;

    // Every control is laid out 28 pixels tall, with 4-pixel gaps between controls.
    constexpr float itemHeight = 28.0f;
    constexpr float gapWidth = 4.0f;

    // The table is index-aligned with scaleLabels: index 1 is 0.75 for "0.75x". The two counts
    // must match verticalScales and divisionLabels, since every index check uses them.
    constexpr float verticalScales[] { 0.5f, 0.75f, 1.0f, 2.0f, 5.0f };
    constexpr int numVerticalScales = 5;
    constexpr int numTimeDivisions = 8;

    // The pills' item lists, shared by every footer.
    const juce::StringArray& viewLabels()
    {
        // Built once, on first use, and shared by every footer.
        static const juce::StringArray labels { "SPEC", "SCOPE" };
        return labels;
    }

    const juce::StringArray& channelModeLabels()
    {
        static const juce::StringArray labels { "M/S", "L/R", "TRN" };
        return labels;
    }

    const juce::StringArray& scaleLabels()
    {
        static const juce::StringArray labels { "0.5x", "0.75x", "1x", "2x", "5x" };
        return labels;
    }

    const juce::StringArray& divisionLabels()
    {
        static const juce::StringArray labels { "1/16", "1/8", "1/4", "1/2", "1bar", "2bar", "4bar", "8bar" };
        return labels;
    }

    // What a channel mode changes in the footer: the captions of the two switches and the channel
    // pill's icon.
    struct ChannelModeLook
    {
        const char* primaryLabel;
        const char* secondaryLabel;
        const char* icon;
    };

    // Any value other than the two named modes falls back to the mid/side look.
    ChannelModeLook lookFor (int boundedMode)
    {
        switch (boundedMode)
        {
            case ChannelMode::leftRight:      return { "LEFT", "RIGHT", BarIcons::leftRight };
            case ChannelMode::tonalTransient: return { "TRANS", "TONAL", BarIcons::transient };
            default:                          return { "MID", "SIDE", BarIcons::midSide };
        }
    }

    // Switches a control off without notification, so its onClick does not run during setup.
    void setOff (juce::Button& button)
    {
        button.setToggleState (false, juce::dontSendNotification);
    }

    // A FlexItem with a fixed width and the common item height.
    juce::FlexItem fixedItem (juce::Component& component, float width)
    {
        return juce::FlexItem (component).withWidth (width).withHeight (itemHeight);
    }

    juce::FlexItem gap()
    {
        return juce::FlexItem().withWidth (gapWidth).withHeight (itemHeight);
    }
}

FooterBar::FooterBar (qVextrelAudioProcessor& processorToUse, ISpectrumControls* spectrum,
                      IOscilloscopeControls* scope)
    : processor (processorToUse),
      spectrumControls (spectrum),
      scopeControls (scope),
      viewPill (viewLabels(), ThemePalette::accent),
      channelPill (channelModeLabels(), ThemePalette::accent),
      midButton ("MID", ThemePalette::primaryAccent, switchFontHeight),
      sideButton ("SIDE", ThemePalette::secondaryAccent, switchFontHeight),
      channelDivider (dividerVerticalInset, dividerHorizontalInset),
      refButton ("REF", ThemePalette::accent, switchFontHeight),
      ghostButton ("GHOST", ThemePalette::referencePrimary, switchFontHeight),
      referenceDivider (dividerVerticalInset, dividerHorizontalInset),
      freezeButton ("FREEZE", ThemePalette::accent, switchFontHeight),
      spectrumDivider (dividerVerticalInset, dividerHorizontalInset),
      holdButton ("HOLD", ThemePalette::accent, switchFontHeight),
      targetButton ("TARGET", ThemePalette::accent, switchFontHeight),
      loadButton ("LOAD", ThemePalette::accent, switchFontHeight),
      saveButton ("SAVE", ThemePalette::accent, switchFontHeight),
      scopeDivider (dividerVerticalInset, dividerHorizontalInset),
      scalePill (scaleLabels(), ThemePalette::accent),
      divisionPill (divisionLabels(), ThemePalette::accent),
      spectralButton ("SPECTRAL", ThemePalette::primaryAccent, switchFontHeight),
      stereoButton ("STEREO", ThemePalette::primaryAccent, switchFontHeight)
{
    // Controls are built first, then coloured, and then shown or hidden for the current viewMode.
    buildControls();
    applyThemeColours();
    updateViewControls();

    // The bindings set MID and SIDE from the parameters before their actions existed: tell the
    // views now, so that a part switched off is not drawn while its switch shows off.
    showPartsAsSwitched();
}

FooterBar::~FooterBar()
{
    // Ends the held hint in the same way mouseExit does, before the members are destroyed.
    currentHint.release();
}

void FooterBar::buildControls()
{
    viewPill.setIcon (BarIcons::bars, pillIconSize);
    viewPill.setSelectedIndex (0);
    viewPill.onChange = [this] (int index)
    {
        // Any index other than 1 selects mode 0; onViewModeChanged receives the mode only after
        // the footer itself has switched.
        const auto mode = index == 1 ? 1 : 0;
        setViewMode (mode);

        if (onViewModeChanged)
            onViewModeChanged (mode);
    };
    addAndMakeVisible (viewPill);

    addAndMakeVisible (channelDivider);

    // REF gets no onClick here: its state comes only from setReferenceState.
    setOff (refButton);
    addAndMakeVisible (refButton);

    channelPill.setIcon (BarIcons::midSide, pillIconSize);
    channelPill.setSelectedIndex (0);
    channelPill.onChange = [this] (int index) { applyChannelMode (index); };
    addAndMakeVisible (channelPill);

    // Binds the switch to its parameter; onClick then passes the switch's state at the moment of
    // the click to both views.
    midButton.attachToParameter (processor.parameters, ParameterIDs::outputPrimaryEnable);
    midButton.setIcon (BarIcons::dot, dotIconSize);
    midButton.onClick = [this] { forBothViews ([state = midButton.getToggleState()] (IVisualizerControls& view) { view.setShowPrimary (state); }); };
    addAndMakeVisible (midButton);

    sideButton.attachToParameter (processor.parameters, ParameterIDs::outputSecondaryEnable);
    sideButton.setIcon (BarIcons::dot, dotIconSize);
    sideButton.onClick = [this] { forBothViews ([state = sideButton.getToggleState()] (IVisualizerControls& view) { view.setShowSecondary (state); }); };
    addAndMakeVisible (sideButton);

    // GHOST starts on, but setSidechainAvailable still hides the ghost while no sidechain is
    // present.
    ghostButton.setToggleState (true, juce::dontSendNotification);
    ghostButton.onClick = [this] { forBothViews ([state = ghostButton.getToggleState()] (IVisualizerControls& view) { view.setShowGhost (state); }); };
    addAndMakeVisible (ghostButton);

    // STEREO gets an icon and starts off, but no onClick is set here.
    stereoButton.setIcon (BarIcons::dot, dotIconSize);
    setOff (stereoButton);
    addAndMakeVisible (stereoButton);

    addAndMakeVisible (referenceDivider);

    freezeButton.setIcon (BarIcons::asterisk, controlIconSize);
    setOff (freezeButton);
    freezeButton.onClick = [this] { forBothViews ([state = freezeButton.getToggleState()] (IVisualizerControls& view) { view.setFrozen (state); }); };
    addAndMakeVisible (freezeButton);

    addAndMakeVisible (spectrumDivider);

    holdButton.setIcon (BarIcons::padlock, controlIconSize);
    setOff (holdButton);
    // SAVE is enabled exactly while HOLD is on.
    holdButton.onClick = [this]
    {
        const auto state = holdButton.getToggleState();

        if (spectrumControls != nullptr)
            spectrumControls->setPeakHold (state);

        saveButton.setEnabled (state);
    };
    addAndMakeVisible (holdButton);

    saveButton.setIcon (BarIcons::download, controlIconSize);
    // LOAD and SAVE are one-shot actions rather than toggles; SAVE starts disabled because HOLD
    // starts off.
    saveButton.setClickingTogglesState (false);
    saveButton.setEnabled (false);
    saveButton.onClick = [this]
    {
        if (spectrumControls != nullptr)
            spectrumControls->saveTargetCurve();
    };
    addAndMakeVisible (saveButton);

    loadButton.setIcon (BarIcons::folder, controlIconSize);
    loadButton.setClickingTogglesState (false);
    loadButton.onClick = [this] { onLoadClicked(); };
    addAndMakeVisible (loadButton);

    targetButton.setIcon (BarIcons::crosshair, controlIconSize);
    setOff (targetButton);
    // TARGET stays disabled until onLoadClicked reports a loaded curve.
    targetButton.setEnabled (false);
    targetButton.onClick = [this]
    {
        if (spectrumControls != nullptr)
            spectrumControls->setTargetVisible (targetButton.getToggleState());
    };
    addAndMakeVisible (targetButton);

    addAndMakeVisible (scopeDivider);

    // Default indices are 1 (0.75x) for the scale and 2 ("1/4") for the division. These set only
    // the pills; the scope receives the scale when setViewMode shows it.
    scalePill.setSelectedIndex (1);
    scalePill.onChange = [this] (int index)
    {
        // The index reaches the scope only when it is in range; the processor stores it as the
        // display setting either way.
        if (scopeControls != nullptr && index >= 0 && index < numVerticalScales)
            scopeControls->setVerticalScale (verticalScales[index]);

        processor.setDisplaySetting (DisplayState::vScale, index);
    };
    addAndMakeVisible (scalePill);

    divisionPill.setSelectedIndex (2);
    divisionPill.onChange = [this] (int index)
    {
        if (scopeControls != nullptr && index >= 0 && index < numTimeDivisions)
            scopeControls->setTimeDivision (index);

        processor.setDisplaySetting (DisplayState::timeDivision, index);
    };
    addAndMakeVisible (divisionPill);

    spectralButton.setIcon (BarIcons::dot, dotIconSize);
    setOff (spectralButton);
    // The scope gets the new colouring state, and the processor stores the same bool as the
    // spectral colouring display setting.
    spectralButton.onClick = [this]
    {
        if (scopeControls != nullptr)
            scopeControls->setSpectralColoring (spectralButton.getToggleState());

        processor.setDisplaySetting (DisplayState::spectralColoring, spectralButton.getToggleState());
    };
    addAndMakeVisible (spectralButton);
}

void FooterBar::onLoadClicked()
{
    // Without a spectrum view there is nothing to load a curve into.
    if (spectrumControls == nullptr)
        return;

    // The file chooser reports later: act only while the footer is still there.
    spectrumControls->loadTargetCurve ([safeThis = juce::Component::SafePointer<FooterBar> (this)] (bool loaded)
    {
        auto* footer = safeThis.getComponent();

        // A cancelled or failed load changes nothing. On success, TARGET is enabled, switched on
        // without notification, and the curve is shown.
        if (! loaded || footer == nullptr)
            return;

        footer->targetButton.setEnabled (true);
        footer->targetButton.setToggleState (true, juce::dontSendNotification);

        if (footer->spectrumControls != nullptr)
            footer->spectrumControls->setTargetVisible (true);
    });
}

// Runs one action on each view that exists, spectrum first, through their common
// IVisualizerControls interface.
template <typename Action>
void FooterBar::forBothViews (Action&& action)
{
    if (spectrumControls != nullptr)
        action (static_cast<IVisualizerControls&> (*spectrumControls));

    if (scopeControls != nullptr)
        action (static_cast<IVisualizerControls&> (*scopeControls));
}

// The footer listens to each control, so mouseEnter and mouseExit arrive with eventComponent set
// to that control; the dividers get no listener and so no hint.
void FooterBar::setHintManager (HintManager* manager)
{
    hintManager = manager;

    for (auto* control : std::initializer_list<juce::Component*> {
             &viewPill, &channelPill, &midButton, &sideButton, &refButton, &ghostButton, &freezeButton,
             &holdButton, &targetButton, &loadButton, &saveButton, &scalePill, &divisionPill,
             &spectralButton, &stereoButton })
        control->addMouseListener (this, false);
}

//==============================================================================
int FooterBar::boundChannelMode (int mode) noexcept
{
    // Example: ChannelMode::leftRight stays as it is, while 7 or -1 becomes ChannelMode::midSide.
    return mode == ChannelMode::leftRight || mode == ChannelMode::tonalTransient ? mode : ChannelMode::midSide;
}

// Example: -1 gives 0, and 9 gives 4, the last of the five scales.
int FooterBar::boundScaleIndex (int index) noexcept
{
    return juce::jlimit (0, numVerticalScales - 1, index);
}

// Example: 9 gives 7, the last of the eight divisions.
int FooterBar::boundDivisionIndex (int index) noexcept
{
    return juce::jlimit (0, numTimeDivisions - 1, index);
}

// An index outside the table gives 1.0, meaning no scaling.
float FooterBar::verticalScaleForIndex (int index) noexcept
{
    return index >= 0 && index < numVerticalScales ? verticalScales[index] : 1.0f;
}

void FooterBar::setViewMode (int mode)
{
    // Any mode other than oscilloscope counts as spectrum; an unchanged mode returns early and
    // does nothing more.
    mode = mode == ViewMode::oscilloscope ? ViewMode::oscilloscope : ViewMode::spectrum;

    if (mode == viewMode)
        return;

    viewMode = mode;
    const auto isScope = mode == ViewMode::oscilloscope;
    viewPill.setSelectedIndex (isScope ? 1 : 0);
    viewPill.setIcon (isScope ? BarIcons::wave : BarIcons::bars, pillIconSize);

    // The oscilloscope follows the scale pill from the moment it is shown.
    const auto scaleIndex = scalePill.getSelectedIndex();

    // Switching to the scope pushes the pill's scale at once, because the pill's onChange does so
    // only on a menu pick.
    if (isScope && scopeControls != nullptr && scaleIndex >= 0 && scaleIndex < numVerticalScales)
        scopeControls->setVerticalScale (verticalScales[scaleIndex]);

    // resized rebuilds the FlexBox, whose middle group depends on viewMode.
    updateViewControls();
    resized();
}

void FooterBar::updateViewControls()
{
    const auto spectrumShown = viewMode == ViewMode::spectrum;
    const auto scopeShown = viewMode == ViewMode::oscilloscope;

    // Only one middle group is visible at a time, the same group that resized lays out.
    for (auto* control : std::initializer_list<juce::Component*> { &spectrumDivider, &holdButton, &saveButton, &loadButton, &targetButton })
        control->setVisible (spectrumShown);

    for (auto* control : std::initializer_list<juce::Component*> { &scopeDivider, &scalePill, &divisionPill, &spectralButton })
        control->setVisible (scopeShown);
}

void FooterBar::applyChannelMode (int mode)
{
    // A mode from a stored state or a preset may be anything: it reaches nothing unbounded.
    mode = boundChannelMode (mode);
    const auto look = lookFor (mode);

    midButton.setButtonText (look.primaryLabel);
    sideButton.setButtonText (look.secondaryLabel);
    channelPill.setIcon (look.icon, pillIconSize);

    // The bounded mode goes to both views, the DSP and the stored display setting, in that order;
    // the pill's own index is not changed here.
    forBothViews ([mode] (IVisualizerControls& view) { view.setChannelMode (mode); });
    processor.dsp.setChannelMode (mode);
    processor.setDisplaySetting (DisplayState::channelMode, mode);
}

void FooterBar::applyThemeColours()
{
    // Rereads the palette's current colours, grouped as in the constructor, so a theme change
    // reaches every control.
    for (auto* pill : { &viewPill, &channelPill, &scalePill, &divisionPill })
        pill->setPillColour (ThemePalette::accent);

    for (auto* button : { &refButton, &freezeButton, &holdButton, &saveButton, &loadButton, &targetButton })
        button->setButtonColour (ThemePalette::accent);

    ghostButton.setButtonColour (ThemePalette::referencePrimary);

    for (auto* button : { &midButton, &spectralButton, &stereoButton })
        button->setButtonColour (ThemePalette::primaryAccent);

    sideButton.setButtonColour (ThemePalette::secondaryAccent);
    repaint();
}

void FooterBar::setSidechainAvailable (bool isAvailable)
{
    refButton.setEnabled (isAvailable);
    ghostButton.setEnabled (isAvailable);

    // GHOST keeps its toggle state while disabled; the ghost is shown only when the sidechain is
    // present and the switch is on.
    const auto showGhost = isAvailable && ghostButton.getToggleState();
    forBothViews ([showGhost] (IVisualizerControls& view) { view.setShowGhost (showGhost); });
}

void FooterBar::setReferenceState (bool isOn)
{
    // Sent without notification; only the switch's look changes.
    refButton.setToggleState (isOn, juce::dontSendNotification);
}

void FooterBar::showPartsAsSwitched()
{
    // Reads the states that the parameter bindings set and sends both of them to each view.
    const auto primary = midButton.getToggleState();
    const auto secondary = sideButton.getToggleState();

    forBothViews ([primary, secondary] (IVisualizerControls& view)
    {
        view.setShowPrimary (primary);
        view.setShowSecondary (secondary);
    });
}

//==============================================================================
void FooterBar::paint (juce::Graphics& g)
{
    g.fillAll (ThemePalette::background);

    // Draws two 1-pixel lines, at the top and the bottom, in the border colour at alpha 0x4C out
    // of 0xFF.
    if (getWidth() > 0)
    {
        g.setColour (ThemePalette::border.withAlpha (static_cast<juce::uint8> (0x4C)));
        g.fillRect (0, 0, getWidth(), 1);
        g.fillRect (0, getHeight() - 1, getWidth(), 1);
    }
}

void FooterBar::resized()
{
    // Lays the controls out in one row, centred vertically and packed from the left; the flex
    // spacer takes whatever width is left and pushes VIEW and STEREO to the right edge.
    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignItems = juce::FlexBox::AlignItems::center;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    auto& items = box.items;
    // The fixed part is 448 pixels of controls plus eight 4-pixel gaps, 480 in all. The spectrum
    // group adds 324 and the scope group 240, and the right pair adds 172, so the spacer gets the
    // width beyond 976 or 892.
    items.addArray ({ fixedItem (channelPill, 84.0f), gap(), fixedItem (midButton, 64.0f), gap(),
                      fixedItem (sideButton, 64.0f), gap(), fixedItem (channelDivider, 12.0f), gap(),
                      fixedItem (refButton, 64.0f), gap(), fixedItem (ghostButton, 64.0f), gap(),
                      fixedItem (referenceDivider, 12.0f), gap(), fixedItem (freezeButton, 84.0f), gap() });

    if (viewMode == ViewMode::spectrum)
        items.addArray ({ fixedItem (spectrumDivider, 12.0f), gap(), fixedItem (holdButton, 84.0f), gap(),
                          fixedItem (saveButton, 64.0f), gap(), fixedItem (loadButton, 64.0f), gap(),
                          fixedItem (targetButton, 84.0f) });
    else
        items.addArray ({ fixedItem (scopeDivider, 12.0f), gap(), fixedItem (scalePill, 64.0f), gap(),
                          fixedItem (divisionPill, 64.0f), gap(), fixedItem (spectralButton, 84.0f), gap() });

    items.add (juce::FlexItem().withFlex (1.0f));
    items.addArray ({ fixedItem (viewPill, 84.0f), gap(), fixedItem (stereoButton, 84.0f) });

    box.performLayout (getLocalBounds().toFloat());
    repaint();
}

//==============================================================================
void FooterBar::mouseEnter (const juce::MouseEvent& event)
{
    // Events of the footer itself are skipped, so only entering a listened control pushes a hint.
    if (hintManager == nullptr || event.eventComponent == this)
        return;

    struct Hint
    {
        const juce::Component* control;
        const char* key;
        const char* text;
    };

    // Hints are looked up by control pointer; each of the fifteen controls given a listener in
    // setHintManager has an entry.
    const Hint hints[] {
        { &viewPill,       "CLICK | KEY V",   "Spectrum  |  Oscilloscope" },
        { &channelPill,    "CLICK | KEY Tab", "M/S  |  L/R  |  Transient" },
        { &midButton,      "CLICK | KEY 1",   "Show / hide Ch1" },
        { &sideButton,     "CLICK | KEY 2",   "Show / hide Ch2" },
        { &refButton,      "CLICK | KEY R",   "Reference overlay (sidechain required)" },
        { &ghostButton,    "CLICK | KEY G",   "Show / hide ghost spectrum" },
        { &freezeButton,   "CLICK | KEY Z",   "Freeze / resume display" },
        { &holdButton,     "CLICK | KEY H",   "Infinite peak hold" },
        { &saveButton,     "CLICK",           "Save peak hold as target curve" },
        { &loadButton,     "CLICK",           "Load target curve from file" },
        { &targetButton,   "CLICK | KEY T",   "Show / hide target curve" },
        { &stereoButton,   "CLICK",           "Stereo metering panel" },
        { &scalePill,      "CLICK",           "Vertical amplitude scale" },
        { &divisionPill,   "CLICK",           "Time division (musical)" },
        { &spectralButton, "CLICK | KEY C",   "Spectral coloring on waveform" },
    };

    for (const auto& hint : hints)
    {
        if (hint.control == event.eventComponent)
        {
            // The new hint replaces the one held in currentHint.
            currentHint = hintManager->pushHint (hint.key, hint.text);
            return;
        }
    }
}

void FooterBar::mouseExit (const juce::MouseEvent& event)
{
    if (event.eventComponent == this || hintManager == nullptr)
        return;

    // Leaving any listened control ends the held hint.
    currentHint.release();
}
