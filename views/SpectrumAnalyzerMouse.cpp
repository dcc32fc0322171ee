/*
 * Turns pointer positions into three zones (the band strip, the plot and neither) and drives the
 * probe readout, the hint bar and two audition gestures from them. A left press on a band of the
 * strip selects it and reports it through onBandAudition, and a drag moves between bands. A right
 * press in the plot starts the frequency audition, and dragging sets its frequency from x and its
 * Q from y. Any release ends both gestures. Selecting a band redraws the cached background, and
 * paint uses drawFrequencyAudition and drawBandHighlight for the overlays.
 */
#include "SpectrumAnalyzer.h"

#include "ThemePalette.h"

#include <cmath>

namespace
{
    // noZone equals hintZone's starting value 0, so a pointer that never enters a zone pushes no
    // hint.
    constexpr int noZone = 0, bandStripZone = 1, plotZone = 2;

    // The strip's vertical extent in component pixels; isInBandStrip includes both ends.
    constexpr float stripTop = 3.0f;
    constexpr float stripBottom = 19.0f;

    constexpr float minQ = 0.5f;
    // minQ + qSpan gives Q 10 at the plot's top edge.
    constexpr float qSpan = 9.5f;      // Q 10 at the plot's top edge

    // What a released gesture reports: no filter, with harmless values.
    constexpr float idleHz = 1000.0f;
    // The Q reported when a band audition ends, sent together with idleHz.
    constexpr float idleBandQ = 1.0f;

    const juce::PathStrokeType auditionStroke { 1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
    constexpr float labelHeight = 16.0f;
    constexpr float labelGapAboveZeroDb = 6.0f;
}

//==============================================================================
int SpectrumAnalyzer::findFrequencyBand (float hz) noexcept
{
    for (size_t i = 0; i < frequencyBands.size(); ++i)
        if (frequencyBands[i].lowHz <= hz && hz < frequencyBands[i].highHz)
            return (int) i;

    return -1;
}

float SpectrumAnalyzer::qForOffset (float offset, float plotHeight) noexcept
{
    // Worked example: offset 0 gives share 0 and Q 10, and half the height gives 0.5 × 9.5 + 0.5 =
    // 5.25. At or below the bottom, with a zero height or with a non-finite share, the result is
    // 0.5.
    const auto share = plotHeight > 0.0f ? offset / plotHeight : 1.0f;
    return (1.0f - juce::jlimit (0.0f, 1.0f, std::isfinite (share) ? share : 1.0f)) * qSpan + minQ;
}

float SpectrumAnalyzer::auditionResponseDb (float hz, float centreHz, float q) noexcept
{
    // At the centre, detune is 0 and the response is 0 dB. With q 1 and hz twice the centre,
    // detune is 2 − 0.5 = 1.5, and −20·log10(3.25) is about −10.2 dB.
    const auto detune = hz / centreHz - centreHz / hz;
    return -20.0f * std::log10 (1.0f + q * q * detune * detune);
}

bool SpectrumAnalyzer::isInPlot (juce::Point<float> position) const noexcept
{
    // Half-open: a point on the right or bottom edge is outside the plot, unlike the band strip,
    // whose edges count as inside.
    return position.x >= plotBounds.getX() && position.x < plotBounds.getRight()
        && position.y >= plotBounds.getY() && position.y < plotBounds.getBottom();
}

bool SpectrumAnalyzer::isInBandStrip (juce::Point<float> position) const noexcept
{
    return bandHints
        && position.y >= stripTop && position.y <= stripBottom
        && position.x >= plotBounds.getX() && position.x <= plotBounds.getRight();
}

int SpectrumAnalyzer::zoneAt (juce::Point<float> position) const noexcept
{
    // The strip is tested first, so a point in both counts as the strip.
    if (isInBandStrip (position))
        return bandStripZone;

    return isInPlot (position) ? plotZone : noZone;
}

//==============================================================================
void SpectrumAnalyzer::mouseMove (const juce::MouseEvent& e)
{
    const auto position = e.position;

    if (isInPlot (position))
    {
        // Only the plot's area is repainted as the probe follows the pointer.
        probe.setPosition (position.x, position.y, displayRange(), plotBounds);
        repaint (plotBounds.getSmallestIntegerContainer());
    }
    else if (probe.isActive())
    {
        probe.hide();
        repaint (plotBounds.getSmallestIntegerContainer());
    }

    if (hintManager != nullptr)
        updateHintZone (zoneAt (position));
}

void SpectrumAnalyzer::mouseExit (const juce::MouseEvent&)
{
    if (probe.isActive())
    {
        probe.hide();
        repaint (plotBounds.getSmallestIntegerContainer());
    }

    if (hintManager != nullptr)
        updateHintZone (noZone);
}

void SpectrumAnalyzer::updateHintZone (int zone)
{
    // Precondition: hintManager is not null, which both callers check first. Staying in the same
    // zone keeps the current hint instead of pushing it again.
    if (zone == hintZone)
        return;

    hintZone = zone;

    // Assigning the new ScopedHint replaces the previous zone's hint, and leaving both zones
    // releases it.
    if (zone == bandStripZone)
        hint = hintManager->pushHint ("CLICK | DRAG", "Audition band  |  Move between bands");
    else if (zone == plotZone)
        hint = hintManager->pushHint ("R CLICK | DRAG", "Audition freq  |  Change Q");
    else
        hint.release();
}

void SpectrumAnalyzer::mouseDown (const juce::MouseEvent& e)
{
    const auto position = e.position;

    if (isInBandStrip (position))
    {
        // If x lies in no band, the press falls through to the plot tests below.
        const auto band = findFrequencyBand (axis.frequencyForX (position.x - plotBounds.getX(), plotBounds.getWidth()));

        if (band >= 0)
        {
            selectBand (band);
            return;
        }
    }

    if (! isInPlot (position))
        return;

    // The right button starts the frequency audition. The probe is hidden so its readout does not
    // sit over the audition curve.
    if (e.mods.isRightButtonDown())
    {
        audition.active = true;
        probe.hide();
        setAuditionPoint (position.x - plotBounds.getX(), position.y - plotBounds.getY());
        return;
    }

    // A left press in the plot, outside any band, clears the display.
    resetDisplay();
}

void SpectrumAnalyzer::mouseDrag (const juce::MouseEvent& e)
{
    const auto position = e.position;

    // Bands change only while one is selected and the pointer stays in the strip. Leaving the
    // strip keeps the last band until release.
    if (bandHints && selectedBand >= 0 && isInBandStrip (position))
    {
        const auto band = findFrequencyBand (axis.frequencyForX (position.x - plotBounds.getX(), plotBounds.getWidth()));

        if (band >= 0 && band != selectedBand)
            selectBand (band);
    }

    // The point is held inside the plot, so a drag past an edge keeps that edge's frequency or Q.
    // std::max keeps the limit from going below 0 when the plot has no size.
    if (audition.active)
        setAuditionPoint (juce::jlimit (0.0f, std::max (0.0f, plotBounds.getWidth()), position.x - plotBounds.getX()),
                          juce::jlimit (0.0f, std::max (0.0f, plotBounds.getHeight()), position.y - plotBounds.getY()));
}

void SpectrumAnalyzer::mouseUp (const juce::MouseEvent&)
{
    // One mouseUp arrives when the last of several held buttons goes up, so every release ends
    // both gestures: the output is never left filtered with no button held.
    endBandAudition();
    endFrequencyAudition();
}

//==============================================================================
void SpectrumAnalyzer::selectBand (int band)
{
    // Precondition: band is a valid index, since callers pass only results of findFrequencyBand
    // that are 0 or more.
    const auto& row = frequencyBands[(size_t) band];
    selectedBand = band;
    selectedBandLow = row.lowHz;
    selectedBandHigh = row.highHz;

    const auto centre = (row.lowHz + row.highHz) * 0.5f;
    // The centre is the arithmetic mean. For example, a 100–200 Hz band gives centre 150 and Q 150
    // / 100 = 1.5.
    const auto q = centre / (row.highHz - row.lowHz);

    // The band strip is drawn into the cached background image, so the selection has to re-render
    // it.
    renderBackgroundImage();
    repaint();

    if (onBandAudition)
        onBandAudition (true, centre, q);
}

void SpectrumAnalyzer::endBandAudition()
{
    // With no band selected nothing is reported, so a release after another gesture sends no band
    // callback.
    if (selectedBand < 0)
        return;

    selectedBand = -1;
    selectedBandLow = 0.0f;
    selectedBandHigh = 0.0f;
    renderBackgroundImage();
    repaint();

    if (onBandAudition)
        onBandAudition (false, idleHz, idleBandQ);
}

void SpectrumAnalyzer::endFrequencyAudition()
{
    if (! audition.active)
        return;

    audition.path.clear();
    audition.active = false;

    if (onFrequencyAudition)
        onFrequencyAudition (false, idleHz, minQ);

    repaint();
}

void SpectrumAnalyzer::setAuditionPoint (float plotX, float plotY)
{
    // Each call recomputes the frequency, Q, label and curve and reports the new filter, once per
    // drag event.
    audition.frequency = axis.frequencyForX (plotX, plotBounds.getWidth());
    audition.q = qForOffset (plotY, plotBounds.getHeight());
    updateAuditionLabel();
    buildAuditionCurve (plotBounds.getWidth(), plotBounds.getHeight());

    if (onFrequencyAudition)
        onFrequencyAudition (true, audition.frequency, audition.q);

    repaint();
}

juce::String SpectrumAnalyzer::formatAuditionFrequency (float hz)
{
    if (hz >= 1000.0f)
        return juce::String (hz / 1000.0f, 1) + " kHz";

    // Whole hertz are truncated, so 999.9 Hz shows "999 Hz". Zero, negative and NaN values show "0
    // Hz".
    return juce::String (hz > 0.0f ? (int) hz : 0) + " Hz";
}

void SpectrumAnalyzer::updateAuditionLabel()
{
    audition.label = formatAuditionFrequency (audition.frequency);
    // The 8 px of padding is included; drawFrequencyAudition centres a box of this width on the
    // frequency.
    audition.labelWidth = (int) std::ceil (labelFont.getStringWidthFloat (audition.label)) + 8;
}

void SpectrumAnalyzer::buildAuditionCurve (float width, float height)
{
    auto& path = audition.path;
    path.clear();
    path.preallocateSpace (3 * (numDisplayPoints + 3));
    // Starting and ending at the bottom corners closes the path under the curve, so the same path
    // fills and strokes.
    path.startNewSubPath (0.0f, height);

    const auto range = displayRange();
    const auto logMin = std::log2 (axis.minFreq);
    const auto logSpan = std::log2 (axis.maxFreq) - logMin;

    for (int i = 0; i < numDisplayPoints; ++i)
    {
        // The frequencies are evenly spaced in log2 from minFreq (i = 0) to maxFreq (i = 255),
        // independent of the display columns.
        const auto f = std::exp2 ((float) i / (float) (numDisplayPoints - 1) * logSpan + logMin);
        const auto response = auditionResponseDb (f, audition.frequency, audition.q);
        // The response is floored at minDb, so deep skirts lie along the bottom edge; heldNearPlot
        // bounds the y either way.
        path.lineTo (axis.xForFrequency (f, width), heldNearPlot (range.yForDb (std::max (response, minDb), height), height));
    }

    path.lineTo (width, height);
    path.closeSubPath();
}

void SpectrumAnalyzer::drawFrequencyAudition (juce::Graphics& g) const
{
    if (! audition.active || audition.path.isEmpty())
        return;

    // The path is built in plot coordinates and moved into the component only when drawn.
    const auto toPlot = juce::AffineTransform::translation (plotBounds.getX(), plotBounds.getY());
    g.setColour (auditionColour.withAlpha ((juce::uint8) 0x26));
    g.fillPath (audition.path, toPlot);
    g.setColour (auditionColour.withAlpha ((juce::uint8) 0xCC));
    g.strokePath (audition.path, auditionStroke, toPlot);

    const auto x = axis.xForFrequency (audition.frequency, plotBounds.getWidth()) + plotBounds.getX();
    // The label sits just above the 0 dB line, where the curve peaks, and is centred on the
    // audition frequency.
    const auto zeroDbY = displayRange().yForDb (0.0f, plotBounds.getHeight());
    const juce::Rectangle<float> box (x - (float) audition.labelWidth * 0.5f,
                                      plotBounds.getY() + zeroDbY - labelHeight - labelGapAboveZeroDb,
                                      (float) audition.labelWidth, labelHeight);

    // With 0 dB far outside the level range the label lies off the view: nothing to draw.
    if (! box.intersects (getLocalBounds().toFloat()))
        return;

    g.setColour (backgroundColour.withAlpha ((juce::uint8) 0xBF));
    g.fillRoundedRectangle (box, 3.0f);

    g.setColour (auditionColour);
    g.setFont (labelFont);
    // The box origin is truncated to whole pixels before the text is placed in it.
    g.drawText (audition.label, juce::Rectangle<float> (truncatedPixel (box.getX()), truncatedPixel (box.getY()),
                                                        box.getWidth(), box.getHeight()),
                juce::Justification::centred, true);
}

void SpectrumAnalyzer::drawBandHighlight (juce::Graphics& g) const
{
    // Nothing is selected, or the band is empty or non-finite.
    if (selectedBand < 0 || ! (selectedBandLow < selectedBandHigh))
        return;

    // The band is clipped to the visible axis, and a band wholly outside it draws nothing.
    const auto lo = std::max (axis.minFreq, selectedBandLow);
    const auto hi = std::min (axis.maxFreq, selectedBandHigh);

    if (lo >= hi)
        return;

    const auto x1 = axis.xForFrequency (lo, plotBounds.getWidth()) + plotBounds.getX();
    const auto x2 = axis.xForFrequency (hi, plotBounds.getWidth()) + plotBounds.getX();
    const auto top = plotBounds.getY();
    const auto bottom = plotBounds.getBottom();

    g.setGradientFill (juce::ColourGradient (ThemePalette::accent.withAlpha ((juce::uint8) 0), 0.0f, top,
                                             ThemePalette::accent.withAlpha ((juce::uint8) 0x26), 0.0f, bottom, false));
    g.fillRect (juce::Rectangle<float> (x1, top, x2 - x1, plotBounds.getHeight()));

    g.setColour (ThemePalette::accent.withAlpha ((juce::uint8) 0x99));

    // An edge line is drawn only where the band ends inside the axis; a clipped edge coincides
    // with the plot border.
    if (lo > axis.minFreq)
        g.drawVerticalLine ((int) truncatedPixel (x1), top, bottom);

    if (hi < axis.maxFreq)
        g.drawVerticalLine ((int) truncatedPixel (x2), top, bottom);
}
