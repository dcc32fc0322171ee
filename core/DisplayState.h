#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The editor's display state as one tree: what a preset's "Display" element holds, what the
    preset manager compares for its modified mark, and what the editor leaves in the processor's
    display settings when it closes. PresetManager::createDefaultDisplayState builds the defaults. */
namespace DisplayState
{
    inline const juce::Identifier type             { "Display" };

    inline const juce::Identifier channelMode      { "channelMode" };
    inline const juce::Identifier fftOrder         { "fftOrder" };
    inline const juce::Identifier curveDecay       { "curveDecay" };
    inline const juce::Identifier slopeDb          { "slopeDb" };
    inline const juce::Identifier overlapFactor    { "overlapFactor" };
    inline const juce::Identifier viewMode         { "viewMode" };
    inline const juce::Identifier vScale           { "vScale" };
    inline const juce::Identifier timeDivision     { "timeDivision" };
    inline const juce::Identifier spectralColoring { "spectralColoring" };

    /** Every key above. */
    inline const juce::Identifier keys[] { channelMode, fftOrder, curveDecay, slopeDb, overlapFactor,
                                          viewMode, vScale, timeDivision, spectralColoring };
}
