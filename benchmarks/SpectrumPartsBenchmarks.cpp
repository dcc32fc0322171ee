#include "views/CurveAreaFill.h"
#include "views/FrequencyProbe.h"
#include "views/PeakHoldCurves.h"
#include "views/TargetCurve.h"
#include "views/TargetCurveFile.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// The layers of the spectrum's plot that these parts draw, in a 1100 x 600 view (plot
// 1038 x 550) at display scale 1 and 2, with 4097 bins (FFT 8192). Times per call.
namespace
{
    constexpr int numBins = 4097;
    const juce::Rectangle<float> plot1100 { 40.0f, 24.0f, 1038.0f, 550.0f };

    /** A busy spectrum: a slope with ripples, as a held curve looks. */
    std::vector<float> busySpectrum (float offset)
    {
        std::vector<float> db ((size_t) numBins);

        for (size_t k = 0; k < db.size(); ++k)
            db[k] = offset - 30.0f * std::log10 (1.0f + (float) k) + 6.0f * std::sin ((float) k * 0.37f);

        return db;
    }

    /** 256 log-spaced points joined by cubic segments over -70..3 dB, like the analyser's curves. */
    void buildCurve (juce::Path& path, const std::vector<float>& db, float width, float height, bool closed)
    {
        path.clear();
        const FrequencyAxis axis;
        std::vector<juce::Point<float>> points;

        for (int i = 0; i < 256; ++i)
        {
            const auto hz = axis.minFreq * std::exp2 ((float) i / 255.0f * axis.octaves);
            const auto bin = juce::jlimit (0, numBins - 1, (int) (hz / (48000.0f / 8192.0f)));
            points.push_back ({ axis.xForFrequency (hz, width), (1.0f - (db[(size_t) bin] + 70.0f) / 73.0f) * height });
        }

        if (closed)
        {
            path.startNewSubPath (0.0f, height);
            path.lineTo (points[0]);
        }
        else
        {
            path.startNewSubPath (points[0]);
        }

        for (size_t j = 0; j + 1 < points.size(); ++j)
        {
            const auto previous = points[j > 0 ? j - 1 : 0];
            const auto next = points[juce::jmin (j + 2, points.size() - 1)];
            path.cubicTo (points[j] + (points[j + 1] - previous) / 6.0f, points[j + 1] - (next - points[j]) / 6.0f, points[j + 1]);
        }

        if (closed)
        {
            path.lineTo (width, height);
            path.closeSubPath();
        }
    }

    /** A 1100 x 600 view's picture at a display scale, with a context drawing in view pixels. */
    struct Canvas
    {
        explicit Canvas (float scale)
            : image (juce::Image::ARGB, juce::roundToInt (1100 * scale), juce::roundToInt (600 * scale), true),
              g (image)
        {
            g.addTransform (juce::AffineTransform::scale (scale));
        }

        juce::Image image;
        juce::Graphics g;
    };

    PeakHoldCurves& preparedHold()
    {
        static PeakHoldCurves hold;
        hold.setEnabled (true);
        hold.reset (numBins, -70.0f);
        hold.update (busySpectrum (0.0f), busySpectrum (-12.0f), numBins);
        hold.updateGhost (busySpectrum (-6.0f), busySpectrum (-18.0f), numBins);
        hold.rebuildPaths (plot1100.getWidth(), plot1100.getHeight(), buildCurve);
        hold.rebuildGhostPaths (plot1100.getWidth(), plot1100.getHeight(), buildCurve);
        return hold;
    }

    const juce::Colour mid { 0xFF30C0FF }, side { 0xFFFF60A0 }, refMid { 0xFF40E080 }, refSide { 0xFFFFB030 };
}

// The hold's per-frame work: the maximum over both pairs.
static void peakHoldUpdate (benchmark::State& state)
{
    PeakHoldCurves hold;
    hold.reset (numBins, -70.0f);
    auto primary = busySpectrum (0.0f), secondary = busySpectrum (-12.0f);

    for (auto _ : state)
    {
        primary[100] += 0.001f;   // one bin rises each time
        benchmark::DoNotOptimize (hold.update (primary, secondary, numBins));
    }
}

// A paint with the four held curves from their cached images.
static void peakHoldDrawCached (benchmark::State& state)
{
    const auto scale = (float) state.range (0);
    auto& hold = preparedHold();
    Canvas canvas (scale);
    auto& g = canvas.g;
    hold.draw (g, plot1100, true, true, true, mid, side, refMid, refSide);

    for (auto _ : state)
        hold.draw (g, plot1100, true, true, true, mid, side, refMid, refSide);
}

// A paint after the held paths were rebuilt: the four glow images rendered again.
static void peakHoldDrawRerender (benchmark::State& state)
{
    const auto scale = (float) state.range (0);
    auto& hold = preparedHold();
    Canvas canvas (scale);
    auto& g = canvas.g;

    for (auto _ : state)
    {
        hold.rebuildPaths (plot1100.getWidth(), plot1100.getHeight(), buildCurve);
        hold.rebuildGhostPaths (plot1100.getWidth(), plot1100.getHeight(), buildCurve);
        hold.draw (g, plot1100, true, true, true, mid, side, refMid, refSide);
    }
}

// A paint of a loaded target curve over an unchanged range: both dashed curves drawn.
static void targetCurvePaint (benchmark::State& state)
{
    const auto scale = (float) state.range (0);
    TargetCurve curve;
    curve.loadFromText (TargetCurveFile::createText ({}, busySpectrum (-3.0f), busySpectrum (-15.0f)));

    Canvas canvas (scale);
    auto& g = canvas.g;
    const SpectrumDisplayRange range;

    for (auto _ : state)
    {
        curve.updateDisplayPaths (range, plot1100.getWidth(), plot1100.getHeight());
        curve.draw (g, plot1100, true, true, mid, side);
    }
}

// The pointer's layers: range bars and the readout box with its texts.
static void probePaint (benchmark::State& state)
{
    const auto scale = (float) state.range (0);
    const auto primary = busySpectrum (0.0f), secondary = busySpectrum (-12.0f);
    FrequencyProbe probe;
    probe.setPosition (500.0f, 300.0f, {}, plot1100);

    for (int i = 0; i < 20; ++i)
        probe.pushReading (300 + i, primary, secondary, primary, secondary);

    Canvas canvas (scale);
    auto& g = canvas.g;
    const FrequencyProbe::CurveColours colours { mid, side, refMid, refSide };

    for (auto _ : state)
    {
        probe.drawRangeBars (g, plot1100, {}, true, true, true, false, colours);
        probe.drawReadout (g, plot1100, {}, 8192, numBins, 48000.0, primary, secondary, true, true, false, colours);
    }
}

// One spectrum curve's fill (closed path, vertical gradient from alpha 0x4C to 0 over the plot)
// into an opaque scene image: through Graphics (0) or straight into the pixels (1).
static void curveFill (benchmark::State& state)
{
    const auto scale = (float) state.range (0);
    const auto direct = state.range (1) != 0;
    juce::Image scene (juce::Image::RGB, juce::roundToInt (1100 * scale), juce::roundToInt (600 * scale), true);
    juce::Graphics g (scene);
    const auto userToImage = juce::AffineTransform::scale (scale);
    g.addTransform (userToImage);

    juce::Path path;
    buildCurve (path, busySpectrum (0.0f), plot1100.getWidth(), plot1100.getHeight(), true);
    const auto toPlot = juce::AffineTransform::translation (plot1100.getX(), plot1100.getY());
    const juce::ColourGradient gradient (mid.withAlpha ((juce::uint8) 0x4C), 0.0f, plot1100.getY(),
                                         mid.withAlpha ((juce::uint8) 0), 0.0f, plot1100.getBottom(), false);
    CurveAreaFill::Target target;

    if (direct)
        target = { &scene, userToImage };

    for (auto _ : state)
        CurveAreaFill::fillPath (g, target, path, toPlot, gradient);
}

BENCHMARK (curveFill)->Args ({ 1, 0 })->Args ({ 1, 1 })->Args ({ 2, 0 })->Args ({ 2, 1 })->Unit (benchmark::kMicrosecond);
BENCHMARK (peakHoldUpdate)->Unit (benchmark::kMicrosecond);
BENCHMARK (peakHoldDrawCached)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (peakHoldDrawRerender)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (targetCurvePaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (probePaint)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
