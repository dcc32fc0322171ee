/*
 * A settings panel that edits the spectrum display live and keeps the values it found on opening
 * so they can be restored. Sliders, colour swatches and the smoothing box write straight into the
 * settings object as they change; the transient length goes through the parameter tree when that
 * parameter exists. Save writes settings and theme to file, then calls onSaved and onClose; Cancel
 * pushes the opening values back before closing; Reset applies fixed defaults and writes them to
 * file at once. A theme change goes through ThemePalette's global state, after which the panel
 * recolours itself and calls onThemeChanged. onClose is expected to delete the panel, so it is
 * always the last call.
 */
#include "PreferencePanel.h"

#include "SettingsStore.h"
#include "core/ParameterIDs.h"
#include "views/ThemePalette.h"
#include "views/UIFonts.h"

namespace
{
    // Each reset value lies inside its slider's range below: -70 within -120..-12, 3 within
    // -24..12, 20 within 10..200, 20000 within 5000..24000, and 2 within 0.1..10.
    constexpr float resetMinDb = -70.0f, resetMaxDb = 3.0f;
    constexpr float resetMinFreq = 20.0f, resetMaxFreq = 20000.0f;
    constexpr float resetTransientLength = 2.0f;

    /** What the transient slider starts from when the parameter tree has no transient length. */
    constexpr float fallbackTransientLength = 1.0f;

    // The text box sits to the right at 90 by 24 pixels and can be edited, since its read-only
    // flag is false.
    void configureRangeSlider (juce::Slider& slider, double min, double max, double step)
    {
        slider.setRange (min, max, step);
        slider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 90, 24);
        slider.setSliderStyle (juce::Slider::LinearHorizontal);
    }

    /** Items with the ids 1, 2, 3... in order. */
    void addItems (juce::ComboBox& box, std::initializer_list<const char*> texts)
    {
        // The id is the item count plus one, so an empty box gets 1, 2, 3 in order; JUCE reserves
        // id 0 for no selection.
        for (auto* text : texts)
            box.addItem (text, box.getNumItems() + 1);
    }

    void setLabelText (juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centredRight);
    }
}

// The opening values are read before any control is wired, so revertChanges has a fixed snapshot;
// settings must not be null, while parameters may be.
PreferencePanel::PreferencePanel (ISpectrumDisplaySettings* settingsToUse,
                                  juce::AudioProcessorValueTreeState* parametersToUse,
                                  std::function<void()> onThemeChangedToUse)
    : settings (settingsToUse),
      parameters (parametersToUse),
      initialMinDb (settings->getMinDb()),
      initialMaxDb (settings->getMaxDb()),
      initialMinFreq (settings->getMinFreq()),
      initialMaxFreq (settings->getMaxFreq()),
      initialMidColour (settings->getMidColour()),
      initialSideColour (settings->getSideColour()),
      initialRefMidColour (settings->getRefMidColour()),
      initialRefSideColour (settings->getRefSideColour()),
      initialSmoothingMode (settings->getSmoothingMode()),
      initialTheme (ThemePalette::themeIndex),
      initialTransientLength (fallbackTransientLength),
      saveButton ("Save", ThemePalette::textMuted, 14.0f),
      cancelButton ("Cancel", ThemePalette::textMuted, 14.0f),
      resetButton ("Reset", ThemePalette::textMuted, 14.0f),
      onThemeChanged (std::move (onThemeChangedToUse))
{
    // With no tree or no such parameter, initialTransientLength keeps the fallback of 1 ms.
    if (parameters != nullptr)
        if (auto* value = parameters->getRawParameterValue (ParameterIDs::transientLength))
            initialTransientLength = value->load();

    setOpaque (true);

    // Level and frequency ranges: each slider sends both ends, the analyser bounds them.
    const auto sendDbRange = [this]
    {
        // Both dB sliders share this lambda, so moving either end sends the whole pair.
        settings->setDbRange ((float) minDbSlider.getValue(), (float) maxDbSlider.getValue());
    };

    const auto sendFreqRange = [this]
    {
        settings->setFreqRange ((float) minFreqSlider.getValue(), (float) maxFreqSlider.getValue());
    };

    // setValue clamps to the range: an opening minimum of -130 dB shows as -120 on the slider,
    // while initialMinDb keeps -130 for Cancel.
    configureRangeSlider (minDbSlider, -120.0, -12.0, 1.0);
    minDbSlider.setValue (initialMinDb, juce::dontSendNotification);
    minDbSlider.onValueChange = sendDbRange;
    addAndMakeVisible (minDbSlider);

    configureRangeSlider (maxDbSlider, -24.0, 12.0, 1.0);
    maxDbSlider.setValue (initialMaxDb, juce::dontSendNotification);
    maxDbSlider.onValueChange = sendDbRange;
    addAndMakeVisible (maxDbSlider);

    setLabelText (minDbLabel, "Min dB");
    addAndMakeVisible (minDbLabel);
    setLabelText (maxDbLabel, "Max dB");
    addAndMakeVisible (maxDbLabel);

    configureRangeSlider (minFreqSlider, 10.0, 200.0, 1.0);
    minFreqSlider.setValue (initialMinFreq, juce::dontSendNotification);
    minFreqSlider.setTextValueSuffix (" Hz");
    minFreqSlider.onValueChange = sendFreqRange;
    addAndMakeVisible (minFreqSlider);

    // The 100 Hz step snaps the shown value, so an opening maximum of 19990 Hz displays as 20000.
    configureRangeSlider (maxFreqSlider, 5000.0, 24000.0, 100.0);
    maxFreqSlider.setValue (initialMaxFreq, juce::dontSendNotification);
    maxFreqSlider.setTextValueSuffix (" Hz");
    maxFreqSlider.onValueChange = sendFreqRange;
    addAndMakeVisible (maxFreqSlider);

    setLabelText (minFreqLabel, "Min Hz");
    addAndMakeVisible (minFreqLabel);
    setLabelText (maxFreqLabel, "Max Hz");
    addAndMakeVisible (maxFreqLabel);

    // Curve colours: primary, secondary, reference primary, reference secondary.
    const juce::Colour colours[] { initialMidColour, initialSideColour, initialRefMidColour, initialRefSideColour };
    const char* captions[] { "Prim", "Sec", "Ref P", "Ref S" };
    // Pointers to members, in the same order as colours and captions, so index i ties a swatch to
    // its caption and its setter.
    void (IColorSettings::*setters[]) (juce::Colour) { &IColorSettings::setMidColour, &IColorSettings::setSideColour,
                                                       &IColorSettings::setRefMidColour, &IColorSettings::setRefSideColour };

    for (size_t i = 0; i < 4; ++i)
    {
        auto& swatch = swatches[i];
        swatch.colour = colours[i];
        swatch.caption = captions[i];
        // The setter is captured by value, so each swatch keeps calling its own member after the
        // loop ends.
        swatch.onColourChanged = [this, setter = setters[i]] (juce::Colour c) { (settings->*setter) (c); };
        addAndMakeVisible (swatch);
    }

    setLabelText (coloursLabel, "Colours");
    addAndMakeVisible (coloursLabel);

    addItems (smoothingBox, { "Off", "1/3 Oct", "1/6 Oct", "1/12 Oct" });
    smoothingBox.setSelectedId (comboIdFromSmoothing (settings->getSmoothingMode()), juce::dontSendNotification);
    smoothingBox.onChange = [this]
    {
        settings->setSmoothingMode (smoothingFromComboId (smoothingBox.getSelectedId()));
    };
    addAndMakeVisible (smoothingBox);

    setLabelText (smoothingLabel, "Smooth");
    addAndMakeVisible (smoothingLabel);

    // The attachment takes range, value and text from the parameter and writes it as the slider moves.
    transientSlider.setRange (0.1, 10.0, 0.1);
    transientSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 90, 24);
    transientSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    transientSlider.setTextValueSuffix (" ms");
    transientSlider.setNumDecimalPlacesToDisplay (1);

    // Without the parameter there is no attachment and no onValueChange, so the slider only shows
    // the value and moving it changes nothing.
    if (findTransientParameter() != nullptr)
        transientAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (*parameters, ParameterIDs::transientLength,
                                                                                                      transientSlider);
    else
        transientSlider.setValue (initialTransientLength, juce::dontSendNotification);

    addAndMakeVisible (transientSlider);

    setLabelText (transientLabel, "Trans Len");
    addAndMakeVisible (transientLabel);

    addItems (themeBox, { "Balanced", "Dark", "Light" });
    themeBox.setSelectedId (comboIdFromTheme (ThemePalette::themeIndex), juce::dontSendNotification);
    // The selection handler is attached after setSelectedId, so preselecting the current theme
    // does not change it.
    themeBox.onChange = [this] { chooseTheme(); };
    addAndMakeVisible (themeBox);

    setLabelText (themeLabel, "Theme");
    addAndMakeVisible (themeLabel);

    // Save and Cancel both end in onClose; Reset keeps the panel open.
    saveButton.onClick = [this] { save(); };
    addAndMakeVisible (saveButton);
    cancelButton.onClick = [this] { revertAndClose(); };
    addAndMakeVisible (cancelButton);
    resetButton.onClick = [this] { resetToDefaults(); };
    addAndMakeVisible (resetButton);

    applyThemeColours();
}

PreferencePanel::~PreferencePanel() = default;

//==============================================================================
int PreferencePanel::smoothingFromComboId (int id)
{
    // Ids 1, 3 and 4 give modes 0, 2 and 3; id 2 and any other id, such as 0 for no selection,
    // give mode 1.
    switch (id)
    {
        case 1:  return 0;
        case 3:  return 2;
        case 4:  return 3;
        default: return 1;
    }
}

int PreferencePanel::comboIdFromSmoothing (int mode)
{
    // The inverse mapping: mode 1 and any unknown mode select id 2.
    switch (mode)
    {
        case 0:  return 1;
        case 2:  return 3;
        case 3:  return 4;
        default: return 2;
    }
}

int PreferencePanel::themeFromComboId (int id)
{
    // Id 1 and any unknown id fall back to the balanced theme.
    switch (id)
    {
        case 2:  return ThemePalette::darkTheme;
        case 3:  return ThemePalette::lightTheme;
        default: return ThemePalette::balancedTheme;
    }
}

int PreferencePanel::comboIdFromTheme (int theme)
{
    switch (theme)
    {
        case ThemePalette::darkTheme:  return 2;
        case ThemePalette::lightTheme: return 3;
        default:                       return 1;
    }
}

//==============================================================================
juce::RangedAudioParameter* PreferencePanel::findTransientParameter() const
{
    // Null when there is no tree or no parameter with that id; callers use this to decide between
    // the attachment and the standalone slider.
    return parameters != nullptr ? parameters->getParameter (ParameterIDs::transientLength) : nullptr;
}

void PreferencePanel::setTransientLength (float milliseconds)
{
    if (auto* parameter = findTransientParameter())
    {
        const auto& range = parameter->getNormalisableRange();
        // snapToLegalValue clamps into the parameter's range and snaps to its interval before
        // normalising, so a value out of range still gives a legal 0..1 value, and the host is
        // told.
        parameter->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (milliseconds)));
    }

    // Without notification nothing is sent back out; with an attachment, the slider follows the
    // parameter anyway.
    transientSlider.setValue (milliseconds, juce::dontSendNotification);
}

void PreferencePanel::chooseTheme()
{
    // The global theme changes first so that applyThemeColours below reads the new palette.
    ThemePalette::setTheme (themeFromComboId (themeBox.getSelectedId()));
    applyThemeColours();
    repaint();

    if (onThemeChanged)
        onThemeChanged();
}

void PreferencePanel::save()
{
    // The file is written first, then onSaved copies the same settings into the processor's state.
    SettingsStore::saveDisplaySettingsToFile (*settings);
    SettingsStore::saveTheme (ThemePalette::themeIndex);

    if (onSaved)
        onSaved();

    // The handler deletes this panel: call a copy and touch nothing afterwards.
    if (const auto close = onClose)
        close();
}

void PreferencePanel::revertAndClose()
{
    revertChanges();

    // The handler deletes this panel: call a copy and touch nothing afterwards.
    if (const auto close = onClose)
        close();
}

// Sends every opening value back to the settings and resets both combo boxes; the dB and Hz
// sliders and the swatches are not touched, and revertAndClose closes the panel right afterwards.
void PreferencePanel::revertChanges()
{
    // The pair captured on opening is sent whole, so both ends return even if only one was moved.
    settings->setDbRange (initialMinDb, initialMaxDb);
    settings->setFreqRange (initialMinFreq, initialMaxFreq);

    settings->setMidColour (initialMidColour);
    settings->setSideColour (initialSideColour);
    settings->setRefMidColour (initialRefMidColour);
    settings->setRefSideColour (initialRefSideColour);

    settings->setSmoothingMode (initialSmoothingMode);
    smoothingBox.setSelectedId (comboIdFromSmoothing (initialSmoothingMode), juce::dontSendNotification);

    // This notifies the host even when the length was never changed.
    setTransientLength (initialTransientLength);

    ThemePalette::setTheme (initialTheme);
    themeBox.setSelectedId (comboIdFromTheme (initialTheme), juce::dontSendNotification);

    applyThemeColours();
    repaint();

    if (onThemeChanged)
        onThemeChanged();
}

void PreferencePanel::resetToDefaults()
{
    // The new values go straight to the settings; the sliders are updated further down without
    // notification, so nothing is sent twice.
    settings->setDbRange (resetMinDb, resetMaxDb);
    settings->setFreqRange (resetMinFreq, resetMaxFreq);

    // The accents of the theme in force when Reset began.
    const juce::Colour curveColours[] { ThemePalette::primaryAccent, ThemePalette::secondaryAccent,
                                        ThemePalette::referencePrimary, ThemePalette::referenceSecondary };
    settings->setMidColour (curveColours[0]);
    settings->setSideColour (curveColours[1]);
    settings->setRefMidColour (curveColours[2]);
    settings->setRefSideColour (curveColours[3]);

    settings->setSmoothingMode (0);
    smoothingBox.setSelectedId (1, juce::dontSendNotification);

    minDbSlider.setValue (resetMinDb, juce::dontSendNotification);
    maxDbSlider.setValue (resetMaxDb, juce::dontSendNotification);
    minFreqSlider.setValue (resetMinFreq, juce::dontSendNotification);
    maxFreqSlider.setValue (resetMaxFreq, juce::dontSendNotification);

    setTransientLength (resetTransientLength);

    // This has to come after curveColours is taken: otherwise the swatches would get the balanced
    // theme's accents.
    ThemePalette::setTheme (ThemePalette::balancedTheme);
    themeBox.setSelectedId (comboIdFromTheme (ThemePalette::balancedTheme), juce::dontSendNotification);

    applyThemeColours();
    repaint();

    if (onThemeChanged)
        onThemeChanged();

    // Assigning the colour field does not redraw a swatch, hence the explicit repaint.
    for (size_t i = 0; i < 4; ++i)
    {
        swatches[i].colour = curveColours[i];
        swatches[i].repaint();
    }

    // Defaults go to file at once without onSaved; the opening snapshot is left as it was, so a
    // later Cancel still restores the settings as they were when the panel opened.
    SettingsStore::saveDisplaySettingsToFile (*settings);
    SettingsStore::saveTheme (ThemePalette::themeIndex);
}

//==============================================================================
void PreferencePanel::applyThemeColours()
{
    const auto font = UIFonts::getMonoFont (14.0f);

    for (auto* label : { &minDbLabel, &maxDbLabel, &minFreqLabel, &maxFreqLabel,
                         &coloursLabel, &smoothingLabel, &transientLabel, &themeLabel })
    {
        label->setFont (font);
        // A scale of 1.0 keeps label text from being squashed horizontally.
        label->setMinimumHorizontalScale (1.0f);
        label->setColour (juce::Label::textColourId, ThemePalette::textPrimary);
    }

    for (auto* box : { &smoothingBox, &themeBox })
    {
        box->setColour (juce::ComboBox::textColourId, ThemePalette::textPrimary);
        box->setColour (juce::ComboBox::arrowColourId, ThemePalette::textPrimary);
        box->setColour (juce::ComboBox::backgroundColourId, ThemePalette::panelBackground);
        // A fully transparent outline hides the border.
        box->setColour (juce::ComboBox::outlineColourId, juce::Colour (0x00000000));
        box->repaint();
    }

    for (auto* slider : { &minDbSlider, &maxDbSlider, &minFreqSlider, &maxFreqSlider, &transientSlider })
    {
        slider->setColour (juce::Slider::textBoxTextColourId, ThemePalette::textPrimary);
        slider->setColour (juce::Slider::textBoxBackgroundColourId, ThemePalette::panelBackground);
        slider->setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
        slider->repaint();
    }
}

void PreferencePanel::paint (juce::Graphics& g)
{
    // The panel is opaque, so every pixel must be filled here.
    g.fillAll (ThemePalette::panelBackground);

    g.setFont (UIFonts::getMonoBoldFont (14.0f));
    g.setColour (ThemePalette::textPrimaryDim);
    // The title uses the top 30 pixels, or the whole height of a shorter panel.
    g.drawText ("Settings", juce::Rectangle<int> (0, 0, getWidth(), juce::jmin (getHeight(), 30)),
                juce::Justification::centred, true);
}

void PreferencePanel::resized()
{
    constexpr int rowHeight = 30, labelWidth = 80, rowGap = 4;

    // An 8 pixel margin, then the 30 pixel title strip and an extra 8 on the right: a 400 pixel
    // wide panel leaves 376, an 80 pixel label and a 296 pixel control per row.
    auto area = juce::Rectangle<int> (8, 8, juce::jmax (getWidth() - 16, 0), juce::jmax (getHeight() - 16, 0));
    area.removeFromTop (30);
    area.removeFromRight (8);

    const auto layoutRow = [&] (juce::Label& label, juce::Component& control)
    {
        auto row = area.removeFromTop (rowHeight);
        label.setBounds (row.removeFromLeft (labelWidth));
        control.setBounds (row);
        area.removeFromTop (rowGap);
    };

    layoutRow (themeLabel, themeBox);
    layoutRow (smoothingLabel, smoothingBox);
    layoutRow (transientLabel, transientSlider);
    layoutRow (minDbLabel, minDbSlider);
    layoutRow (maxDbLabel, maxDbSlider);
    layoutRow (minFreqLabel, minFreqSlider);
    layoutRow (maxFreqLabel, maxFreqSlider);

    // Colours: three swatches of a quarter of what is left after the gaps, the last takes the rest.
    auto colourRow = area.removeFromTop (rowHeight);
    coloursLabel.setBounds (colourRow.removeFromLeft (labelWidth));
    // At 296 pixels: (296 - 12) / 4 = 71 per swatch; the three take 213 plus 12 of gaps, and the
    // last gets the remaining 71.
    const auto swatchWidth = juce::jmax (0, (colourRow.getWidth() - 3 * rowGap) / 4);

    for (size_t i = 0; i < 3; ++i)
    {
        swatches[i].setBounds (colourRow.removeFromLeft (swatchWidth));
        colourRow.removeFromLeft (rowGap);
    }

    swatches[3].setBounds (colourRow);

    area.removeFromTop (12);
    auto buttonRow = area.removeFromTop (rowHeight);
    // The buttons line up under the controls; with 296 pixels, Save and Cancel take 74 each plus
    // two 4 pixel gaps, and Reset takes the remaining 140.
    buttonRow.removeFromLeft (labelWidth);
    saveButton.setBounds (buttonRow.removeFromLeft (74));
    buttonRow.removeFromLeft (rowGap);
    cancelButton.setBounds (buttonRow.removeFromLeft (74));
    buttonRow.removeFromLeft (rowGap);
    resetButton.setBounds (buttonRow);
}
