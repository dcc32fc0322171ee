#include "views/CurveAreaFill.h"

#include <gtest/gtest.h>

namespace
{
    constexpr int viewWidth = 420;
    constexpr int viewHeight = 260;
    const juce::Rectangle<float> plot { 40.0f, 24.0f, 358.0f, 210.0f };

    /** A filled spectrum-like curve in plot coordinates: a closed shape from the plot's bottom
        left, up a jagged run of cubic segments (narrow peaks, a stretch above the plot and the
        image, a stretch below the plot), down to the bottom right. */
    juce::Path spectrumLikeCurve()
    {
        juce::Random random (7);
        const auto w = plot.getWidth();
        const auto h = plot.getHeight();
        constexpr int numPoints = 120;

        juce::Path path;
        path.startNewSubPath (0.0f, h);
        juce::Point<float> previous { 0.0f, 0.6f * h };
        path.lineTo (previous);

        for (int i = 1; i < numPoints; ++i)
        {
            const auto x = w * (float) i / (float) (numPoints - 1);
            auto y = h * (0.3f + 0.5f * random.nextFloat());

            if (i % 17 == 0)       y = 0.05f * h;            // a narrow peak
            if (i >= 40 && i < 48) y = -0.6f * h;            // above the plot and the image
            if (i >= 90 && i < 97) y = 1.5f * h;             // below the plot

            const juce::Point<float> next { x, y };
            path.cubicTo (previous + juce::Point<float> ((x - previous.x) / 3.0f, 0.0f),
                          next - juce::Point<float> ((x - previous.x) / 3.0f, 0.0f), next);
            previous = next;
        }

        path.lineTo (w, h);
        path.closeSubPath();
        return path;
    }

    /** A self-overlapping shape: overlapping areas and both winding rules. */
    juce::Path overlappingStar (bool nonZeroWinding)
    {
        juce::Path path;
        path.addStar ({ 180.0f, 100.0f }, 7, 30.0f, 110.0f, 0.3f);
        path.addEllipse (60.0f, 40.0f, 200.0f, 120.0f);
        path.setUsingNonZeroWinding (nonZeroWinding);
        return path;
    }

    juce::Image blankScene (float scale, juce::Colour background)
    {
        juce::Image image (juce::Image::RGB, juce::roundToInt (viewWidth * scale), juce::roundToInt (viewHeight * scale), false);
        juce::Graphics g (image);
        g.fillAll (background);
        // Something under the fill that is not flat: a grid line every 23 px.
        g.setColour (juce::Colours::grey.withAlpha (0.5f));

        for (int x = 0; x < image.getWidth(); x += 23)
            g.fillRect (x, 0, 1, image.getHeight());

        return image;
    }

    int largestChannelDifference (const juce::Image& a, const juce::Image& b)
    {
        int largest = 0;

        for (int y = 0; y < a.getHeight(); ++y)
        {
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y);
                const auto q = b.getPixelAt (x, y);
                largest = std::max ({ largest, std::abs (p.getRed() - q.getRed()),
                                      std::abs (p.getGreen() - q.getGreen()), std::abs (p.getBlue() - q.getBlue()) });
            }
        }

        return largest;
    }

    struct FillCase
    {
        const char* name;
        float scale;
        juce::Colour background;
        bool gradient;
        int shape;   // 0: spectrum-like curve, 1: star non-zero winding, 2: star even-odd
    };

    const juce::Colour curveColour { 0xFF4FC3F7 };

    const FillCase fillCases[] {
        { "dark gradient x1",    1.0f,  juce::Colour (0xFF15171C), true,  0 },
        { "dark gradient x2",    2.0f,  juce::Colour (0xFF15171C), true,  0 },
        { "light gradient x1",   1.0f,  juce::Colour (0xFFF2F2F0), true,  0 },
        { "light gradient x2",   2.0f,  juce::Colour (0xFFF2F2F0), true,  0 },
        { "mid gradient x1.5",   1.5f,  juce::Colour (0xFF3A3F4A), true,  0 },
        { "mid gradient x1.25",  1.25f, juce::Colour (0xFF3A3F4A), true,  0 },
        { "dark colour x1",      1.0f,  juce::Colour (0xFF15171C), false, 0 },
        { "light colour x2",     2.0f,  juce::Colour (0xFFF2F2F0), false, 0 },
        { "mid colour x1.5",     1.5f,  juce::Colour (0xFF3A3F4A), false, 0 },
        { "star gradient x1",    1.0f,  juce::Colour (0xFF15171C), true,  1 },
        { "star colour x2",      2.0f,  juce::Colour (0xFFF2F2F0), false, 1 },
        { "even-odd star x1",    1.0f,  juce::Colour (0xFF3A3F4A), true,  2 },
        { "even-odd colour x2",  2.0f,  juce::Colour (0xFF3A3F4A), false, 2 },
    };
}

// The direct fill must give exactly the pixels JUCE's renderer gives for the same fill, for
// the spectrum's vertical gradients and plain colours, at whole and fractional scales, over
// dark and light backgrounds, with overlapping shapes under both winding rules.
TEST (CurveAreaFill, GivesTheRenderersPixelsExactly)
{
    for (const auto& c : fillCases)
    {
        SCOPED_TRACE (c.name);
        const auto path = c.shape == 0 ? spectrumLikeCurve() : overlappingStar (c.shape == 1);
        const auto toPlot = juce::AffineTransform::translation (plot.getX(), plot.getY());
        const auto userToImage = juce::AffineTransform::scale (c.scale);
        const juce::ColourGradient gradient (curveColour.withAlpha ((juce::uint8) 0x4C), 0.0f, plot.getY(),
                                             curveColour.withAlpha ((juce::uint8) 0), 0.0f, plot.getBottom(), false);
        const auto colour = curveColour.withAlpha ((juce::uint8) 0x14);

        auto expected = blankScene (c.scale, c.background);
        {
            juce::Graphics g (expected);
            g.addTransform (userToImage);

            if (c.gradient)
                g.setGradientFill (gradient);
            else
                g.setColour (colour);

            g.fillPath (path, toPlot);
        }

        auto actual = blankScene (c.scale, c.background);
        ASSERT_TRUE (CurveAreaFill::canFill (actual));
        {
            juce::Graphics g (actual);
            g.addTransform (userToImage);
            const CurveAreaFill::Target target { &actual, userToImage };

            if (c.gradient)
                CurveAreaFill::fillPath (g, target, path, toPlot, gradient);
            else
                CurveAreaFill::fillPath (g, target, path, toPlot, colour);
        }

        EXPECT_EQ (largestChannelDifference (expected, actual), 0);
        // The fill did draw something: the comparison is not between two blank scenes.
        EXPECT_GT (largestChannelDifference (expected, blankScene (c.scale, c.background)), 10);
    }
}

TEST (CurveAreaFill, FillsOnlyOpaqueImagesWithThreeBytePixels)
{
    EXPECT_TRUE (CurveAreaFill::canFill (juce::Image (juce::Image::RGB, 8, 8, true)));
    EXPECT_FALSE (CurveAreaFill::canFill (juce::Image (juce::Image::ARGB, 8, 8, true)));
    EXPECT_FALSE (CurveAreaFill::canFill (juce::Image (juce::Image::SingleChannel, 8, 8, true)));
    EXPECT_FALSE (CurveAreaFill::canFill (juce::Image()));
}

namespace
{
    /** A glow-like ARGB picture: mostly empty, a soft stroke, an opaque block, a faint block. */
    juce::Image glowPicture()
    {
        juce::Image image (juce::Image::ARGB, 90, 50, true);
        juce::Graphics g (image);
        g.setColour (juce::Colour (0xFFFF8040).withAlpha (0.3f));
        juce::Path curve;
        curve.startNewSubPath (0.0f, 40.0f);
        curve.cubicTo (30.0f, -10.0f, 50.0f, 60.0f, 90.0f, 5.0f);
        g.strokePath (curve, juce::PathStrokeType (5.0f));
        g.setColour (juce::Colours::white);
        g.fillRect (60, 30, 7, 9);
        g.setColour (juce::Colours::cyan.withAlpha ((juce::uint8) 3));
        g.fillRect (3, 3, 13, 5);
        return image;
    }
}

// Blending an image part straight into the scene gives the pixels Graphics::drawImageAt gives,
// also where the part or its destination reach past either image's edge.
TEST (CurveAreaFill, BlendsAnImagePartAsDrawingItWould)
{
    struct BlendCase
    {
        const char* name;
        juce::Point<int> destination;
        juce::Rectangle<int> sourceArea;
    };

    const BlendCase cases[] {
        { "whole image inside",          { 20, 30 },   { 0, 0, 90, 50 } },
        { "one tile inside",             { 41, 17 },   { 13, 5, 37, 29 } },
        { "past the left and top",       { -30, -20 }, { 0, 0, 90, 50 } },
        { "past the right and bottom",   { 150, 70 },  { 0, 0, 90, 50 } },
        { "area past the source's edge", { 10, 10 },   { 60, -8, 64, 70 } },
        { "nowhere",                     { 400, 10 },  { 0, 0, 90, 50 } },
        { "empty area",                  { 10, 10 },   { 5, 5, 0, 10 } },
    };

    const auto picture = glowPicture();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto expected = blankScene (0.5f, juce::Colour (0xFF15171C));
        {
            juce::Graphics g (expected);
            g.reduceClipRegion (c.sourceArea + c.destination - c.sourceArea.getPosition());
            g.drawImageAt (picture, c.destination.x - c.sourceArea.getX(), c.destination.y - c.sourceArea.getY());
        }

        auto actual = blankScene (0.5f, juce::Colour (0xFF15171C));
        CurveAreaFill::blendImage (actual, c.destination, picture, c.sourceArea);

        EXPECT_EQ (largestChannelDifference (expected, actual), 0);
    }
}
