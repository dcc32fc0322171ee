#pragma once

#include <juce_graphics/juce_graphics.h>

/** Drawing straight into an opaque (RGB) software image, for the spectrum's cached scene:
    paths filled with a colour that changes only from row to row (a vertical linear gradient or a
    plain colour), kept edge tables, and parts of ARGB images blended on.

    The coverage comes from juce::EdgeTable and every pixel is blended with the same integer
    arithmetic as JUCE's software renderer (gradient lookup table and row mapping included), so
    the pixels equal those of Graphics::fillPath into the same image. What differs is speed: a
    run of fully covered pixels shares one colour and is blended 16 bytes at a time, where the
    renderer blends pixel by pixel. The spectrum's filled curves cover most of the plot, so this
    is where their drawing time goes.

    The image must not be drawn into by a Graphics context with a clip other than its bounds
    while this is used; callers fall back to Graphics where that cannot be promised.
*/
namespace CurveAreaFill
{
    /** True for an image these functions can fill: a valid RGB image with 3-byte pixels. */
    bool canFill (const juce::Image& image);

    /** Fills `path` placed by `pathToImage` with `gradient`, whose points are given in the space
        that `userToImage` maps onto the image (a Graphics context's user space). The gradient
        must be linear and vertical. */
    void fillWithGradient (juce::Image& image, const juce::Path& path, const juce::AffineTransform& pathToImage,
                           const juce::ColourGradient& gradient, const juce::AffineTransform& userToImage);

    /** Fills `path` placed by `pathToImage` with a plain colour. */
    void fillWithColour (juce::Image& image, const juce::Path& path, const juce::AffineTransform& pathToImage,
                         juce::Colour colour);

    /** Fills a ready edge table (image pixels, within the image's bounds) with a plain colour,
        as Graphics does with the same table: a shape that is drawn again unchanged keeps its
        table instead of building it on every drawing. */
    void fillEdgeTable (juce::Image& image, const juce::EdgeTable& edgeTable, juce::Colour colour);

    /** Blends `sourceArea` of an ARGB image onto the image with its top left at `destination`
        (image pixels), as Graphics::drawImageAt at full opacity does; parts outside either image
        are left out. Fully transparent pixels, which leave the destination as it is, are skipped
        four at a time: a glow image is mostly empty. */
    void blendImage (juce::Image& image, juce::Point<int> destination, const juce::Image& source,
                     juce::Rectangle<int> sourceArea);

    /** The image a Graphics context draws into, with no clip but the image's bounds, and the
        context's transform; without an image the fills below go through the context. */
    struct Target
    {
        juce::Image* image = nullptr;
        juce::AffineTransform userToImage;
    };

    /** Graphics::fillPath with a vertical gradient, done directly in the target's image when there is one. */
    void fillPath (juce::Graphics& g, const Target& target, const juce::Path& path,
                   const juce::AffineTransform& pathToUser, const juce::ColourGradient& gradient);

    /** Graphics::fillPath with a plain colour, done directly in the target's image when there is one. */
    void fillPath (juce::Graphics& g, const Target& target, const juce::Path& path,
                   const juce::AffineTransform& pathToUser, juce::Colour colour);
}
