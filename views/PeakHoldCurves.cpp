#include "PeakHoldCurves.h"

#include <cmath>

void PeakHoldCurves::setEnabled (bool shouldBeEnabled)
{
    enabled = shouldBeEnabled;

    if (! enabled)
    {
        for (auto* path : { &primaryPath, &secondaryPath, &ghostPrimaryPath, &ghostSecondaryPath })
            path->clear();

        for (auto* image : { &primaryImage, &secondaryImage, &ghostPrimaryImage, &ghostSecondaryImage })
            *image = {};
    }
}

void PeakHoldCurves::reset (int numBins, float floorDb)
{
    const auto size = (size_t) juce::jmax (0, numBins);

    for (auto* held : { &primaryHold, &secondaryHold, &ghostPrimaryHold, &ghostSecondaryHold })
        held->assign (size, floorDb);

    for (auto* path : { &primaryPath, &secondaryPath, &ghostPrimaryPath, &ghostSecondaryPath })
        path->clear();

    for (auto* image : { &primaryImage, &secondaryImage, &ghostPrimaryImage, &ghostSecondaryImage })
        *image = {};

    imagesDirty = true;
    ghostImagesDirty = true;
}

bool PeakHoldCurves::raise (std::vector<float>& primaryHeld, std::vector<float>& secondaryHeld,
                            const std::vector<float>& primaryDb, const std::vector<float>& secondaryDb, int numBins) noexcept
{
    // Never past any of the four arrays, whatever count the caller passes.
    const auto count = juce::jmin ((size_t) juce::jmax (0, numBins),
                                   primaryHeld.size(), secondaryHeld.size(),
                                   juce::jmin (primaryDb.size(), secondaryDb.size()));
    bool rose = false;

    for (size_t k = 0; k < count; ++k)
    {
        // An infinite or NaN level (a broken input sample) must not stick in the hold for good.
        if (std::isfinite (primaryDb[k]) && primaryDb[k] > primaryHeld[k])
        {
            primaryHeld[k] = primaryDb[k];
            rose = true;
        }

        if (std::isfinite (secondaryDb[k]) && secondaryDb[k] > secondaryHeld[k])
        {
            secondaryHeld[k] = secondaryDb[k];
            rose = true;
        }
    }

    return rose;
}

bool PeakHoldCurves::update (const std::vector<float>& primaryDb, const std::vector<float>& secondaryDb, int numBins) noexcept
{
    return raise (primaryHold, secondaryHold, primaryDb, secondaryDb, numBins);
}

bool PeakHoldCurves::updateGhost (const std::vector<float>& primaryDb, const std::vector<float>& secondaryDb, int numBins) noexcept
{
    return raise (ghostPrimaryHold, ghostSecondaryHold, primaryDb, secondaryDb, numBins);
}

void PeakHoldCurves::rebuildPaths (float width, float height, const CurvePathBuilder& buildPath)
{
    if (buildPath != nullptr)
    {
        buildPath (primaryPath, primaryHold, width, height, false);
        buildPath (secondaryPath, secondaryHold, width, height, false);
    }

    imagesDirty = true;
}

void PeakHoldCurves::rebuildGhostPaths (float width, float height, const CurvePathBuilder& buildPath)
{
    if (buildPath != nullptr)
    {
        buildPath (ghostPrimaryPath, ghostPrimaryHold, width, height, false);
        buildPath (ghostSecondaryPath, ghostSecondaryHold, width, height, false);
    }

    ghostImagesDirty = true;
}

juce::Image PeakHoldCurves::renderHoldImage (const juce::Path& path, juce::Colour colour, int width, int height)
{
    if (path.isEmpty() || width < 1 || height < 1)
        return {};

    juce::Image image (juce::Image::ARGB, width, height, true, juce::NativeImageType());
    juce::Graphics g (image);

    // A wide faint stroke under ever narrower, stronger ones: the held line glows.
    struct Pass { float thickness; float alpha; };
    static constexpr Pass passes[] { { 9.0f, 0.04f }, { 5.0f, 0.08f }, { 2.5f, 0.18f }, { 1.0f, 0.8f } };

    for (const auto& pass : passes)
    {
        g.setColour (colour.withAlpha (pass.alpha));
        g.strokePath (path, juce::PathStrokeType (pass.thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    return image;
}

void PeakHoldCurves::draw (juce::Graphics& g, juce::Rectangle<float> plotBounds,
                           bool showPrimary, bool showSecondary, bool showGhost,
                           juce::Colour c1, juce::Colour c2, juce::Colour c3, juce::Colour c4)
{
    if (! enabled)
        return;

    const std::array<juce::Colour, 4> colours { holdColour (c1), holdColour (c2), holdColour (c3), holdColour (c4) };

    // != is true for a NaN, so a NaN bound always counts as a change.
    const auto boundsChanged = plotBounds.getX() != cachedBounds.getX() || plotBounds.getY() != cachedBounds.getY()
                            || plotBounds.getWidth() != cachedBounds.getWidth() || plotBounds.getHeight() != cachedBounds.getHeight();

    if (boundsChanged || colours != cachedColours)
    {
        imagesDirty = true;
        ghostImagesDirty = true;
        cachedBounds = plotBounds;
        cachedColours = colours;
    }

    // Compared before converting: a NaN or huge bound gives no image rather than an undefined size.
    const auto toPixels = [] (float v) { return v >= 1.0f && v < 65536.0f ? (int) v : 0; };
    const auto width = toPixels (plotBounds.getWidth());
    const auto height = toPixels (plotBounds.getHeight());

    if (imagesDirty)
    {
        primaryImage = renderHoldImage (primaryPath, colours[0], width, height);
        secondaryImage = renderHoldImage (secondaryPath, colours[1], width, height);
        imagesDirty = false;
    }

    if (ghostImagesDirty)
    {
        ghostPrimaryImage = renderHoldImage (ghostPrimaryPath, colours[2], width, height);
        ghostSecondaryImage = renderHoldImage (ghostSecondaryPath, colours[3], width, height);
        ghostImagesDirty = false;
    }

    const auto toOrigin = [] (float v) { return std::abs (v) < 1.0e6f ? (int) v : 0; };
    const auto x = toOrigin (plotBounds.getX());
    const auto y = toOrigin (plotBounds.getY());

    const auto drawIfAny = [&] (const juce::Image& image, bool shown)
    {
        if (shown && image.isValid())
            g.drawImageAt (image, x, y);
    };

    if (showGhost)
    {
        drawIfAny (ghostSecondaryImage, showSecondary);
        drawIfAny (ghostPrimaryImage, showPrimary);
    }

    drawIfAny (secondaryImage, showSecondary);
    drawIfAny (primaryImage, showPrimary);
}
