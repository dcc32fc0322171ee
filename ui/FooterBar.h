#pragma once

#include "DropdownPill.h"
#include "VerticalDivider.h"

#include "../views/HintManager.h"
#include "../views/IOscilloscopeControls.h"
#include "../views/ISpectrumControls.h"
#include "../views/ToggleButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class qVextrelAudioProcessor;

/** The row of controls under the analysis view: the view and channel-mode choices, the two part
    switches bound to the processor's output parameters, reference, ghost and freeze, the
    spectrum's peak-hold and target-curve controls or the oscilloscope's scale, division and
    spectral colouring, and the stereo-metering switch.

    Most controls act on both views through their control interfaces; the channel choice also
    reaches the DSP engine, and it and the oscilloscope's scale, division and colouring are
    written into the processor's display settings as they change. The editor completes the view
    choice, REF and STEREO, and reads and sets the public children directly.
    Message thread only; the processor and both views must outlive the footer.
*/
class FooterBar : public juce::Component
{
public:
    FooterBar (qVextrelAudioProcessor& processor, ISpectrumControls* spectrumControls,
               IOscilloscopeControls* scopeControls);
    ~FooterBar() override;

    /** Called with the new view mode (0 spectrum, 1 oscilloscope) after the view pill changed it. */
    std::function<void (int)> onViewModeChanged;

    /** Where hover hints go (not owned). */
    void setHintManager (HintManager* manager);

    /** Shows the controls of view mode 1 (oscilloscope) or, for any other value, of the
        spectrum; nothing when the mode is already shown. */
    void setViewMode (int mode);
    int getViewMode() const noexcept    { return viewMode; }

    /** Shows exactly the controls of the current view. */
    void updateViewControls();

    /** Labels MID and SIDE for the mode and sets it on both views, the engine and the stored
        display settings. A mode other than 1 or 2 is taken as 0 (mid/side). The channel pill's
        own index is left alone. */
    void applyChannelMode (int mode);

    /** Takes the controls' colours from the palette again. */
    void applyThemeColours();

    /** REF and GHOST are usable only with a side-chain; without one the ghost curves are hidden
        while GHOST keeps its state. */
    void setSidechainAvailable (bool isAvailable);

    /** Sets REF without running its click handler. */
    void setReferenceState (bool isOn);

    /** Gives both views the current states of MID and SIDE, which the parameter bindings set
        without telling the views. */
    void showPartsAsSwitched();

    /** Indices from a stored state or a preset, bounded to what the controls hold. */
    static int boundChannelMode (int mode) noexcept;
    static int boundScaleIndex (int index) noexcept;
    static int boundDivisionIndex (int index) noexcept;

    /** The scale pill's value for index 0..4 (0.5, 0.75, 1, 2, 5); 1 outside. */
    static float verticalScaleForIndex (int index) noexcept;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    static constexpr int barHeight = 52;

private:
    qVextrelAudioProcessor& processor;
    ISpectrumControls* spectrumControls;
    IOscilloscopeControls* scopeControls;
    int viewMode = 0;

    template <typename Action>
    void forBothViews (Action&& action);

    void buildControls();
    void onLoadClicked();

public:
    DropdownPill viewPill;
    DropdownPill channelPill;
    ToggleButton midButton;
    ToggleButton sideButton;
    VerticalDivider channelDivider;
    ToggleButton refButton;
    ToggleButton ghostButton;
    VerticalDivider referenceDivider;
    ToggleButton freezeButton;
    VerticalDivider spectrumDivider;
    ToggleButton holdButton;
    ToggleButton targetButton;
    ToggleButton loadButton;
    ToggleButton saveButton;
    VerticalDivider scopeDivider;
    DropdownPill scalePill;
    DropdownPill divisionPill;
    ToggleButton spectralButton;
    ToggleButton stereoButton;

private:
    HintManager* hintManager = nullptr;
    HintManager::ScopedHint currentHint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FooterBar)
};
