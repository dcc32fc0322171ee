#pragma once

#include "DropdownPill.h"
#include "VerticalDivider.h"
#include "views/HintManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The status strip along the bottom of the editor: the current hint (a key or mouse action in
    bold, then what it does) at the left, and at the right the four analysis pills, each with a
    short label, from left to right "SLP" (slope), "DCY" (curve decay), "OVL" (overlap) and
    "FFT" (FFT size), separated by dividers.

    The bar holds only texts and widgets: the editor sets the pills' indices, assigns their
    onChange and decides what each index means. The pills take the accent colour in force when
    the bar is built; everything else follows the palette at each paint.
*/
class HintBar : public juce::Component
{
public:
    HintBar();
    ~HintBar() override;

    /** Shows the hint; repaints only when key or text differ from what is shown. */
    void setHint (const HintManager::HintContent& content);

    /** Shows or hides the pills, their labels and the dividers (shown with the spectrum view). */
    void setControlsVisible (bool visible);

    enum LabelIndex { fftLabel, overlapLabel, decayLabel, slopeLabel };

    /** Where a pill's label is drawn, in the order of LabelIndex; set by resized. */
    juce::Rectangle<int> getLabelArea (LabelIndex index) const   { return labelAreas[(size_t) index]; }

    /** Where the hint is laid out: from 12 pixels in at the left up to 8 pixels before the
        leftmost visible pill label, less 12 more (or up to 12 pixels before the right edge
        while the pills are hidden). */
    juce::Rectangle<int> getHintArea() const;

    /** The hint as drawn: the key in bold and two spaces, then the text; either may be empty. */
    static juce::AttributedString makeHintText (const juce::String& key, const juce::String& text);

    DropdownPill fftPill, overlapPill, decayPill, slopePill;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    juce::String key, text;
    std::array<juce::Rectangle<int>, 4> labelAreas;
    VerticalDivider slopeDecayDivider, decayOverlapDivider, overlapFftDivider;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HintBar)
};
