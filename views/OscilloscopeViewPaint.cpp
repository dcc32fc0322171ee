/*
 * Draws the oscilloscope from three layers: a cached grid image that holds the background, level
 * rows, time lines and labels; an opaque waveform image of the plot area, built on a copy of that
 * grid; and the sweep cursor with its trail plus a channel-mode watermark, drawn on each paint.
 * Sweeps add columns through drawNewColumns, which renders only the image columns those positions
 * reach. When waveformDirty is set, that work is skipped and the next paint rebuilds the whole
 * image up to drawnLength. renderGridImage sets that flag, since the traces sit on a grid copy.
 * getVisibleRange maps window positions to columns, so zoom and pan move every column.
 */
#include "OscilloscopeView.h"

#include "ThemePalette.h"
#include "UIFonts.h"
#include "core/ChannelMode.h"

#include <cmath>

namespace
{
    /** The vertical extent of one trace over a column's samples, in image pixels. */
    struct Span
    {
        // Image y grows downward, so top is the higher amplitude; spanOf keeps top <= bottom.
        float top = 0.0f, bottom = 0.0f;
    };

    // Takes the min and max over positions j0 to j1 - 1, so it needs j0 < j1 inside the buffer.
    // Each one maps to y = halfHeight - v * halfHeight * scale, clamped to the image. With
    // halfHeight 100 and scale 1: v = 0.5 gives 50, and v = -2 gives 300, clamped to 200.
    Span spanOf (const std::vector<float>& buffer, int j0, int j1, float halfHeight, float scale) noexcept
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (buffer.data() + j0, j1 - j0);
        const auto yOf = [=] (float v) { return juce::jlimit (0.0f, 2.0f * halfHeight, halfHeight - v * halfHeight * scale); };
        const auto yHigh = yOf (range.getEnd());
        const auto yLow = yOf (range.getStart());
        return { juce::jmin (yHigh, yLow), juce::jmax (yHigh, yLow) };
    }

    // Any mode other than leftRight and tonalTransient reads "M/S", as splitSample treats every
    // other mode as mid and side.
    juce::String watermarkText (int channelMode)
    {
        if (channelMode == ChannelMode::leftRight)       return "L/R";
        if (channelMode == ChannelMode::tonalTransient)  return "TRN";
        return "M/S";
    }
}

//==============================================================================
void OscilloscopeView::paint (juce::Graphics& g)
{
    // The grid image carries the background: one opaque copy instead of a fill and a blend.
    if (gridImage.isValid() && gridImage.getBounds() == getLocalBounds())
        g.drawImageAt (gridImage, 0, 0);
    else
        g.fillAll (backgroundColour);

    // With no window yet, only the background is drawn; the watermark is skipped too.
    if (primaryBuffer.empty())
        return;

    // Rebuilt here rather than in the sweeps, so several invalidations between paints cost one
    // rebuild.
    if (waveformDirty)
        refreshWaveformImage();

    const auto windowSize = (int) primaryBuffer.size();
    const auto range = getVisibleRange (windowSize);
    const auto plot = plotArea.toNearestInt();

    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (plot);
        g.setOrigin (plot.getPosition());

        if (waveformImage.isValid())
            g.drawImageAt (waveformImage, 0, 0);

        // No cursor at position 0 or at the window end. range.end > range.first keeps pe - ps
        // above zero below. With windowSize 1000, writeIndex 250 and range 0..500: p = 0.25, pe =
        // 0.5, so x = width / 2.
        if (writeIndex > 0 && writeIndex < windowSize && range.end > range.first)
        {
            const auto p = (float) writeIndex / (float) windowSize;
            const auto ps = (float) range.first / (float) windowSize;
            const auto pe = (float) range.end / (float) windowSize;

            if (ps <= p && p <= pe)
            {
                const auto width = plotArea.getWidth();
                const auto height = plotArea.getHeight();
                const auto x = (p - ps) / (pe - ps) * width;

                g.setColour (ThemePalette::textPrimary.withAlpha ((juce::uint8) 0xCC));
                g.drawVerticalLine ((int) x, 0.0f, height);

                // A strip of 2% of the plot width right of the cursor fades the picture just after
                // the sweep, from alpha 0xB2 of the background down to transparent.
                const auto trailWidth = 0.02f * width;
                g.setGradientFill (juce::ColourGradient (backgroundColour.withAlpha ((juce::uint8) 0xB2), x + 1.0f, 0.0f,
                                                         backgroundColour.withAlpha ((juce::uint8) 0), x + trailWidth, 0.0f,
                                                         false));
                g.fillRect (x + 1.0f, 0.0f, trailWidth, height);
            }
        }
    }

    // Drawn after the clipped state is restored, in a 36-pixel band along the top of the plot.
    g.setColour (ThemePalette::textPrimary.withAlpha ((juce::uint8) 0x2E));
    g.setFont (juce::Font (32.0f, juce::Font::bold));
    g.drawText (watermarkText (channelMode), juce::Rectangle<int> (plot.getX(), plot.getY(), plot.getWidth(), 36),
                juce::Justification::centredTop, false);
}

//==============================================================================
void OscilloscopeView::clearWaveformImage()
{
    // The next paint starts again from the bare grid and draws what drawnLength still covers.
    waveformDirty = true;
}

// gridImage covers the whole component while the target is the plot-sized waveform image. The
// offset by minus the plot origin lines the grid pixels up, and the clip resets only the given
// columns.
void OscilloscopeView::restoreGrid (juce::Graphics& g, juce::Rectangle<int> area) const
{
    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);

    if (gridImage.isValid())
        g.drawImageAt (gridImage, -juce::roundToInt (plotArea.getX()), -juce::roundToInt (plotArea.getY()));
    else
        g.fillAll (backgroundColour);
}

void OscilloscopeView::refreshWaveformImage()
{
    const auto width = juce::roundToInt (plotArea.getWidth());
    const auto height = juce::roundToInt (plotArea.getHeight());

    // waveformDirty stays true, so a later paint tries again once the plot has a size.
    if (width <= 0 || height <= 0)
        return;

    // Opaque, with the grid under the traces: painting it is a copy, not a blend.
    if (! waveformImage.isValid() || waveformImage.getWidth() != width || waveformImage.getHeight() != height)
        waveformImage = juce::Image (juce::Image::RGB, width, height, false);

    {
        // Scoped so this context is gone before renderWaveformRange opens its own on the same
        // image.
        juce::Graphics g (waveformImage);
        restoreGrid (g, waveformImage.getBounds());
    }

    // Cleared before rendering; while it is set, drawNewColumns would keep skipping its
    // incremental renders.
    waveformDirty = false;

    // Everything drawn so far, not only up to the sweep position: a held picture, or the
    // previous cycle right of the cursor, survives a resize, a theme change, zoom and pan.
    renderWaveformRange (0, drawnLength);
}

void OscilloscopeView::drawNewColumns (int from, int to)
{
    // Tells processNewSamples to repaint even when writeIndex did not move, as when hues are
    // caught up for older columns.
    columnsDrawn = true;

    // A dirty image is redrawn whole at the next paint anyway.
    if (! waveformDirty)
        renderWaveformRange (from, to);
}

void OscilloscopeView::renderWaveformRange (int from, int to)
{
    const auto windowSize = (int) primaryBuffer.size();

    if (! waveformImage.isValid() || windowSize <= 0 || from >= to)
        return;

    const auto imageWidth = waveformImage.getWidth();
    const auto imageHeight = waveformImage.getHeight();
    const auto range = getVisibleRange (windowSize);

    if (range.end - range.first < 2)
        return;

    const auto perColumn = (float) (range.end - range.first) / (float) imageWidth;
    // c0 rounds down and c1 up, so partly covered columns at both ends are redrawn. With range
    // 0..4800 over 480 columns, perColumn is 10, and positions 95..203 give columns 9 to 20.
    const auto c0 = juce::jlimit (0, imageWidth, (int) ((float) (from - range.first) / perColumn));
    const auto c1 = juce::jlimit (0, imageWidth, (int) std::ceil ((float) (to - range.first) / perColumn));

    if (c0 >= c1)
        return;

    juce::Graphics g (waveformImage);
    // The image is opaque and traces are unions of spans, so the columns go back to bare grid
    // before drawing.
    restoreGrid (g, { c0, 0, c1 - c0, imageHeight });
    const auto halfHeight = (float) imageHeight * 0.5f;
    const auto coloured = spectralColoring && ! primaryHues.empty();

    const auto columnStart = [&] (int c) { return range.first + (int) ((float) c * perColumn); };
    // The end is capped by limit and range.end: drawn columns read nothing at or past to, and the
    // left neighbour nothing past the window.
    const auto columnEnd = [&] (int c, int limit)
    {
        return juce::jmin (limit, range.end, range.first + (int) ((float) (c + 1) * perColumn));
    };

    const auto drawTrace = [&] (const std::vector<float>& buffer, const std::vector<float>& hues,
                                juce::Colour colour, bool isSecondary)
    {
        // Each column is joined to its left neighbour, also when that one was drawn by an
        // earlier call, so that a steep edge stays one unbroken stroke.
        bool hasPrevious = false;
        Span previous;

        // The column left of c0 is measured again, so new columns join to what an earlier call
        // drew.
        if (c0 > 0)
        {
            const auto j0 = columnStart (c0 - 1);
            const auto j1 = columnEnd (c0 - 1, windowSize);

            if (j0 >= 0 && j0 < j1)
            {
                previous = spanOf (buffer, j0, j1, halfHeight, verticalScale);
                hasPrevious = true;
            }
        }

        if (! coloured)
            g.setColour (colour);

        for (int c = c0; c < c1; ++c)
        {
            const auto j0 = columnStart (c);
            const auto j1 = columnEnd (c, to);

            // When a column holds less than one position (zoomed past one sample per column), j0
            // equals j1 and the column is skipped.
            if (j0 < 0 || j0 >= j1 || (int) buffer.size() < j1)
                continue;

            const auto span = spanOf (buffer, j0, j1, halfHeight, verticalScale);
            auto top = span.top;
            auto bottom = span.bottom;

            // Bridges the gap to the left neighbour. With previous 40..42 and current 90..92, the
            // column is filled from 42 to 92.
            if (hasPrevious)
            {
                top = juce::jmin (top, previous.bottom);
                bottom = juce::jmax (bottom, previous.top);
            }

            // The unextended span is kept, so one bridge does not grow the next column.
            previous = span;
            hasPrevious = true;

            if (coloured)
            {
                // The hue of the column's middle position, clamped into the hues array.
                const auto k = juce::jlimit (0, (int) hues.size() - 1, (j0 + j1) / 2);
                auto hueColour = juce::Colour (hues[(size_t) k], 0.85f, 0.95f, (juce::uint8) 255);

                if (isSecondary)
                    hueColour = hueColour.withAlpha ((juce::uint8) 0xB2);

                g.setColour (hueColour);
            }

            g.fillRect (juce::Rectangle<float> ((float) c, top, 1.0f, juce::jmax (1.0f, bottom - top)));
        }
    };

    const auto primary = referenceMode ? refPrimaryColour : primaryColour;
    const auto secondary = (referenceMode ? refSecondaryColour : secondaryColour).withAlpha ((juce::uint8) 0xB2);

    // Secondary first, so the primary trace lies on top.
    if (showSecondary)
        drawTrace (secondaryBuffer, secondaryHues, secondary, true);

    if (showPrimary)
        drawTrace (primaryBuffer, primaryHues, primary, false);
}

//==============================================================================
void OscilloscopeView::renderGridImage()
{
    // The waveform image is drawn over a copy of the grid.
    waveformDirty = true;

    // The flag is set even here, so the waveform is rebuilt once a size arrives.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    // Component-sized; paint copies it only when it matches the local bounds exactly.
    gridImage = juce::Image (juce::Image::RGB, getWidth(), getHeight(), false);
    juce::Graphics g (gridImage);
    g.fillAll (backgroundColour);

    const auto plotX = plotArea.getX();
    const auto plotY = plotArea.getY();
    const auto plotWidth = plotArea.getWidth();
    const auto plotHeight = plotArea.getHeight();

    if (plotWidth <= 0.0f || plotHeight <= 0.0f)
        return;

    const auto halfHeight = plotHeight * 0.5f;
    const auto centreY = plotY + halfHeight;
    // Rows are truncated to a whole pixel and are one pixel tall.
    const auto fillRow = [&] (float y) { g.fillRect (juce::Rectangle<float> (plotX, (float) (int) y, plotWidth, 1.0f)); };

    g.setColour (gridColour.withAlpha ((juce::uint8) 0xCC));
    fillRow (centreY);
    g.setColour (gridColour);

    // Rows sit at fixed fractions of the half-height; their labels show level / verticalScale.
    for (const auto level : { 0.25f, 0.5f, 0.75f, 1.0f })
    {
        fillRow (centreY - level * halfHeight);
        fillRow (centreY + level * halfHeight);
    }

    // Where the amplitudes +1 and -1 lie when they are inside the plot.
    if (verticalScale < 1.0f)
    {
        g.setColour (ThemePalette::axisLabel.withAlpha ((juce::uint8) 0xBF));
        // With verticalScale 0.5, full scale lies halfway between the centre and the edge.
        fillRow (centreY - verticalScale * halfHeight);
        fillRow (centreY + verticalScale * halfHeight);
    }

    const auto windowMs = getShownWindowMs();
    const auto s = getClampedScroll();
    const auto startMs = s * windowMs;
    // With windowMs 2000, zoom 2 and scroll 0.25, the plot shows 500 to 1500 ms.
    const auto endMs = (s + 1.0f / zoom) * windowMs;
    const auto grid = computeTimeGrid (windowMs, startMs, endMs, zoom);
    const auto xForMs = [&] (float ms) { return (ms - startMs) / (endMs - startMs) * plotWidth + plotX; };

    g.setColour (ThemePalette::axisLabel.withAlpha ((juce::uint8) 0x80));

    for (const auto& line : grid)
        g.fillRect (juce::Rectangle<float> ((float) (int) xForMs (line.ms), plotY, 1.0f, plotHeight));

    g.setFont (UIFonts::getMonoLightFont (12.0f));
    g.setColour (ThemePalette::axisLabel);

    // Labels sit at the plot's top, bottom, centre and quarter rows, as amplitude divided by
    // verticalScale.
    drawAmplitudeLabel (g, 0.0f, centreY);
    drawAmplitudeLabel (g, 1.0f, plotY);
    drawAmplitudeLabel (g, -1.0f, plotY + plotHeight);
    drawAmplitudeLabel (g, 0.5f, plotY + 0.5f * halfHeight);
    drawAmplitudeLabel (g, -0.5f, plotY + 1.5f * halfHeight);

    for (const auto& line : grid)
        if (line.labelled)
            g.drawText (formatTimeLabel (line.ms),
                        juce::Rectangle<float> (xForMs (line.ms) - 24.0f, plotY + plotHeight + 2.0f, 48.0f, 14.0f),
                        juce::Justification::centred, true);
}

void OscilloscopeView::drawAmplitudeLabel (juce::Graphics& g, float level, float y) const
{
    // A 36-pixel box ending 4 pixels left of the plot, aligned right.
    g.drawText (formatAmplitudeLabel (level, verticalScale),
                juce::Rectangle<float> (plotArea.getX() - 40.0f, y - 6.0f, 36.0f, 12.0f),
                juce::Justification::centredRight, true);
}

std::vector<OscilloscopeView::TimeGridLine> OscilloscopeView::computeTimeGrid (float windowMs, float startMs,
                                                                               float endMs, float zoomFactor)
{
    std::vector<TimeGridLine> lines;
    const auto step = windowMs * 0.125f;

    // A zero, NaN or infinite window, an empty span or a zoom below 1 gives no lines.
    if (! (step > 0.0f) || ! std::isfinite (step) || ! (endMs > startMs) || ! (zoomFactor >= 1.0f))
        return lines;

    // Eight steps per window: the visible part at any zoom holds at most nine lines.
    const auto firstIndex = (int) std::ceil (startMs / step);
    const auto lastIndex = juce::jmin ((int) std::floor (endMs / step), firstIndex + 8);
    // Every other line is labelled only while 2 / zoom rounds to 2, that is for zoom up to about
    // 1.33. At zoom 1 over 2000 ms, lines fall every 250 ms and labels at 0, 500, 1000, 1500 and
    // 2000.
    const auto labelStep = juce::jmax (1, (int) std::round (2.0f / zoomFactor));

    for (int i = firstIndex; i <= lastIndex; ++i)
        lines.push_back ({ (float) i * step, (i - firstIndex) % labelStep == 0 });

    return lines;
}

juce::String OscilloscopeView::formatTimeLabel (float ms)
{
    // From 1000 ms on, seconds with one decimal: 1500 reads "1.5s". Below that, milliseconds are
    // truncated: 62.5 reads "62ms".
    if (ms >= 1000.0f)
        return juce::String (ms / 1000.0f, 1) + "s";

    return juce::String ((int) ms) + "ms";
}

juce::String OscilloscopeView::formatAmplitudeLabel (float level, float scale)
{
    // Zero reads "0"; any other level is divided by the scale and shown to two decimal places.
    if (level == 0.0f)
        return "0";

    return juce::String (level / scale, 2);
}
