#pragma once

#include "CurveAreaFill.h"
#include "SpectrumDisplayRange.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

/** Infinite peak hold of the spectrum's two main curves and its two ghost curves.

    The analyser feeds every new frame in; each held value only ever rises, until the next
    reset. The held curves are drawn from cached images with a soft glow, rendered again only
    when a held path was rebuilt, the plot moved or resized, or a colour changed.
    Message thread only. */
class PeakHoldCurves
{
public:
    PeakHoldCurves() = default;

    /** Switching off forgets the paths and images (the held values and dirty flags stay). */
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept                       { return enabled; }

    /** Every held value becomes floorDb for numBins bins; paths cleared, images dropped. */
    void reset (int numBins, float floorDb);

    /** Raises the held main (or ghost) values to the new ones, bin by bin over the first numBins
        bins; values that are not finite are ignored. True when any held value rose. */
    bool update (const std::vector<float>& primaryDb, const std::vector<float>& secondaryDb, int numBins) noexcept;
    bool updateGhost (const std::vector<float>& primaryDb, const std::vector<float>& secondaryDb, int numBins) noexcept;

    /** Rebuilds the held main (or ghost) curves as open paths in plot coordinates and marks
        their images for rendering. */
    void rebuildPaths (float width, float height, const CurvePathBuilder& buildPath);
    void rebuildGhostPaths (float width, float height, const CurvePathBuilder& buildPath);

    /** Draws the held curves into the plot while the hold is on: c1 and c2 are the main pair's
        colours, c3 and c4 the ghost pair's; each is lightened for the hold. The images are
        rendered at the context's physical pixel scale, so they stay sharp on a dense display.
        With a target (the image g draws into, at that scale), they are blended straight into
        its pixels, the same ones. */
    void draw (juce::Graphics& g, juce::Rectangle<float> plotBounds,
               bool showPrimary, bool showSecondary, bool showGhost,
               juce::Colour c1, juce::Colour c2, juce::Colour c3, juce::Colour c4,
               const CurveAreaFill::Target& target = {});

    /** One held curve rendered with its glow into an image of width x height plot pixels, at
        scale image pixels per plot pixel (null when the path is empty or the size is below one
        pixel). */
    static juce::Image renderHoldImage (const juce::Path& path, juce::Colour colour, int width, int height,
                                        float scale = 1.0f);

    /** Where a held curve's glow can put ink inside a plot of width x height: a strip of
        rectangles around the path, one per few columns. Drawing is clipped to it, so the mostly
        transparent images cost little to blend. */
    static juce::RectangleList<int> inkArea (const juce::Path& path, int width, int height);

    const std::vector<float>& getPrimaryHold() const noexcept        { return primaryHold; }
    const std::vector<float>& getSecondaryHold() const noexcept      { return secondaryHold; }
    const std::vector<float>& getGhostPrimaryHold() const noexcept   { return ghostPrimaryHold; }
    const std::vector<float>& getGhostSecondaryHold() const noexcept { return ghostSecondaryHold; }

    const juce::Path& getPrimaryPath() const noexcept                { return primaryPath; }
    const juce::Path& getSecondaryPath() const noexcept              { return secondaryPath; }
    const juce::Path& getGhostPrimaryPath() const noexcept           { return ghostPrimaryPath; }
    const juce::Path& getGhostSecondaryPath() const noexcept         { return ghostSecondaryPath; }

    const juce::Image& getPrimaryImage() const noexcept              { return primaryImage; }
    const juce::Image& getSecondaryImage() const noexcept            { return secondaryImage; }
    const juce::Image& getGhostPrimaryImage() const noexcept         { return ghostPrimaryImage; }
    const juce::Image& getGhostSecondaryImage() const noexcept       { return ghostSecondaryImage; }

    bool areImagesDirty() const noexcept                             { return imagesDirty; }

    /** How many held-curve images have been rendered so far (each draw that had to render
        counts one per image). */
    int getNumImageRenders() const noexcept                          { return numImageRenders; }
    bool areGhostImagesDirty() const noexcept                        { return ghostImagesDirty; }

    /** A curve colour as the hold draws it: 45 % of the way to white. */
    static juce::Colour holdColour (juce::Colour curveColour)        { return curveColour.interpolatedWith (juce::Colours::white, 0.45f); }

private:
    static void drawHold (juce::Image& image, const juce::Path& path, juce::Colour colour, float scale);
    static bool raise (std::vector<float>& primaryHeld, std::vector<float>& secondaryHeld,
                       const std::vector<float>& primaryDb, const std::vector<float>& secondaryDb, int numBins) noexcept;

    bool enabled = false;
    std::vector<float> primaryHold, secondaryHold;
    std::vector<float> ghostPrimaryHold, ghostSecondaryHold;
    juce::Path primaryPath, secondaryPath, ghostPrimaryPath, ghostSecondaryPath;
    juce::Image primaryImage, secondaryImage, ghostPrimaryImage, ghostSecondaryImage;
    std::array<juce::RectangleList<int>, 4> inkAreas;   // primary, secondary, ghost primary, ghost secondary
    bool imagesDirty = true;
    bool ghostImagesDirty = true;
    juce::Rectangle<float> cachedBounds;
    std::array<juce::Colour, 4> cachedColours {};
    float cachedScale = 1.0f;
    int numImageRenders = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeakHoldCurves)
};
