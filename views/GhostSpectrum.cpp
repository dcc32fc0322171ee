/*
 * Keeps the side-chain spectrum's state and draws it. reset sizes the history and both spectra for
 * an FFT size, rebuildPaths turns the spectra into closed curves through the given builder, and
 * draw paints them with drawCurve, whose fills go through CurveAreaFill.
 */
#include "GhostSpectrum.h"

GhostSpectrum::GhostSpectrum()
    : fifo (queueCapacity, 1)
{
}

void GhostSpectrum::reset (int fftSize, float floorDb)
{
    // Sizes below 1 are raised to 1, so each spectrum has at least one bin; an fftSize of 4096
    // gives 2049 bins.
    const auto size = juce::jmax (1, fftSize);

    fifo.resizeHistory (fifo.getHistorySizeForFrames (size));
    hopCounter = 0;
    primaryDb.assign ((size_t) (size / 2 + 1), floorDb);
    secondaryDb.assign ((size_t) (size / 2 + 1), floorDb);
}

void GhostSpectrum::rebuildPaths (float width, float height, const CurvePathBuilder& buildPath)
{
    // Without a builder the paths stay as they were.
    if (buildPath == nullptr)
        return;

    buildPath (primaryPath, primaryDb, width, height, true);
    buildPath (secondaryPath, secondaryDb, width, height, true);
}

void GhostSpectrum::clearPaths()
{
    primaryPath.clear();
    secondaryPath.clear();
}

void GhostSpectrum::draw (juce::Graphics& g, float plotX, float plotY, bool showPrimary, bool showSecondary,
                          juce::Colour primaryColour, juce::Colour secondaryColour,
                          const CurveAreaFill::Target& fillTarget) const
{
    // Only the primary path is checked, even when just the secondary curve is shown.
    if (primaryPath.isEmpty())
        return;

    // The secondary curve is drawn first so the primary one lies on top of it.
    if (showSecondary)
        drawCurve (g, secondaryPath, secondaryColour, plotX, plotY, fillTarget);

    if (showPrimary)
        drawCurve (g, primaryPath, primaryColour, plotX, plotY, fillTarget);
}

void GhostSpectrum::drawCurve (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float plotX, float plotY,
                               const CurveAreaFill::Target& fillTarget)
{
    const auto toPlot = juce::AffineTransform::translation (plotX, plotY);

    // A very faint fill goes under a stronger stroke, and both are moved to the plot's origin by
    // the same translation.
    CurveAreaFill::fillPath (g, fillTarget, path, toPlot, colour.withAlpha ((juce::uint8) 0x14));

    g.setColour (colour.withAlpha ((juce::uint8) 0x59));
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt), toPlot);
}
