/*
 * Fills paths straight into RGB images without going through Graphics. An EdgeTable of the path is
 * iterated with RowColourFiller, which takes one colour per pixel row and blends with JUCE's
 * software-renderer arithmetic, using SSE2 on long fully covered runs. A vertical linear gradient
 * becomes a lookup table indexed per row in fixed point, and a plain colour becomes a one-entry
 * table. fillPath takes this path when the Target has an image and otherwise fills through
 * Graphics.
 */
#include "CurveAreaFill.h"

#include <cstring>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 // Enabled when the compiler targets SSE2, or when MSVC builds for x64, where SSE2 is always
 // present.
 #define QVEXTREL_CURVE_FILL_SSE2 1
#else
 #define QVEXTREL_CURVE_FILL_SSE2 0
#endif

namespace
{
    // The gradient row mapping's fixed-point precision, as in JUCE's software renderer.
    constexpr int gradientScaleBits = 12;

    /** Blends one premultiplied colour over a run of RGB pixels: each byte becomes
        min (255, source + (byte * (256 - source alpha)) >> 8), as PixelRGB::blend does. */
    void blendRun (juce::PixelRGB* dest, int width, juce::PixelARGB colour) noexcept
    {
        auto* bytes = reinterpret_cast<juce::uint8*> (dest);
        auto remaining = width;

       #if QVEXTREL_CURVE_FILL_SSE2
        if (remaining >= 16)
        {
            // 48 bytes hold 16 whole pixels: three vectors with the colour's bytes in pixel order.
            alignas (16) juce::uint8 pattern[48];
            juce::PixelRGB source;
            // PixelRGB::set drops the alpha and stores the channels in the image's byte order, so
            // copying its three bytes builds the pattern in memory order.
            source.set (colour);

            for (int i = 0; i < 16; ++i)
                std::memcpy (pattern + 3 * i, &source, 3);

            const auto p0 = _mm_load_si128 (reinterpret_cast<const __m128i*> (pattern));
            const auto p1 = _mm_load_si128 (reinterpret_cast<const __m128i*> (pattern + 16));
            const auto p2 = _mm_load_si128 (reinterpret_cast<const __m128i*> (pattern + 32));
            // Each destination byte is multiplied by 256 minus the alpha, then shifted down by 8:
            // alpha 128 turns a byte of 200 into 100 before the source byte is added, and alpha
            // 255 leaves 0.
            const auto keep = _mm_set1_epi16 ((short) (0x100 - colour.getAlpha()));
            const auto zero = _mm_setzero_si128();

            const auto blend16 = [&] (juce::uint8* at, __m128i source16)
            {
                const auto d = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (at));
                // Bytes are widened to 16 bits for the multiply; the largest product, 255 × 256,
                // still fits, and the logical shift reads it as unsigned.
                const auto low = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpacklo_epi8 (d, zero), keep), 8);
                const auto high = _mm_srli_epi16 (_mm_mullo_epi16 (_mm_unpackhi_epi8 (d, zero), keep), 8);
                // Saturating byte addition supplies the min with 255; each 48-byte block is read
                // and written unaligned, three vectors per 16 pixels.
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (at), _mm_adds_epu8 (_mm_packus_epi16 (low, high), source16));
            };

            for (; remaining >= 16; remaining -= 16, bytes += 48)
            {
                blend16 (bytes, p0);
                blend16 (bytes + 16, p1);
                blend16 (bytes + 32, p2);
            }
        }
       #endif

        for (auto* pixel = reinterpret_cast<juce::PixelRGB*> (bytes); remaining > 0; --remaining, ++pixel)
            pixel->blend (colour);
    }

    /** An EdgeTable iteration callback that fills with one colour per row. */
    template <bool gradientArithmetic>
    struct RowColourFiller
    {
        const juce::Image::BitmapData& data;
        const juce::PixelARGB* colours;
        // Highest valid index into colours; row indices are clamped to 0..lastIndex, so with
        // rowScale and rowStart both 0 every row uses colours[0].
        int lastIndex = 0;
        int rowScale = 0;
        int rowStart = 0;

        juce::PixelRGB* line = nullptr;
        juce::PixelARGB colour {};

        // EdgeTable::iterate calls this before each row's pixels, so the line pointer and the
        // row's colour are fetched once per row.
        void setEdgeTableYPos (int y) noexcept
        {
            line = reinterpret_cast<juce::PixelRGB*> (data.getLinePointer (y));
            colour = colours[juce::jlimit (0, lastIndex, (y * rowScale - rowStart) >> gradientScaleBits)];
        }

        void handleEdgeTablePixel (int x, int alphaLevel) const noexcept
        {
            line[x].blend (colour, (juce::uint32) alphaLevel);
        }

        void handleEdgeTablePixelFull (int x) const noexcept
        {
            line[x].blend (colour);
        }

        void handleEdgeTableLine (int x, int width, int alphaLevel) const noexcept
        {
            if (alphaLevel >= 0xff)
            {
                blendRun (line + x, width, colour);
            }
            else if constexpr (gradientArithmetic)
            {
                // The gradient filler scales each pixel by the coverage.
                for (auto* pixel = line + x; --width >= 0; ++pixel)
                    pixel->blend (colour, (juce::uint32) alphaLevel);
            }
            else
            {
                // The plain-colour filler scales the colour once per run.
                auto scaled = colour;
                scaled.multiplyAlpha (alphaLevel);
                blendRun (line + x, width, scaled);
            }
        }

        void handleEdgeTableLineFull (int x, int width) const noexcept
        {
            blendRun (line + x, width, colour);
        }
    };

    template <bool gradientArithmetic>
    void fillRows (juce::Image& image, const juce::EdgeTable& edgeTable,
                   const juce::PixelARGB* colours, int numColours, int rowScale, int rowStart)
    {
        // The filler writes through line pointers without checking x or y, so the edge table has
        // to lie within the image.
        jassert (image.getBounds().contains (edgeTable.getMaximumBounds()));
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
        RowColourFiller<gradientArithmetic> filler { data, colours, numColours - 1, rowScale, rowStart, nullptr, {} };
        edgeTable.iterate (filler);
    }
}

bool CurveAreaFill::canFill (const juce::Image& image)
{
    if (! image.isValid() || image.getFormat() != juce::Image::RGB)
        return false;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    // The filler treats each line as an array of 3-byte PixelRGB, so an RGB image with any other
    // pixel stride is refused.
    return data.pixelStride == (int) sizeof (juce::PixelRGB);
}

void CurveAreaFill::fillWithGradient (juce::Image& image, const juce::Path& path, const juce::AffineTransform& pathToImage,
                                      const juce::ColourGradient& gradient, const juce::AffineTransform& userToImage)
{
    jassert (canFill (image));
    jassert (! gradient.isRadial && gradient.point1.x == gradient.point2.x);

    // As the renderer does: the gradient is sampled at pixel centres, its table holds up to
    // 256 entries over the transformed distance, and a row picks its entry in fixed point.
    auto placed = gradient;
    const auto toPixels = userToImage.translated (-0.5f, -0.5f);
    placed.point1.applyTransform (toPixels);
    placed.point2.applyTransform (toPixels);

    juce::HeapBlock<juce::PixelARGB> table;
    const auto numEntries = placed.createLookupTable ({}, table);
    const auto lastIndex = numEntries - 1;
    const auto span = (double) (placed.point2.y - placed.point1.y);

    // Both ends on one row, or a one-entry table, leaves no vertical ramp: numColours 1 clamps
    // every row's index to 0, so the first entry fills everything.
    if (span == 0.0 || lastIndex < 1)
    {
        fillRows<true> (image, juce::EdgeTable (image.getBounds(), path, pathToImage), table, 1, 0, 0);
        return;
    }

    // A row's index is (y × rowScale − rowStart) >> 12. With 256 entries spanning 100 rows from
    // point1.y 20: rowScale = round (255 × 4096 / 100) = 10445 and rowStart = 208900. Row 20 then
    // gets index 0, row 70 gets 127 and row 120 gets 255.
    const auto rowScale = juce::roundToInt ((double) ((juce::int64) lastIndex << gradientScaleBits) / span);
    const auto rowStart = juce::roundToInt (placed.point1.y * (float) rowScale);
    fillRows<true> (image, juce::EdgeTable (image.getBounds(), path, pathToImage), table, numEntries, rowScale, rowStart);
}

void CurveAreaFill::fillWithColour (juce::Image& image, const juce::Path& path, const juce::AffineTransform& pathToImage,
                                    juce::Colour colour)
{
    jassert (canFill (image));
    fillEdgeTable (image, juce::EdgeTable (image.getBounds(), path, pathToImage), colour);
}

void CurveAreaFill::fillEdgeTable (juce::Image& image, const juce::EdgeTable& edgeTable, juce::Colour colour)
{
    jassert (canFill (image));
    const auto pixel = colour.getPixelARGB();
    fillRows<false> (image, edgeTable, &pixel, 1, 0, 0);
}

void CurveAreaFill::blendImage (juce::Image& image, juce::Point<int> destination, const juce::Image& source,
                                juce::Rectangle<int> sourceArea)
{
    jassert (canFill (image));

    if (! source.isValid() || source.getFormat() != juce::Image::ARGB)
        return;

    // The part of the source that lands inside the image.
    const auto offset = destination - sourceArea.getPosition();
    // Destination (10, 5) with sourceArea at (2, 3) gives offset (8, 2). The area is clipped to
    // the source image and to the destination bounds moved back by that offset, so both BitmapData
    // rectangles stay in range.
    const auto area = sourceArea.getIntersection (source.getBounds())
                                .getIntersection (image.getBounds() - offset);

    if (area.isEmpty())
        return;

    const juce::Image::BitmapData from (source, area.getX(), area.getY(), area.getWidth(), area.getHeight());
    const juce::Image::BitmapData to (image, area.getX() + offset.x, area.getY() + offset.y, area.getWidth(), area.getHeight(),
                                      juce::Image::BitmapData::readWrite);

    if (from.pixelStride != (int) sizeof (juce::PixelARGB) || to.pixelStride != (int) sizeof (juce::PixelRGB))
        return;

    for (int y = 0; y < area.getHeight(); ++y)
    {
        const auto* src = reinterpret_cast<const juce::PixelARGB*> (from.getLinePointer (y));
        auto* dest = reinterpret_cast<juce::PixelRGB*> (to.getLinePointer (y));
        int x = 0;

       #if QVEXTREL_CURVE_FILL_SSE2
        const auto zero = _mm_setzero_si128();

        for (; x + 4 <= area.getWidth(); x += 4)
        {
            const auto four = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (src + x));

            // Four all-zero pixels are fully transparent, and blending them leaves the destination
            // unchanged, so the group is skipped.
            if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (four, zero)) == 0xFFFF)
                continue;

            for (int i = x; i < x + 4; ++i)
                dest[i].blend (src[i]);
        }
       #endif

        for (; x < area.getWidth(); ++x)
            if (src[x].getNativeARGB() != 0)
                dest[x].blend (src[x]);
    }
}

void CurveAreaFill::fillPath (juce::Graphics& g, const Target& target, const juce::Path& path,
                              const juce::AffineTransform& pathToUser, const juce::ColourGradient& gradient)
{
    // Only a linear gradient with equal x at both ends varies purely by row, which is all the row
    // filler can draw; any other gradient, or no target image, goes through Graphics.
    if (target.image != nullptr && ! gradient.isRadial && gradient.point1.x == gradient.point2.x)
    {
        // The path reaches the image through pathToUser and then userToImage, while
        // fillWithGradient maps the gradient's points by userToImage alone.
        fillWithGradient (*target.image, path, pathToUser.followedBy (target.userToImage), gradient, target.userToImage);
        return;
    }

    g.setGradientFill (gradient);
    g.fillPath (path, pathToUser);
}

void CurveAreaFill::fillPath (juce::Graphics& g, const Target& target, const juce::Path& path,
                              const juce::AffineTransform& pathToUser, juce::Colour colour)
{
    if (target.image != nullptr)
    {
        fillWithColour (*target.image, path, pathToUser.followedBy (target.userToImage), colour);
        return;
    }

    g.setColour (colour);
    g.fillPath (path, pathToUser);
}
