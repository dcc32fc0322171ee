/*
 * Renders the stereo metering panel into images and probes its pixels in each theme. feedNoise
 * pushes blocks of frameSize samples and gives the panel a timer tick after each block, so its
 * readings advance without a running timer. The fixture sets the dark theme before each test and
 * the balanced theme after it, because the theme is a global setting that paint reads. The tests
 * check that the panel paints its whole area, where the goniometer dot lands, how the correlation
 * bar grows from the centre, how the width bars fill per band, and that a very narrow panel draws
 * no bars.
 */
#include "ImageProbes.h"

#include "views/StereoMeteringPanel.h"
#include "views/ThemePalette.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ImageProbes;

namespace
{
    using Panel = StereoMeteringPanel;

    /** Feeds passes of noise whose right channel is a function of the left one and of a
        second, independent noise. */
    void feedNoise (Panel& panel, int passes, const std::function<float (float, float)>& rightOf,
                    float leftGain = 1.0f)
    {
        // The fixed seed makes every run and every case see the same noise.
        juce::Random random (99);
        juce::AudioBuffer<float> block (2, Panel::frameSize);

        for (int pass = 0; pass < passes; ++pass)
        {
            for (int i = 0; i < Panel::frameSize; ++i)
            {
                // a and b are independent and uniform in -0.5..0.5; rightOf mixes them into the
                // right channel.
                const auto a = random.nextFloat() - 0.5f;
                const auto b = random.nextFloat() - 0.5f;
                block.setSample (0, i, a * leftGain);
                block.setSample (1, i, rightOf (a, b));
            }

            panel.pushSamples (block);
            // The timer tick after each push lets the panel take in that block as it would between
            // real timer calls.
            panel.timerCallback();
        }
    }

    void feedConstant (Panel& panel, float left, float right)
    {
        juce::AudioBuffer<float> block (2, Panel::frameSize);
        // Constant channels put all samples at one goniometer point, so a single dot can be looked
        // for.
        juce::FloatVectorOperations::fill (block.getWritePointer (0), left, Panel::frameSize);
        juce::FloatVectorOperations::fill (block.getWritePointer (1), right, Panel::frameSize);
        panel.pushSamples (block);
        panel.timerCallback();
    }

    const auto same = [] (float a, float) { return a; };
    const auto inverted = [] (float a, float) { return -a; };
    const auto silent = [] (float, float) { return 0.0f; };

    // Mostly common, partly independent, louder on the left: a plausible mix.
    const auto musical = [] (float a, float b) { return 0.55f * a + 0.6f * b; };

    struct ThemeCase
    {
        const char* name;
        int index;
    };

    const ThemeCase themes[] {
        { "Dark", ThemePalette::darkTheme },
        { "Light", ThemePalette::lightTheme },
        { "Balanced", ThemePalette::balancedTheme },
    };

    class StereoMeteringPanelPaintTest : public ::testing::Test
    {
    protected:
        // The theme is global, so each test starts from dark and puts back balanced for whatever
        // runs next.
        void SetUp() override      { ThemePalette::setTheme (ThemePalette::darkTheme); }
        void TearDown() override   { ThemePalette::setTheme (ThemePalette::balancedTheme); }
    };
}

//==============================================================================
TEST_F (StereoMeteringPanelPaintTest, SnapshotsAtThreeSizesInEveryTheme)
{
    struct Size { int w, h; };

    for (const auto& theme : themes)
    {
        SCOPED_TRACE (theme.name);
        ThemePalette::setTheme (theme.index);
        std::vector<juce::Image> pictures;

        for (const auto size : { Size { 180, 484 }, Size { 180, 200 }, Size { 100, 600 } })
        {
            Panel panel;
            panel.setSize (size.w, size.h);
            panel.setSampleRate (48000.0);
            // The left gain of 1.2 makes the mix louder on the left, as the musical mix intends.
            feedNoise (panel, 30, musical, 1.2f);

            const auto picture = render (panel);
            pictures.push_back (picture);

            // Opaque everywhere: the panel paints its whole area.
            for (int y = 0; y < picture.getHeight(); y += 7)
                for (int x = 0; x < picture.getWidth(); x += 7)
                    ASSERT_TRUE (picture.getPixelAt (x, y).isOpaque()) << x << ", " << y;
        }

        // The three sizes are joined into one image with 12-pixel grey gaps and written per theme
        // for visual inspection.
        writePng (sideBySide (pictures, 12, juce::Colours::grey), juce::String ("StereoMeteringPanel_") + theme.name);
    }
}

TEST_F (StereoMeteringPanelPaintTest, GoniometerImageSitsInTheSquareBelowItsTitle)
{
    struct Case { const char* name; float left, right; juce::Point<int> dot; };

    // Square of 160 at (10, 20); dots at image (45, 45) and (115, 45).
    const Case cases[] {
        { "left only",  1.0f, 0.0f, { 55, 65 } },
        { "right only", 0.0f, 1.0f, { 125, 65 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Panel panel;
        panel.setSize (180, 484);
        feedConstant (panel, c.left, c.right);

        const auto picture = render (panel);
        writePng (picture, juce::String ("StereoMeteringPanel_dot_") + (c.left > 0.0f ? "left" : "right"));
        EXPECT_EQ (picture.getPixelAt (c.dot.x, c.dot.y), ThemePalette::primaryAccent);
        // The mirrored position must be plain background, which rules out a dot drawn on the wrong
        // side.
        EXPECT_EQ (picture.getPixelAt (180 - c.dot.x, c.dot.y), ThemePalette::background);
    }
}

TEST_F (StereoMeteringPanelPaintTest, CorrelationBarGrowsFromTheCentreTowardsTheValue)
{
    struct Case
    {
        const char* name;
        std::function<float (float, float)> rightOf;
        bool leftTinted, rightTinted;
        juce::Colour tint;
    };

    // A positive correlation tints the right half in the primary accent; a negative one tints the
    // left half in a fixed colour that is not a theme colour.
    const Case cases[] {
        { "in phase",     same,     false, true,  ThemePalette::primaryAccent },
        { "out of phase", inverted, true,  false, juce::Colour (0xFFCC4444) },
        { "uncorrelated", silent,   false, false, {} },   // 0: only the centre line
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Panel panel;
        panel.setSize (180, 484);
        feedNoise (panel, 40, c.rightOf);

        const auto picture = render (panel);
        const auto bar = panel.getCorrelationBarBounds();   // (4, 202, 172, 18), centre at 90
        const auto row = bar.getCentreY();
        const auto background = ThemePalette::background;

        // Clear of the value text in the middle of the bar.
        const auto leftPixel = picture.getPixelAt (bar.getX() + 20, row);
        const auto rightPixel = picture.getPixelAt (bar.getRight() - 20, row);

        EXPECT_EQ (leftPixel != background, c.leftTinted) << leftPixel.toDisplayString (true);
        EXPECT_EQ (rightPixel != background, c.rightTinted) << rightPixel.toDisplayString (true);

        // The tint leans towards the bar colour: that channel rises most.
        const auto tinted = c.leftTinted ? leftPixel : rightPixel;

        if (c.leftTinted || c.rightTinted)
        {
            // The channel compared is the stronger one of the tint, red or green. A rise of more
            // than 10 over the background shows the tint is really there.
            const auto dominant = c.tint.getRed() > c.tint.getGreen() ? tinted.getRed() - background.getRed()
                                                                      : tinted.getGreen() - background.getGreen();
            EXPECT_GT (dominant, 10);

            // The marker, in the full bar colour, is the strongest column, at the value.
            const auto valueX = (float) bar.getX() + (panel.getCorrelation() + 1.0f) * 0.5f * (float) bar.getWidth();
            int strongestX = -1, strongest = -1;

            // Scans the bar's top row for the column with the most red (negative correlation) or
            // green (positive).
            for (int x = bar.getX(); x < bar.getRight(); ++x)
            {
                const auto pixel = picture.getPixelAt (x, bar.getY());
                const auto amount = c.leftTinted ? pixel.getRed() : pixel.getGreen();

                if (amount > strongest)
                {
                    strongest = amount;
                    strongestX = x;
                }
            }

            // Adding 0.5 compares the pixel's centre rather than its left edge.
            EXPECT_NEAR ((float) strongestX + 0.5f, valueX, 1.0f);
        }

        // Column 90, the bar's centre, carries the text-dim line in every case.
        EXPECT_EQ (picture.getPixelAt (90, bar.getY()), ThemePalette::textDim);

        // With a silent right channel, the bar's top row must be background everywhere except the
        // centre line.
        if (! c.leftTinted && ! c.rightTinted)
        {
            for (int x = bar.getX(); x < bar.getRight(); ++x)
            {
                if (x != 90)
                {
                    ASSERT_EQ (picture.getPixelAt (x, bar.getY()), background) << "column " << x;
                }
            }
        }
    }
}

TEST_F (StereoMeteringPanelPaintTest, WidthBarsRiseWithTheSideShareInItsColour)
{
    struct Case { const char* name; std::function<float (float, float)> rightOf; bool full; };

    const Case cases[] {
        { "mono",         same,     false },
        { "out of phase", inverted, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Panel panel;
        panel.setSize (180, 484);
        panel.setSampleRate (48000.0);
        feedNoise (panel, 60, c.rightOf);

        const auto picture = render (panel);

        for (int band = 0; band < Panel::numBands; ++band)
        {
            // reduced (1, 0) keeps the probe off the bar's edge columns. The low probe sits 20
            // pixels above the bottom.
            const auto bar = panel.getWidthBarBounds (band).getSmallestIntegerContainer().reduced (1, 0);
            const auto topPixel = picture.getPixelAt (bar.getCentreX(), bar.getY());
            const auto lowPixel = picture.getPixelAt (bar.getCentreX(), bar.getBottom() - 20);

            if (c.full)
            {
                // A full bar's top line carries the wide colour, the secondary accent.
                EXPECT_TRUE (coloursNear (topPixel, ThemePalette::secondaryAccent, 3)) << "band " << band;
                EXPECT_NE (lowPixel, ThemePalette::background) << "band " << band;
            }
            else
            {
                EXPECT_EQ (topPixel, ThemePalette::background) << "band " << band;
                EXPECT_EQ (lowPixel, ThemePalette::background) << "band " << band;
            }
        }
    }
}

TEST_F (StereoMeteringPanelPaintTest, ANarrowPanelDrawsNoBars)
{
    // Widths of 8 and 1 both leave no room for any bar.
    for (const auto width : { 8, 1 })
    {
        SCOPED_TRACE (width);
        Panel panel;
        panel.setSize (width, 484);
        feedNoise (panel, 20, inverted);   // full width bars and a full correlation, were there room

        EXPECT_EQ (panel.getCorrelationBarBounds().getWidth(), 0);
        EXPECT_EQ (panel.getWidthBarBounds (3).getWidth(), 0.0f);

        const auto picture = render (panel);
        // Every background check runs down the rows of band 0's bounds, rounded, and across the
        // full panel width.
        const auto bars = panel.getWidthBarBounds (0).toNearestInt();

        for (int y = bars.getY(); y < bars.getBottom(); ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ (picture.getPixelAt (x, y), ThemePalette::background) << x << ", " << y;
    }
}
