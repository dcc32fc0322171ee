#pragma once

#include <juce_graphics/juce_graphics.h>

/** The spectrum's curve colours. The mid and side colours draw the primary and secondary curves
    in normal mode; the reference pair draws the ghost curves in normal mode and the main curves
    in reference mode. Message thread only. */
struct IColorSettings
{
    virtual ~IColorSettings() = default;

    virtual void setMidColour (juce::Colour colour) = 0;
    virtual void setSideColour (juce::Colour colour) = 0;
    virtual void setRefMidColour (juce::Colour colour) = 0;
    virtual void setRefSideColour (juce::Colour colour) = 0;

    virtual juce::Colour getMidColour() = 0;
    virtual juce::Colour getSideColour() = 0;
    virtual juce::Colour getRefMidColour() = 0;
    virtual juce::Colour getRefSideColour() = 0;
};
