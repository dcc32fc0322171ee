/*
 * Paints the analyser from two cached images and a few live overlays. renderBackgroundImage bakes
 * the band strip, grid and border at one pixel scale, sets plotBounds, rebuilds the column mapping
 * and marks the scene dirty. renderScene copies that background and adds the glow, the mode
 * watermark and the curve layers. paint redraws the scene only when it is dirty or its size no
 * longer matches, then draws the pointer-driven overlays on top. updateDisplayMapping must run
 * before buildCurvePath, since the paths read its per-column bins and x positions.
 */
#include "SpectrumAnalyzer.h"

#include "ThemePalette.h"
#include "core/ChannelMode.h"

#include <algorithm>
#include <cmath>

namespace
{
    // The plot's margins inside the component: labels to its left and below, the band strip above.
    constexpr float plotLeft = 40.0f;
    constexpr float plotTop = 24.0f;
    // The plot is the component less these margins: a 600 x 300 component gives a 538 x 250 plot
    // whose top-left corner is at (40, 24).
    constexpr float plotWidthMargin = 62.0f;
    constexpr float plotHeightMargin = 50.0f;

    constexpr float stripTop = 3.0f;
    constexpr float stripHeight = 16.0f;
    // The strip covers y 3 to 19, so its underline lies along the strip's bottom edge.
    constexpr float stripUnderlineY = 19.0f;

    struct GridLine
    {
        float value;
        const char* label;
    };

    // drawGrid skips any line outside the axis's frequency range.
    constexpr GridLine frequencyGrid[] {
        { 20.0f, "20" }, { 40.0f, "40" }, { 80.0f, "80" }, { 120.0f, "120" }, { 200.0f, "200" },
        { 500.0f, "500" }, { 1000.0f, "1k" }, { 2000.0f, "2k" }, { 5000.0f, "5k" },
        { 10000.0f, "10k" }, { 20000.0f, "20k" }
    };

    // drawGrid draws only the levels within minDb..maxDb.
    constexpr GridLine levelGrid[] {
        { -90.0f, "-90" }, { -80.0f, "-80" }, { -70.0f, "-70" }, { -60.0f, "-60" }, { -50.0f, "-50" },
        { -40.0f, "-40" }, { -30.0f, "-30" }, { -20.0f, "-20" }, { -10.0f, "-10" }, { -6.0f, "-6" },
        { -3.0f, "-3" }, { 0.0f, "0" }
    };

    const juce::Colour glowColour { 0xFFFF4400 };
    // At glowLevel 1 the glow covers 18% of the plot from its left edge: 90 px of a 500 px plot.
    constexpr float glowWidthShare = 0.18f;
    constexpr float glowAlpha = 0.45f;

    constexpr juce::uint8 modeLabelAlpha = 0x2E;
    constexpr float modeLabelHeight = 36.0f;

    constexpr juce::uint8 primaryFillAlpha = 0x4C;
    constexpr juce::uint8 secondaryFillAlpha = 0x40;

    // One-pixel line with mitered joints and butt ends, shared by both spectrum curves.
    const juce::PathStrokeType curveStroke { 1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };

    const char* modeName (int channelMode)
    {
        if (channelMode == ChannelMode::leftRight)      return "L/R";
        if (channelMode == ChannelMode::tonalTransient) return "TRN";
        // Any mode other than the two named ones is labelled as M/S.
        return "M/S";
    }

    float displayScaleFor (const juce::Component& component)
    {
        if (auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (component.getScreenBounds()))
            return (float) display->scale;

        // Used when no display contains the component's screen bounds.
        return 1.0f;
    }
}

//==============================================================================
void SpectrumAnalyzer::resized()
{
    // Runs first because it sets plotBounds and the column mapping that the path rebuilds below
    // read.
    renderBackgroundImage();
    fullscreenButton.setBounds (getWidth() - 46, 28, 20, 20);

    // The curves follow the new plot at once, also while frozen.
    const auto width = plotBounds.getWidth();
    const auto height = plotBounds.getHeight();

    // With a plot of no size, the existing paths are kept as they are.
    if (width <= 0.0f || height <= 0.0f)
        return;

    // An empty primary path means no frame has been built yet. Both curves are built together, so
    // only the primary path is checked.
    if (! primaryPath.isEmpty())
    {
        buildCurvePath (primaryPath, primaryDb, width, height, true);
        buildCurvePath (secondaryPath, secondaryDb, width, height, true);
    }

    if (! ghost.getPrimaryPath().isEmpty())
        ghost.rebuildPaths (width, height, curveBuilder());

    if (peakHold.isEnabled() && ! peakHold.getPrimaryPath().isEmpty())
    {
        peakHold.rebuildPaths (width, height, curveBuilder());
        peakHold.rebuildGhostPaths (width, height, curveBuilder());
    }
}

void SpectrumAnalyzer::applyThemeColours()
{
    // These colours are baked into the background image, so it must be rendered again and the
    // curves repainted.
    backgroundColour = ThemePalette::background;
    gridColour = ThemePalette::surface.withAlpha ((juce::uint8) 0x80);
    labelColour = ThemePalette::textDim;
    auditionColour = ThemePalette::textPrimary;
    renderBackgroundImage();
    repaintCurves();
}

void SpectrumAnalyzer::renderBackgroundImage()
{
    const auto width = getWidth();
    const auto height = getHeight();

    // A component of no size keeps its old plotBounds and images.
    if (width <= 0 || height <= 0)
        return;

    plotBounds = { plotLeft, plotTop, (float) width - plotWidthMargin, (float) height - plotHeightMargin };

    // The scale that painting last asked for, else the display's.
    const auto scale = backgroundScale > 0.0f ? backgroundScale : displayScaleFor (*this);
    // Opaque, with the background colour in it: every new scene starts as a plain copy of it.
    backgroundImage = juce::Image (juce::Image::RGB, juce::roundToInt ((float) width * scale),
                                   juce::roundToInt ((float) height * scale), false);
    // Stored so that paint can tell when a different scale calls for a redraw.
    backgroundScale = scale;

    {
        juce::Graphics g (backgroundImage);
        g.fillAll (backgroundColour);
        // Added after the fill, so the fill covers every image pixel while everything below draws
        // in component coordinates.
        g.addTransform (juce::AffineTransform::scale (scale));

        if (bandHints)
            drawBandStrip (g);

        drawGrid (g);

        g.setColour (ThemePalette::plotBorder);
        g.drawRect (juce::Rectangle<float> (plotBounds.getX() - 0.5f, plotBounds.getY() - 0.5f,
                                            std::max (0.0f, plotBounds.getWidth() + 1.0f),
                                            std::max (0.0f, plotBounds.getHeight() + 1.0f)), 1.0f);
    }

    // The columns' x positions depend on the plot width that was just set.
    updateDisplayMapping();
    sceneDirty = true;
}

void SpectrumAnalyzer::drawBandStrip (juce::Graphics& g) const
{
    const auto plotX = plotBounds.getX();
    const auto plotWidth = plotBounds.getWidth();
    g.setFont (bandFont);

    for (int i = 0; i < (int) frequencyBands.size(); ++i)
    {
        const auto& band = frequencyBands[(size_t) i];
        // Each band is clipped to the axis, and a band that lies wholly outside it is skipped.
        const auto lo = std::max (axis.minFreq, band.lowHz);
        const auto hi = std::min (axis.maxFreq, band.highHz);

        if (lo >= hi)
            continue;

        const auto x1 = axis.xForFrequency (lo, plotWidth) + plotX;
        const auto x2 = axis.xForFrequency (hi, plotWidth) + plotX;
        const auto selected = i == selectedBand;

        if (selected)
        {
            g.setColour (ThemePalette::accent);

            // The accent edges are drawn only where the band ends inside the axis, not at the
            // plot's ends.
            if (lo > axis.minFreq)
                g.fillRect (juce::Rectangle<float> (truncatedPixel (x1), stripTop, 1.0f, stripHeight));

            if (hi < axis.maxFreq)
                g.fillRect (juce::Rectangle<float> (truncatedPixel (x2), stripTop, 1.0f, stripHeight));
        }

        g.setColour (labelColour);
        g.drawText (band.name, juce::Rectangle<float> (truncatedPixel (x1), stripTop, truncatedPixel (x2 - x1), stripHeight),
                    juce::Justification::centred, false);

        // An unselected band gets a grid tick at its upper edge when that edge is inside the axis,
        // separating it from the next band.
        if (! selected && axis.minFreq < band.highHz && band.highHz < axis.maxFreq)
        {
            g.setColour (gridColour);
            g.fillRect (juce::Rectangle<float> (truncatedPixel (axis.xForFrequency (band.highHz, plotWidth) + plotX),
                                                stripTop, 1.0f, stripHeight));
        }
    }

    // The underline runs along the strip's bottom across the plot's full width.
    if (plotWidth > 0.0f)
    {
        g.setColour (gridColour);
        g.fillRect (juce::Rectangle<float> (plotX, stripUnderlineY, plotWidth, 1.0f));
    }
}

void SpectrumAnalyzer::drawGrid (juce::Graphics& g) const
{
    const auto plot = plotBounds;
    g.setFont (gridFont);

    for (const auto& line : frequencyGrid)
    {
        if (line.value < axis.minFreq || line.value > axis.maxFreq)
            continue;

        const auto x = truncatedPixel (axis.xForFrequency (line.value, plot.getWidth()) + plot.getX());

        if (plot.getHeight() > 0.0f)
        {
            g.setColour (gridColour);
            g.fillRect (juce::Rectangle<float> (x, plot.getY(), 1.0f, plot.getHeight()));
        }

        g.setColour (ThemePalette::axisLabel);
        // A 30 px label box centred on the line, 6 px below the plot.
        g.drawText (line.label, juce::Rectangle<float> (x - 15.0f, truncatedPixel (plot.getBottom()) + 6.0f, 30.0f, 16.0f),
                    juce::Justification::centredTop, true);
    }

    for (const auto& line : levelGrid)
    {
        if (line.value < minDb || line.value > maxDb)
            continue;

        // Level 0 is at maxDb at the top of the plot and grows towards minDb at the bottom.
        const auto y = truncatedPixel (displayRange().yForDb (line.value, plot.getHeight()) + plot.getY());

        if (plot.getWidth() > 0.0f)
        {
            g.setColour (gridColour);
            g.fillRect (juce::Rectangle<float> (plot.getX(), y, plot.getWidth(), 1.0f));
        }

        g.setColour (ThemePalette::axisLabel);
        // Right-aligned in x 6..32, inside the 40 px left margin.
        g.drawText (line.label, juce::Rectangle<float> (6.0f, y - 7.0f, 26.0f, 14.0f),
                    juce::Justification::centredRight, true);
    }
}

//==============================================================================
float SpectrumAnalyzer::heldNearPlot (float y, float height) noexcept
{
    // Far-off levels lie outside the plot either way; bounded coordinates keep the fills and
    // strokes cheap and within what the renderer's integer clip arithmetic holds.
    constexpr float limitInHeights = 4.0f;
    // For a 200 px plot, values are held within -800..1000. A NaN or infinite y goes to the plot
    // bottom.
    const auto limit = limitInHeights * std::abs (height);
    return std::isfinite (y) ? juce::jlimit (-limit, height + limit, y) : height;
}

void SpectrumAnalyzer::updateDisplayMapping() noexcept
{
    const auto logMin = std::log2 (axis.minFreq);
    const auto logSpan = std::log2 (axis.maxFreq) - logMin;
    // The width of one bin: 48000 / 8192 is about 5.86 Hz.
    const auto binHz = (float) sampleRate / (float) fftSize;
    const auto lastStart = numBins - 2;   // a column reads its bin and the next one
    const auto lastBinPosition = (float) (numBins - 1);

    const auto columnFrequency = [&] (float column)
    {
        // Columns are spaced evenly in log2 frequency, so column 0 is minFreq and the last column
        // is maxFreq.
        return std::exp2 (column / (float) (numDisplayPoints - 1) * logSpan + logMin);
    };

    // A bin position within 0..the last bin, from a frequency of any size.
    const auto positionOf = [&] (float f)
    {
        const auto position = f / binHz;
        // NaN and values at or below zero go to bin 0.
        return position > 0.0f ? std::min (position, lastBinPosition) : 0.0f;
    };

    for (int i = 0; i < numDisplayPoints; ++i)
    {
        const auto f = columnFrequency ((float) i);
        auto& point = displayPoints[(size_t) i];
        point.x = axis.xForFrequency (f, plotBounds.getWidth());

        auto position = f / binHz;

        if (! (position > 0.0f))
            position = 0.0f;

        // Above the last bin's frequency (the axis may pass half the rate) a column takes the
        // last bin's value.
        point.bin = position >= (float) lastStart ? lastStart : (int) position;
        // Capped at 1 so that past the last bin a column reads the last bin exactly. For example,
        // with 4097 bins and position 4096.5, bin = 4095 and fraction = 1, which reads bin 4096.
        point.fraction = std::min (1.0f, position - (float) point.bin);

        // The bins from half-way to the previous column up to half-way to the next.
        const auto low = i == 0 ? positionOf (f) : positionOf (columnFrequency ((float) i - 0.5f));
        const auto high = i == numDisplayPoints - 1 ? positionOf (f) : positionOf (columnFrequency ((float) i + 0.5f));
        point.firstBin = (int) std::ceil (low);
        // Using ceil(high) - 1 gives a bin on a shared boundary to the upper column only. For low
        // 10.2 and high 13.5 this covers bins 11..13. For low 10.2 and high 10.8 it gives 11..10,
        // which is empty, and buildCurvePath then interpolates instead. The last column keeps its
        // own bin through floor.
        point.lastBin = i == numDisplayPoints - 1 ? (int) std::floor (high) : (int) std::ceil (high) - 1;
    }
}

void SpectrumAnalyzer::buildCurvePath (juce::Path& path, const std::vector<float>& db,
                                       float width, float height, bool closed) const
{
    path.clear();

    // An array shorter than numBins leaves the path empty.
    if (db.size() < (size_t) numBins)
        return;

    constexpr int floatsPerCubic = 7;
    // A cubic takes a marker and six coordinates. The extra room covers the start, the closing
    // lines and the close.
    path.preallocateSpace (numDisplayPoints * floatsPerCubic + 16);

    const auto range = displayRange();
    std::array<juce::Point<float>, numDisplayPoints> p;

    for (int i = 0; i < numDisplayPoints; ++i)
    {
        const auto& point = displayPoints[(size_t) i];
        auto value = (1.0f - point.fraction) * db[(size_t) point.bin] + point.fraction * db[(size_t) point.bin + 1];

        if (point.lastBin >= point.firstBin)
            value = *std::max_element (db.begin() + point.firstBin, db.begin() + point.lastBin + 1);
        const auto y = range.yForDb (value, height);
        p[(size_t) i] = { point.x, heldNearPlot (y, height) };
    }

    if (closed)
    {
        // A closed shape starts at the plot's bottom-left, so the fill reaches down to the bottom
        // edge.
        path.startNewSubPath (0.0f, height);
        path.lineTo (p[0]);
    }
    else
    {
        path.startNewSubPath (p[0]);
    }

    // Catmull-Rom through the columns, as cubic Bezier segments. The control points' heights
    // stay within their segment's, so a narrow peak is not drawn above its level.
    for (int j = 0; j < numDisplayPoints - 1; ++j)
    {
        // The first and last points stand in for their own missing neighbours.
        const auto& before = p[(size_t) std::max (0, j - 1)];
        const auto& from = p[(size_t) j];
        const auto& to = p[(size_t) j + 1];
        const auto& after = p[(size_t) std::min (numDisplayPoints - 1, j + 2)];

        auto c1 = from + (to - before) / 6.0f;
        auto c2 = to - (after - from) / 6.0f;
        const auto yLow = std::min (from.y, to.y);
        const auto yHigh = std::max (from.y, to.y);
        c1.y = juce::jlimit (yLow, yHigh, c1.y);
        // Without this clamp, from 10, to 12 and before 50 would give c1.y = 10 + (12 - 50) / 6 =
        // 3.7, which is higher than either point. The clamp holds it at 10.
        c2.y = juce::jlimit (yLow, yHigh, c2.y);

        path.cubicTo (c1, c2, to);
    }

    if (closed)
    {
        // The shape drops to the bottom-right, and closing the sub-path returns to its bottom-left
        // start.
        path.lineTo (width, height);
        path.closeSubPath();
    }
}

//==============================================================================
void SpectrumAnalyzer::paint (juce::Graphics& g)
{
    // Drawn at another pixel scale than the cached grid (another screen, a scaled snapshot):
    // the grid is redrawn once for it, so it stays sharp. A scale beyond any screen's (a
    // zoomed transform) keeps the cached one rather than allocate a giant image.
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();

    // backgroundScale is set first because renderBackgroundImage uses it in place of the display's
    // scale when it is positive.
    if (backgroundImage.isValid() && scale >= 0.25f && scale <= 4.0f && scale != backgroundScale)
    {
        backgroundScale = scale;
        renderBackgroundImage();
    }

    // A new scale or size changes the background's bounds, which also forces the scene to be
    // rendered again.
    if (sceneDirty || sceneImage.getBounds() != backgroundImage.getBounds())
        renderScene (backgroundScale);

    if (sceneImage.isValid())
        g.drawImage (sceneImage, getLocalBounds().toFloat());
    else
        g.fillAll (backgroundColour);

    // Over the cached scene: what the pointer changes between frames.
    probe.drawRangeBars (g, plotBounds, displayRange(), showPrimary, showSecondary, showGhost, referenceMode, curveColours());
    drawFrequencyAudition (g);
    drawBandHighlight (g);

    probe.drawReadout (g, plotBounds, displayRange(), fftSize, numBins, sampleRate, primaryDb, secondaryDb,
                       showPrimary, showSecondary, referenceMode, curveColours());
}

void SpectrumAnalyzer::drawGlow (juce::Graphics& g) const
{
    // Written as a negation so that NaN also skips the glow.
    if (! (glowLevel > 0.001f))
        return;

    // A 500 px plot at glowLevel 0.5 gives a 45 px band starting at alpha 0.225 and fading to
    // clear.
    const auto width = glowWidthShare * plotBounds.getWidth() * glowLevel;
    g.setGradientFill (juce::ColourGradient (glowColour.withAlpha (glowAlpha * glowLevel), plotBounds.getX(), 0.0f,
                                             glowColour.withAlpha (0.0f), plotBounds.getX() + width, 0.0f, false));
    g.fillRect (juce::Rectangle<float> (plotBounds.getX(), plotBounds.getY(), width, plotBounds.getHeight()));
}

void SpectrumAnalyzer::drawModeLabel (juce::Graphics& g) const
{
    // Restores the colour and font for the drawing that follows.
    juce::Graphics::ScopedSaveState state (g);
    // A faint watermark: white over a dark background, black over a light one.
    const auto ink = backgroundColour.getPerceivedBrightness() > 0.5f ? juce::Colours::black : juce::Colours::white;
    g.setColour (ink.withAlpha (modeLabelAlpha));
    g.setFont (modeFont);
    g.drawText (modeName (channelMode),
                juce::Rectangle<int> (juce::roundToInt (plotBounds.getX()), juce::roundToInt (plotBounds.getY()),
                                      juce::roundToInt (plotBounds.getWidth()), (int) modeLabelHeight),
                juce::Justification::centredTop, false);
}

void SpectrumAnalyzer::renderScene (float scale)
{
    // Without a background there is nothing to copy. sceneDirty stays set, so the scene is retried
    // on the next paint.
    if (! backgroundImage.isValid())
        return;

    // A new image is allocated only when the size changes, otherwise the existing one is reused.
    if (sceneImage.getBounds() != backgroundImage.getBounds())
        sceneImage = juce::Image (juce::Image::RGB, backgroundImage.getWidth(), backgroundImage.getHeight(), false);

    juce::Graphics g (sceneImage);
    // The background is opaque, so this copy fully overwrites the previous frame's pixels.
    g.drawImageAt (backgroundImage, 0, 0);
    // The same transform as the background, so that layers drawn in component coordinates line up
    // with the grid.
    const auto userToImage = juce::AffineTransform::scale (scale);
    g.addTransform (userToImage);
    drawGlow (g);
    drawModeLabel (g);

    // The scene's context has no clip but the image's bounds: the large curve fills, the
    // hold's glow images and the target's dashes can go straight into its pixels.
    CurveAreaFill::Target fillTarget;

    // When canFill fails, the target stays default-constructed.
    if (CurveAreaFill::canFill (sceneImage))
        fillTarget = { &sceneImage, userToImage };

    drawCurveLayers (g, fillTarget);
    sceneDirty = false;
}

void SpectrumAnalyzer::drawCurveLayers (juce::Graphics& g, const CurveAreaFill::Target& fillTarget)
{
    // The layers are stacked from bottom to top: ghost, live curves, peak hold and target.
    if (showGhost && ! ghost.getPrimaryPath().isEmpty())
        ghost.draw (g, plotBounds.getX(), plotBounds.getY(), showPrimary, showSecondary,
                    ghostPrimaryColour(), ghostSecondaryColour(), fillTarget);

    drawSpectrumCurves (g, fillTarget);

    peakHold.draw (g, plotBounds, showPrimary, showSecondary, showGhost,
                   mainPrimaryColour(), mainSecondaryColour(), ghostPrimaryColour(), ghostSecondaryColour(), fillTarget);

    if (targetCurve.isValid() && targetVisible)
    {
        // Refreshed on every scene, because the level range and plot size can change between
        // scenes.
        targetCurve.updateDisplayPaths (displayRange(), plotBounds.getWidth(), plotBounds.getHeight());
        targetCurve.draw (g, plotBounds, showPrimary, showSecondary, ghostPrimaryColour(), ghostSecondaryColour(), fillTarget);
    }
}

void SpectrumAnalyzer::drawSpectrumCurves (juce::Graphics& g, const CurveAreaFill::Target& fillTarget)
{
    const auto primaryColour = mainPrimaryColour();
    const auto secondaryColour = mainSecondaryColour();
    const auto plotY = plotBounds.getY();
    const auto plotHeight = plotBounds.getHeight();

    // The gradients are rebuilt only when a colour or the plot's vertical extent changes.
    if (primaryColour != fillCache.primaryColour || secondaryColour != fillCache.secondaryColour
        || plotY != fillCache.plotY || plotHeight != fillCache.plotHeight)
    {
        // A vertical gradient from the fill alpha at the plot top to fully clear at its bottom.
        fillCache.primary = juce::ColourGradient (primaryColour.withAlpha (primaryFillAlpha), 0.0f, plotY,
                                                  primaryColour.withAlpha ((juce::uint8) 0), 0.0f, plotY + plotHeight, false);
        fillCache.secondary = juce::ColourGradient (secondaryColour.withAlpha (secondaryFillAlpha), 0.0f, plotY,
                                                    secondaryColour.withAlpha ((juce::uint8) 0), 0.0f, plotY + plotHeight, false);
        fillCache.primaryColour = primaryColour;
        fillCache.secondaryColour = secondaryColour;
        fillCache.plotY = plotY;
        fillCache.plotHeight = plotHeight;
    }

    // Paths are in plot coordinates, and this moves them into the component.
    const auto toPlot = juce::AffineTransform::translation (plotBounds.getX(), plotY);

    const auto drawCurve = [&] (const juce::Path& path, const juce::ColourGradient& fill, juce::Colour colour)
    {
        CurveAreaFill::fillPath (g, fillTarget, path, toPlot, fill);
        g.setColour (colour);
        g.strokePath (path, curveStroke, toPlot);
    };

    // The secondary curve is drawn first, so the primary curve lies over it.
    if (showSecondary)
        drawCurve (secondaryPath, fillCache.secondary, secondaryColour);

    if (showPrimary)
        drawCurve (primaryPath, fillCache.primary, primaryColour);
}
