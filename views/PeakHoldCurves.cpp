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

juce::Image PeakHoldCurves::renderHoldImage (const juce::Path& path, juce::Colour colour, int width, int height,
                                             float scale)
{
    if (path.isEmpty() || width < 1 || height < 1)
        return {};

    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) width * scale),
                       juce::roundToInt ((float) height * scale), true, juce::NativeImageType());
    drawHold (image, path, colour, scale);
    return image;
}

void PeakHoldCurves::drawHold (juce::Image& image, const juce::Path& path, juce::Colour colour, float scale)
{
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));

    // A wide faint stroke under ever narrower, stronger ones: the held line glows.
    struct Pass { float thickness; float alpha; };
    static constexpr Pass passes[] { { 9.0f, 0.04f }, { 5.0f, 0.08f }, { 2.5f, 0.18f }, { 1.0f, 0.8f } };

    for (const auto& pass : passes)
    {
        g.setColour (colour.withAlpha (pass.alpha));
        g.strokePath (path, juce::PathStrokeType (pass.thickness, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

juce::RectangleList<int> PeakHoldCurves::inkArea (const juce::Path& path, int width, int height)
{
    // Half the widest stroke, times three for a mitered corner (JUCE bevels longer ones), plus
    // a pixel of antialiasing.
    constexpr float margin = 4.5f * 3.0f + 1.0f;
    constexpr int tileWidth = 64;

    juce::RectangleList<int> area;

    if (width < 1 || height < 1 || path.isEmpty())
        return area;

    const auto numTiles = (width + tileWidth - 1) / tileWidth;
    std::vector<juce::Range<float>> rows ((size_t) numTiles);
    std::vector<bool> used ((size_t) numTiles, false);

    const auto toTile = [numTiles] (float x)
    {
        return x <= 0.0f ? 0 : (x >= (float) (numTiles * tileWidth) ? numTiles - 1 : (int) x / tileWidth);
    };

    for (juce::PathFlatteningIterator segment (path, {}, 0.5f); segment.next();)
    {
        if (! std::isfinite (segment.x1) || ! std::isfinite (segment.y1) || ! std::isfinite (segment.x2) || ! std::isfinite (segment.y2))
            continue;

        const auto top = juce::jmin (segment.y1, segment.y2) - margin;
        const auto bottom = juce::jmax (segment.y1, segment.y2) + margin;

        if (bottom < 0.0f || top > (float) height)
            continue;

        const auto lastTile = toTile (juce::jmax (segment.x1, segment.x2) + margin);

        for (auto tile = toTile (juce::jmin (segment.x1, segment.x2) - margin); tile <= lastTile; ++tile)
        {
            auto& range = rows[(size_t) tile];
            range = used[(size_t) tile] ? range.getUnionWith ({ top, bottom }) : juce::Range<float> (top, bottom);
            used[(size_t) tile] = true;
        }
    }

    for (int tile = 0; tile < numTiles; ++tile)
    {
        if (! used[(size_t) tile])
            continue;

        const auto top = juce::jmax (0, (int) std::floor (juce::jmax (0.0f, rows[(size_t) tile].getStart())));
        const auto bottom = juce::jmin (height, (int) std::ceil (juce::jmin ((float) height, rows[(size_t) tile].getEnd())));
        const auto left = tile * tileWidth;

        if (bottom > top)
            area.add ({ left, top, juce::jmin (tileWidth, width - left), bottom - top });
    }

    return area;
}

void PeakHoldCurves::draw (juce::Graphics& g, juce::Rectangle<float> plotBounds,
                           bool showPrimary, bool showSecondary, bool showGhost,
                           juce::Colour c1, juce::Colour c2, juce::Colour c3, juce::Colour c4,
                           const CurveAreaFill::Target& target)
{
    if (! enabled)
        return;

    const std::array<juce::Colour, 4> colours { holdColour (c1), holdColour (c2), holdColour (c3), holdColour (c4) };

    // != is true for a NaN, so a NaN bound always counts as a change.
    const auto boundsChanged = plotBounds.getX() != cachedBounds.getX() || plotBounds.getY() != cachedBounds.getY()
                            || plotBounds.getWidth() != cachedBounds.getWidth() || plotBounds.getHeight() != cachedBounds.getHeight();

    // The images hold physical pixels; a scale that makes no sense renders at 1.
    auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    scale = scale >= 0.25f && scale <= 4.0f ? scale : 1.0f;

    // Same size and scale: a new rendering can reuse the old images' pixels.
    const auto sameGeometry = ! boundsChanged && scale == cachedScale;

    if (boundsChanged || colours != cachedColours || scale != cachedScale)
    {
        imagesDirty = true;
        ghostImagesDirty = true;
        cachedBounds = plotBounds;
        cachedColours = colours;
        cachedScale = scale;
    }

    // Compared before converting: a NaN or huge bound gives no image rather than an undefined size.
    const auto toPixels = [] (float v) { return v >= 1.0f && v <= 16384.0f ? (int) v : 0; };
    const auto width = toPixels (plotBounds.getWidth());
    const auto height = toPixels (plotBounds.getHeight());

    const auto render = [&] (const juce::Path& path, size_t index, juce::Image& image)
    {
        ++numImageRenders;
        auto& area = inkAreas[index];

        // An image no one else holds is cleared where the old curve was and drawn on again:
        // a new one would be allocated and cleared whole, which costs more than the strokes.
        if (sameGeometry && image.isValid() && image.getReferenceCount() == 1 && ! path.isEmpty())
        {
            for (const auto& r : area)
                image.clear ((r.toFloat() * scale).getSmallestIntegerContainer().expanded (1));

            drawHold (image, path, colours[index], scale);
        }
        else
        {
            image = renderHoldImage (path, colours[index], width, height, scale);
        }

        area = inkArea (path, width, height);
    };

    if (imagesDirty)
    {
        render (primaryPath, 0, primaryImage);
        render (secondaryPath, 1, secondaryImage);
        imagesDirty = false;
    }

    if (ghostImagesDirty)
    {
        render (ghostPrimaryPath, 2, ghostPrimaryImage);
        render (ghostSecondaryPath, 3, ghostSecondaryImage);
        ghostImagesDirty = false;
    }

    const auto toOrigin = [] (float v) { return std::abs (v) < 1.0e6f ? (int) v : 0; };
    const auto x = toOrigin (plotBounds.getX());
    const auto y = toOrigin (plotBounds.getY());

    const auto drawIfAny = [&] (const juce::Image& image, const juce::RectangleList<int>& area, bool shown)
    {
        if (! shown || ! image.isValid() || area.isEmpty())
            return;

        // Blending is limited to the strip around the curve: the rest of the image is empty.
        if (scale == std::floor (scale))
        {
            // Whole pixels per unit: each tile is drawn on its own, as a part of the image. The
            // same pixels as through a clip of all tiles, without cutting that clip out of the
            // image's whole area first, which costs about as much as the blending.
            const auto wholeScale = (int) scale;
            const auto direct = target.image != nullptr && target.userToImage == juce::AffineTransform::scale (scale);

            for (const auto& r : area)
            {
                const auto source = (r * wholeScale).getIntersection (image.getBounds());

                if (direct)
                    CurveAreaFill::blendImage (*target.image, juce::Point<int> (x, y) * wholeScale + source.getPosition(),
                                               image, source);
                else if (! source.isEmpty())
                    g.drawImageTransformed (image.getClippedImage (source),
                                            juce::AffineTransform::translation ((float) source.getX(), (float) source.getY())
                                                .scaled (1.0f / scale)
                                                .translated ((float) x, (float) y));
            }

            return;
        }

        const juce::Graphics::ScopedSaveState state (g);
        g.setOrigin (x, y);
        g.reduceClipRegion (area);
        g.drawImageTransformed (image, juce::AffineTransform::scale (1.0f / scale));
    };

    if (showGhost)
    {
        drawIfAny (ghostSecondaryImage, inkAreas[3], showSecondary);
        drawIfAny (ghostPrimaryImage, inkAreas[2], showPrimary);
    }

    drawIfAny (secondaryImage, inkAreas[1], showSecondary);
    drawIfAny (primaryImage, inkAreas[0], showPrimary);
}
