#pragma once

#include "IVisualizerControls.h"

/** The oscilloscope's own controls: vertical scale, time division, tempo and spectral colouring.
    Message thread only. */
struct IOscilloscopeControls : public IVisualizerControls
{
    /** Vertical amplitude scale of the waveform. */
    virtual void setVerticalScale (float scale) = 0;
    virtual float getVerticalScale() = 0;

    /** The musical length of the window: an index into the oscilloscope's division table. */
    virtual void setTimeDivision (int divisionIndex) = 0;

    /** The current window length in milliseconds. */
    virtual float getDisplayMs() = 0;

    /** The host tempo in beats per minute. */
    virtual void setBpm (double bpm) = 0;

    /** Colours the waveform by its spectral centroid. */
    virtual void setSpectralColoring (bool shouldColour) = 0;
    virtual bool getSpectralColoring() = 0;
};
