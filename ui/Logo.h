#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The product name, its first letter in the accent colour, followed by the maker line and the
    version, left-aligned and vertically centred. Paints no background; takes no mouse input. */
class Logo : public juce::Component
{
public:
    Logo() = default;

    void paint (juce::Graphics& g) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Logo)
};
