#pragma once

#include "PillButton.h"
#include "views/ISpectrumDisplaySettings.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <functional>
#include <memory>

/** The settings panel that the header's settings button opens over the editor.

    It edits live: the spectrum's level and frequency ranges, its four curve colours and its
    smoothing through ISpectrumDisplaySettings, the "transientLength" parameter through a slider
    attachment, and the theme of the whole window. It remembers what it found when it was made,
    so that Cancel (and the editor's Escape key, backdrop click and settings button) can put it
    back. Save writes the settings file and hands over to the editor through onSaved; Reset
    applies fixed defaults and writes the settings file at once, leaving the panel open.

    onClose deletes the panel: the panel calls it last and touches nothing of itself afterwards.
    Message thread only.
*/
class PreferencePanel : public juce::Component
{
public:
    /** A small colour field with a caption; a press opens a colour selector in a call-out box,
        and every colour picked there is reported through onColourChanged (always opaque).

        The call-out box lives on the desktop and may outlive the swatch (the host can close the
        window while it is open): the swatch then stops listening and dismisses the box. */
    class ColourSwatch : public juce::Component,
                         public juce::ChangeListener
    {
    public:
        ColourSwatch() = default;
        ~ColourSwatch() override;

        void mouseDown (const juce::MouseEvent& event) override;
        void paint (juce::Graphics& g) override;
        void changeListenerCallback (juce::ChangeBroadcaster* source) override;

        /** The selector of the open call-out box, or null when none is open. */
        juce::ColourSelector* getOpenSelector() const noexcept    { return selector.getComponent(); }
        juce::CallOutBox* getOpenCallOutBox() const noexcept      { return callOutBox.getComponent(); }

        juce::Colour colour { 0x00000000 };
        juce::String caption;
        std::function<void (juce::Colour)> onColourChanged;

    private:
        void closeSelector();

        juce::Component::SafePointer<juce::ColourSelector> selector;
        juce::Component::SafePointer<juce::CallOutBox> callOutBox;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColourSwatch)
    };

    /** settings: the spectrum's settings (must not be null); parameters: the processor's
        parameter tree (may be null, then the transient slider is not attached);
        onThemeChanged: called after every theme change the panel makes. */
    PreferencePanel (ISpectrumDisplaySettings* settings,
                     juce::AudioProcessorValueTreeState* parameters,
                     std::function<void()> onThemeChanged);
    ~PreferencePanel() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Puts back the values found at construction; writes nothing. Callers close the panel next. */
    void revertChanges();

    /** Reverts and then calls onClose, as every way of leaving without saving does. */
    void revertAndClose();

    /** Fixed defaults for everything the panel edits, written to the settings file at once. */
    void resetToDefaults();

    /** Recolours the labels, boxes and sliders from the palette. */
    void applyThemeColours();

    /** The maps between the combo boxes' ids and their values; values and ids that are not
        listed map to the given fallback. */
    static int smoothingFromComboId (int id);
    static int comboIdFromSmoothing (int mode);
    static int themeFromComboId (int id);
    static int comboIdFromTheme (int theme);

    //==============================================================================
    std::function<void()> onSaved;
    std::function<void()> onClose;

private:
    ISpectrumDisplaySettings* settings;
    juce::AudioProcessorValueTreeState* parameters;

    float initialMinDb, initialMaxDb;
    float initialMinFreq, initialMaxFreq;
    juce::Colour initialMidColour, initialSideColour, initialRefMidColour, initialRefSideColour;
    int initialSmoothingMode;
    int initialTheme;
    float initialTransientLength;

public:
    // The controls, reachable for the editor's and the tests' use.
    juce::Slider minDbSlider, maxDbSlider;
    juce::Label minDbLabel, maxDbLabel;
    juce::Slider minFreqSlider, maxFreqSlider;
    juce::Label minFreqLabel, maxFreqLabel;
    ColourSwatch swatches[4];
    juce::Label coloursLabel;
    juce::ComboBox smoothingBox;
    juce::Label smoothingLabel;
    juce::Slider transientSlider;
    juce::Label transientLabel;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> transientAttachment;

public:
    juce::ComboBox themeBox;
    juce::Label themeLabel;
    PillButton saveButton, cancelButton, resetButton;

private:
    std::function<void()> onThemeChanged;

    juce::RangedAudioParameter* findTransientParameter() const;
    void setTransientLength (float milliseconds);
    void chooseTheme();
    void save();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreferencePanel)
};
