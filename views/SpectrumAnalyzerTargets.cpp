#include "SpectrumAnalyzer.h"

// The target-curve operations of the controls: the file format, the dialogs and the curve
// itself live in TargetCurve, TargetCurveFile and TargetCurveDialogs.

void SpectrumAnalyzer::saveTargetCurve()
{
    if (! peakHold.isEnabled())
        return;

    targetDialogs.save ({ fftSize, numBins, sampleRate, minDb, maxDb, axis.minFreq, axis.maxFreq, channelMode },
                        peakHold.getPrimaryHold(), peakHold.getSecondaryHold());
}

void SpectrumAnalyzer::loadTargetCurve (std::function<void (bool)> onLoaded)
{
    // The dialogs belong to this view and drop a result that arrives after it is gone.
    targetDialogs.load (targetCurve, [this, onLoaded = std::move (onLoaded)] (bool ok)
    {
        if (ok)
            targetCurve.updateDisplayPaths (displayRange(), plotBounds.getWidth(), plotBounds.getHeight());

        repaintCurves();

        if (onLoaded)
            onLoaded (ok);
    });
}

void SpectrumAnalyzer::clearTargetCurve()
{
    targetCurve.clear();
    repaintCurves();
}

bool SpectrumAnalyzer::hasTargetCurve()
{
    return targetCurve.isValid();
}

void SpectrumAnalyzer::setTargetVisible (bool shouldShow)
{
    targetVisible = shouldShow;
    repaintCurves();
}
