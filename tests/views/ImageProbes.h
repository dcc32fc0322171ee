#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

/** Painting components into images and measuring what they drew, for the drawing tests. */
namespace ImageProbes
{
    /** The component painted over background into a picture of scale times its size. */
    inline juce::Image render (juce::Component& component, float scale = 1.0f, juce::Colour background = {})
    {
        juce::Image image (juce::Image::ARGB,
                           juce::roundToInt ((float) component.getWidth() * scale),
                           juce::roundToInt ((float) component.getHeight() * scale), true);
        juce::Graphics g (image);
        g.fillAll (background);
        g.addTransform (juce::AffineTransform::scale (scale));
        component.paintEntireComponent (g, false);
        return image;
    }

    /** Writes the picture into the build's test-output folder for a reviewer. */
    inline void writePng (const juce::Image& image, const juce::String& fileName)
    {
        const juce::File folder { QVEXTREL_TEST_OUTPUT_DIR };
        folder.createDirectory();

        const auto file = folder.getChildFile (fileName + ".png");
        file.deleteFile();

        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    inline int channelDistance (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
    }

    inline ::testing::AssertionResult coloursNear (juce::Colour actual, juce::Colour expected, int tolerance)
    {
        if (channelDistance (actual, expected) <= tolerance)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true)
                                             << ", expected " << expected.toDisplayString (true);
    }

    /** Each column's ink as a coverage fraction 0..1 (the strongest alpha in the column). */
    inline std::vector<float> columnInk (const juce::Image& image)
    {
        std::vector<float> ink ((size_t) image.getWidth(), 0.0f);

        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                ink[(size_t) x] = juce::jmax (ink[(size_t) x], image.getPixelAt (x, y).getFloatAlpha());

        return ink;
    }

    /** Each row's ink within the columns firstColumn..lastColumn, as columnInk. */
    inline std::vector<float> rowInk (const juce::Image& image, int firstColumn, int lastColumn)
    {
        std::vector<float> ink ((size_t) image.getHeight(), 0.0f);

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = firstColumn; x <= lastColumn; ++x)
                ink[(size_t) y] = juce::jmax (ink[(size_t) y], image.getPixelAt (x, y).getFloatAlpha());

        return ink;
    }

    /** A run of inked cells, with its edges to sub-pixel precision from the edge cells' coverage. */
    struct InkRun
    {
        int first = -1, last = -1;
        float start = 0.0f, end = 0.0f;
        float size() const   { return end - start; }
    };

    /** The runs of neighbouring cells whose ink exceeds the threshold. */
    inline std::vector<InkRun> inkRuns (const std::vector<float>& ink, float threshold = 0.02f)
    {
        std::vector<InkRun> runs;

        for (int i = 0; i < (int) ink.size(); ++i)
        {
            if (ink[(size_t) i] <= threshold)
                continue;

            if (runs.empty() || runs.back().last != i - 1)
                runs.push_back ({ i, i, (float) i + 1.0f - ink[(size_t) i], 0.0f });

            runs.back().last = i;
            runs.back().end = (float) i + ink[(size_t) i];
        }

        return runs;
    }

    /** The pixel of the area that differs most from the background (the pixel at
        backgroundColumn of the same row): a fully covered glyph pixel, which carries the text
        colour exactly. */
    inline juce::Colour strongestInk (const juce::Image& image, juce::Rectangle<int> area, int backgroundColumn)
    {
        juce::Colour best;
        int bestDistance = -1;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            const auto background = image.getPixelAt (backgroundColumn, y);

            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto pixel = image.getPixelAt (x, y);
                const auto distance = background.isTransparent() ? (int) pixel.getAlpha()
                                                                 : channelDistance (pixel, background);

                if (distance > bestDistance)
                {
                    bestDistance = distance;
                    best = pixel;
                }
            }
        }

        return best;
    }

    /** The pictures next to each other on a background, gap pixels apart, for a reviewer. */
    inline juce::Image sideBySide (const std::vector<juce::Image>& images, int gap, juce::Colour background)
    {
        int width = 0, height = 0;

        for (const auto& image : images)
        {
            width += image.getWidth() + gap;
            height = juce::jmax (height, image.getHeight());
        }

        juce::Image result (juce::Image::ARGB, juce::jmax (1, width - gap), juce::jmax (1, height), true);
        juce::Graphics g (result);
        g.fillAll (background);

        int x = 0;
        for (const auto& image : images)
        {
            g.drawImageAt (image, x, 0);
            x += image.getWidth() + gap;
        }

        return result;
    }
}
