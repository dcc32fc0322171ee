/*
 * Holds a loaded reference curve and turns it into dashed shapes for the spectrum view. Each load
 * clears everything first, and adopt then moves in a curve the reader has already checked and sets
 * valid. updateDisplayPaths samples both arrays at 256 log-spaced frequencies into paths, strokes
 * them into dash shapes and bumps dashesGeneration. draw fills those shapes through Graphics, or,
 * at a whole-number pixel scale, straight into the image from edge tables cached against that
 * generation, the clip and the transform. Until updateDisplayPaths has run for a valid curve, draw
 * has empty dashes and fills nothing.
 */
#include "TargetCurve.h"

#include <cmath>

TargetCurve::TargetCurve()
{
    clear();
}

void TargetCurve::clear()
{
    valid = false;
    // Swapping with an empty vector releases the storage as well as the size.
    std::vector<float>().swap (primaryDb);
    std::vector<float>().swap (secondaryDb);
    fftSize = 0;
    numBins = 0;
    sampleRate = 44100.0;
    primaryPath.clear();
    secondaryPath.clear();
    primaryDashes.clear();
    secondaryDashes.clear();
    // The next updateDisplayPaths must rebuild even for an unchanged range. The new generation
    // stops drawDirect from filling the old dashes from its cached tables.
    pathsCurrent = false;
    ++dashesGeneration;
}

// Always true, so that it can end the && chains of the loaders. It leaves the paths alone and
// relies on the loaders' clear to have emptied them and reset pathsCurrent.
bool TargetCurve::adopt (TargetCurveFile::Curve&& curve)
{
    fftSize = curve.fftSize;
    numBins = curve.numBins;
    sampleRate = curve.sampleRate;
    primaryDb = std::move (curve.primaryDb);
    secondaryDb = std::move (curve.secondaryDb);
    valid = true;
    return true;
}

bool TargetCurve::loadFromFile (const juce::File& file)
{
    clear();

    TargetCurveFile::Curve curve;
    // adopt runs only after a successful read; on failure the curve stays cleared and invalid.
    return TargetCurveFile::read (file, curve) && adopt (std::move (curve));
}

bool TargetCurve::loadFromText (const juce::String& text)
{
    clear();

    TargetCurveFile::Curve curve;
    return TargetCurveFile::parse (text, curve) && adopt (std::move (curve));
}

float TargetCurve::valueAtFrequency (const std::vector<float>& values, float hz) const noexcept
{
    if (values.empty())
        return -100.0f;

    const auto last = (int) values.size() - 1;
    // Bin k lies at k * sampleRate / fftSize Hz. For example, with 8192 and 44100, 1000 Hz gives
    // position 185.76, so the result is 0.24 of bin 185 plus 0.76 of bin 186.
    const auto position = (float) fftSize * hz / (float) sampleRate;

    // Compared before converting: NaN and positions beyond the bins never reach the int.
    if (! (position >= 0.0f))
        return values.front();

    // The clamp uses the smaller of numBins - 1 and the last index, so k + 1 below never passes
    // the array's end. With numBins below 1, jlimit falls back to index 0.
    if (position >= (float) juce::jmin (numBins - 1, last))
        return values[(size_t) juce::jlimit (0, last, numBins - 1)];

    // Here position is below the last index, so k + 1 is still a valid index.
    const auto k = (int) position;
    const auto fraction = position - (float) k;
    return (1.0f - fraction) * values[(size_t) k] + fraction * values[(size_t) k + 1];
}

void TargetCurve::buildPath (juce::Path& path, const std::vector<float>& values, const SpectrumDisplayRange& range,
                             float width, float height) const
{
    path.clear();
    path.preallocateSpace (3 * numPathPoints + 3);

    const auto& axis = range.axis;
    // For a 300-pixel plot, y stays within -600..900.
    const auto limit = maxPlotHeightsOutside * height;

    for (int i = 0; i < numPathPoints; ++i)
    {
        // Point i lies at minFreq * 2^(i / 255 * octaves): point 0 at minFreq, point 255 at
        // minFreq * 2^octaves (20 Hz and 10 octaves end at 20480 Hz).
        const auto hz = axis.minFreq * std::exp2 ((float) i / (float) (numPathPoints - 1) * axis.octaves);
        const auto x = axis.xForFrequency (hz, width);

        // A level far outside the range would put the point millions of pixels away, and the
        // dashed stroke would walk all of that distance.
        const auto y = juce::jlimit (-limit, height + limit, range.yForDb (valueAtFrequency (values, hz), height));

        if (i == 0)
            path.startNewSubPath (x, y);
        else
            path.lineTo (x, y);
    }
}

namespace
{
    // One stroke, 1.2 units wide with mitered joins and butt ends, so each dash ends square at its
    // length.
    const juce::PathStrokeType dashStroke (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
}

void TargetCurve::buildDashes (juce::Path& dashes, const juce::Path& path)
{
    // Dashes of 4 with gaps of 3, each outlined by the same thin stroke; kept as the filled
    // shape that stroking them would make, at an accuracy good for dense displays too.
    static constexpr float dashLengths[] { 4.0f, 3.0f };
    juce::Path dashed;
    dashStroke.createDashedStroke (dashed, path, dashLengths, 2, {}, 1.0f);
    dashStroke.createStrokedPath (dashes, dashed, {}, 2.0f);
}

void TargetCurve::updateDisplayPaths (const SpectrumDisplayRange& range, float width, float height)
{
    // The negated comparisons also reject NaN sizes. The paths built before are kept.
    if (! valid || ! (width > 0.0f) || ! (height > 0.0f))
        return;

    // Compared field by field; a change in any axis field, dB limit or size rebuilds everything.
    const auto sameRange = range.axis.minFreq == pathsRange.axis.minFreq && range.axis.maxFreq == pathsRange.axis.maxFreq
                        && range.axis.octaves == pathsRange.axis.octaves
                        && range.minDb == pathsRange.minDb && range.maxDb == pathsRange.maxDb;

    if (pathsCurrent && sameRange && width == pathsWidth && height == pathsHeight)
        return;

    buildPath (primaryPath, primaryDb, range, width, height);
    buildPath (secondaryPath, secondaryDb, range, width, height);
    buildDashes (primaryDashes, primaryPath);
    buildDashes (secondaryDashes, secondaryPath);
    // Tells drawDirect that its edge tables were made from older dashes.
    ++dashesGeneration;

    pathsRange = range;
    pathsWidth = width;
    pathsHeight = height;
    pathsCurrent = true;
}

void TargetCurve::draw (juce::Graphics& g, juce::Rectangle<float> plotBounds, bool showPrimary, bool showSecondary,
                        juce::Colour primaryColour, juce::Colour secondaryColour,
                        const CurveAreaFill::Target& target) const
{
    if (! valid)
        return;

    // Rounded once so that the clip and the origin agree. The paths start at 0,0, the plot's
    // corner.
    const auto plot = plotBounds.toNearestInt();

    // drawDirect refuses a transform that is not a plain whole-number scale; then the Graphics
    // route below draws instead.
    if (target.image != nullptr && drawDirect (*target.image, target.userToImage, plot, showPrimary, showSecondary,
                                                primaryColour, secondaryColour))
        return;

    const juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (plot);
    g.setOrigin (plot.getPosition());

    const auto drawDashed = [&g] (const juce::Path& dashes, juce::Colour colour)
    {
        if (dashes.isEmpty())
            return;

        // Alpha 0xB2 of 255, about 70% opaque, the same as drawDirect uses.
        g.setColour (colour.withAlpha ((juce::uint8) 0xB2));
        g.fillPath (dashes);
    };

    // Secondary first, so the primary lies on top where the two cross.
    if (showSecondary)
        drawDashed (secondaryDashes, secondaryColour);

    if (showPrimary)
        drawDashed (primaryDashes, primaryColour);
}

bool TargetCurve::drawDirect (juce::Image& image, const juce::AffineTransform& userToImage, juce::Rectangle<int> plot,
                              bool showPrimary, bool showSecondary, juce::Colour primaryColour, juce::Colour secondaryColour) const
{
    // Whole pixels per unit only: then the plot's clip is a whole-pixel rectangle, as the tables'.
    const auto scale = userToImage.mat00;

    // Only a pure scale of 1, 2, 3 or 4 passes: NaN fails the range test, 1.5 fails the floor
    // test, and a scale with an offset fails the equality.
    if (! (scale >= 1.0f && scale <= 4.0f) || scale != std::floor (scale) || userToImage != juce::AffineTransform::scale (scale))
        return false;

    // The plot in image pixels. For example, (10, 20, 300, 200) at scale 2 becomes (20, 40, 600,
    // 400), which is then cut to the image.
    const auto clip = (plot * (int) scale).getIntersection (image.getBounds());

    // True, so draw does not fall back: no part of the plot lies in the image.
    if (clip.isEmpty())
        return true;

    // The transform Graphics uses with its origin at the plot's corner.
    const auto transform = juce::AffineTransform::translation ((float) plot.getX(), (float) plot.getY()).followedBy (userToImage);

    // The generation starts at -1, so the first call always builds the tables.
    if (dashTables.generation != dashesGeneration || dashTables.clip != clip || dashTables.transform != transform)
    {
        const auto tableFor = [&] (const juce::Path& dashes)
        {
            // An empty dash shape gets no table, and its curve is then skipped below.
            return dashes.isEmpty() ? std::optional<juce::EdgeTable>() : std::optional<juce::EdgeTable> (std::in_place, clip, dashes, transform);
        };

        dashTables.primary = tableFor (primaryDashes);
        dashTables.secondary = tableFor (secondaryDashes);
        dashTables.clip = clip;
        dashTables.transform = transform;
        dashTables.generation = dashesGeneration;
    }

    // The same order and alpha as the Graphics route, so both routes give the same pixels.
    if (showSecondary && dashTables.secondary.has_value())
        CurveAreaFill::fillEdgeTable (image, *dashTables.secondary, secondaryColour.withAlpha ((juce::uint8) 0xB2));

    if (showPrimary && dashTables.primary.has_value())
        CurveAreaFill::fillEdgeTable (image, *dashTables.primary, primaryColour.withAlpha ((juce::uint8) 0xB2));

    return true;
}
