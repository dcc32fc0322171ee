#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A passive 1-pixel vertical separator line in the bars, centred in its bounds less the
    insets. Clicks pass through it to what lies beneath; it pushes no hint. */
class VerticalDivider : public juce::Component
{
public:
    VerticalDivider (float verticalInset, float horizontalInset);

    /** The line it draws in bounds of this size: empty when the vertical insets leave no height. */
    juce::Rectangle<float> getLineArea() const;

    void paint (juce::Graphics& g) override;

private:
    float verticalInset, horizontalInset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VerticalDivider)
};
