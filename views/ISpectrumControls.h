#pragma once

#include "IVisualizerControls.h"

#include <functional>

/** The spectrum analyser's own controls: peak hold, band audition and the target curve.
    Message thread only. */
struct ISpectrumControls : public IVisualizerControls
{
    /** Infinite peak hold on or off; either way the display restarts. */
    virtual void setPeakHold (bool shouldHold) = 0;
    virtual bool isPeakHold() = 0;

    /** Requests or ends a band audition exactly as the band strip does. */
    virtual void auditionBand (bool active, float centreHz, float q) = 0;

    /** Offers to save the current peak-hold curves as a target-curve file (asynchronous). */
    virtual void saveTargetCurve() = 0;

    /** Lets the user pick a target-curve file (asynchronous) and reports success through onLoaded. */
    virtual void loadTargetCurve (std::function<void (bool)> onLoaded) = 0;

    /** Forgets the loaded target curve. */
    virtual void clearTargetCurve() = 0;
    virtual bool hasTargetCurve() = 0;

    /** Shows or hides the target curve. */
    virtual void setTargetVisible (bool shouldShow) = 0;
    virtual bool isTargetVisible() = 0;
};
