#pragma once

#include "CurveAreaFill.h"
#include "SpectrumDisplayRange.h"
#include "TargetCurveFile.h"

#include <juce_graphics/juce_graphics.h>

#include <optional>
#include <vector>

/** A reference spectrum loaded from a target-curve file: the primary and secondary curves in
    dB, one value per bin of the FFT size and sample rate they were made with, drawn as dashed
    lines over the live spectrum. Message thread only.

    While valid, both arrays hold numBins finite values within +-1000 dB. */
class TargetCurve
{
public:
    TargetCurve();

    /** No curve: arrays released, sizes 0, rate 44100, paths empty. */
    void clear();

    /** Forgets the current curve, then loads the file; false (and no curve) when the file
        cannot be read or is no valid target curve. */
    bool loadFromFile (const juce::File& file);

    /** The same for a file's text already in memory. */
    bool loadFromText (const juce::String& text);

    bool isValid() const noexcept                         { return valid; }

    /** Rebuilds both 256-point display paths for the range and plot size (nothing unless valid
        and the size is positive), with the dashed outlines that draw fills. Points far outside
        the plot are kept a few plot heights away, where the clip cuts them off. Called on every
        paint: the same range and size as last time keep the paths as they are. */
    void updateDisplayPaths (const SpectrumDisplayRange& range, float width, float height);

    /** The curve's level at a frequency, interpolated between its bins; -100 when empty. */
    float valueAtFrequency (const std::vector<float>& values, float hz) const noexcept;

    /** The dashed curves, clipped to the plot: secondary first, then primary, each when shown
        (nothing unless valid). With a target (the image g draws into, at a whole-number pixel
        scale), the dashes are filled straight into its pixels from edge tables kept until the
        dashes, the plot or the scale change: the same pixels without building the tables on
        every paint. */
    void draw (juce::Graphics& g, juce::Rectangle<float> plotBounds, bool showPrimary, bool showSecondary,
               juce::Colour primaryColour, juce::Colour secondaryColour,
               const CurveAreaFill::Target& target = {}) const;

    const std::vector<float>& getPrimaryDb() const noexcept     { return primaryDb; }
    const std::vector<float>& getSecondaryDb() const noexcept   { return secondaryDb; }
    int getFftSize() const noexcept                             { return fftSize; }
    int getNumBins() const noexcept                             { return numBins; }
    double getSampleRate() const noexcept                       { return sampleRate; }
    const juce::Path& getPrimaryPath() const noexcept           { return primaryPath; }
    const juce::Path& getSecondaryPath() const noexcept         { return secondaryPath; }
    const juce::Path& getPrimaryDashes() const noexcept         { return primaryDashes; }
    const juce::Path& getSecondaryDashes() const noexcept       { return secondaryDashes; }

    static constexpr int numPathPoints = 256;

    /** How many plot heights a point may lie above or below the plot. */
    static constexpr float maxPlotHeightsOutside = 2.0f;

private:
    bool adopt (TargetCurveFile::Curve&& curve);
    void buildPath (juce::Path& path, const std::vector<float>& values, const SpectrumDisplayRange& range,
                    float width, float height) const;
    static void buildDashes (juce::Path& dashes, const juce::Path& path);
    bool drawDirect (juce::Image& image, const juce::AffineTransform& userToImage, juce::Rectangle<int> plot,
                     bool showPrimary, bool showSecondary, juce::Colour primaryColour, juce::Colour secondaryColour) const;

    bool valid = false;
    std::vector<float> primaryDb, secondaryDb;
    int fftSize = 0;
    int numBins = 0;
    double sampleRate = 44100.0;
    juce::Path primaryPath, secondaryPath;

    // The dashed strokes of the two paths, as shapes to fill, and what they were built for.
    juce::Path primaryDashes, secondaryDashes;
    SpectrumDisplayRange pathsRange;
    float pathsWidth = 0.0f, pathsHeight = 0.0f;
    bool pathsCurrent = false;
    int dashesGeneration = 0;

    // The dashes' edge tables in a scene image's pixels, and what they were made for.
    struct DashTables
    {
        std::optional<juce::EdgeTable> primary, secondary;
        juce::Rectangle<int> clip;
        juce::AffineTransform transform;
        int generation = -1;
    };

    mutable DashTables dashTables;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TargetCurve)
};
