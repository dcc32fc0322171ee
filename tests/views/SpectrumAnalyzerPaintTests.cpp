// What the spectrum view draws: the plot area, the grid, the band strip, the display columns,
// the curves and the glow, at 900 x 400 (plot 40, 24, 838 x 350), and snapshots for a reviewer
// in every theme at display scales 1 and 2.

#include "ImageProbes.h"
#include "SyntheticMouseEvent.h"
#include "ui/UiTestSupport.h"
#include "views/SpectrumAnalyzer.h"
#include "views/ThemePalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    struct PaintFixture : ::testing::Test
    {
        PaintFixture()
        {
            analyzer.setVisible (true);
            analyzer.setSize (900, 400);
            analyzer.setSampleRate (48000.0);
            analyzer.timerCallback();
        }

        // How far a pixel of the cached grid lies from the plain background: 0 where nothing is drawn.
        float inkAt (int x, int y) const
        {
            return (float) ImageProbes::channelDistance (analyzer.getBackgroundImage().getPixelAt (x, y), ThemePalette::background) / 255.0f;
        }

        // The x positions of the inked runs of one row of the background image, from x0 to x1.
        std::vector<int> inkedColumns (int y, int x0, int x1) const
        {
            std::vector<float> ink;

            for (int x = x0; x <= x1; ++x)
                ink.push_back (inkAt (x, y));

            std::vector<int> result;
            for (const auto& run : ImageProbes::inkRuns (ink, 0.01f))
                result.push_back (x0 + run.first);

            return result;
        }

        std::vector<int> inkedRows (int x, int y0, int y1) const
        {
            std::vector<float> ink;

            for (int y = y0; y <= y1; ++y)
                ink.push_back (inkAt (x, y));

            std::vector<int> result;
            for (const auto& run : ImageProbes::inkRuns (ink, 0.01f))
                result.push_back (y0 + run.first);

            return result;
        }

        SpectrumAnalyzer analyzer;
    };

    juce::AudioBuffer<float> mixedSignal (juce::Random& random, int numSamples, long start)
    {
        // Falling noise on both channels, a 220 Hz tone on the left and a 3 kHz tone on the right.
        juce::AudioBuffer<float> block (2, numSamples);
        float lowL = 0.0f, lowR = 0.0f;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto t = (double) (start + i) / 48000.0;
            lowL = 0.97f * lowL + 0.03f * (random.nextFloat() - 0.5f);
            lowR = 0.97f * lowR + 0.03f * (random.nextFloat() - 0.5f);
            block.setSample (0, i, 2.0f * lowL + 0.3f * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * t));
            block.setSample (1, i, 2.0f * lowR + 0.1f * (float) std::sin (juce::MathConstants<double>::twoPi * 3000.0 * t));
        }

        return block;
    }

    juce::AudioBuffer<float> sideChainSignal (juce::Random& random, int numSamples)
    {
        juce::AudioBuffer<float> block (2, numSamples);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                block.setSample (ch, i, 0.05f * (random.nextFloat() - 0.5f));

        return block;
    }

    void feed (SpectrumAnalyzer& analyzer, int ticks)
    {
        juce::Random random (11), sideRandom (12);
        long position = 0;

        for (int tick = 0; tick < ticks; ++tick)
        {
            analyzer.pushSamples (mixedSignal (random, 768, position));
            analyzer.pushGhostSamples (sideChainSignal (sideRandom, 768));
            position += 768;
            analyzer.timerCallback();
        }
    }

    juce::MouseEvent mouseEventAt (SpectrumAnalyzer& analyzer, float x, float y, juce::ModifierKeys mods)
    {
        return syntheticMouseEvent (analyzer, { x, y }, mods);
    }

    // The height of the drawn curve's highest point, or its x (a path's bounds also hold its
    // control points).
    float curveTop (const juce::Path& path, bool wantX = false)
    {
        auto top = std::numeric_limits<float>::max();
        auto x = 0.0f;

        for (juce::PathFlatteningIterator i (path, {}, 0.05f); i.next();)
        {
            if (i.y2 < top)
            {
                top = i.y2;
                x = i.x2;
            }
        }

        return wantX ? x : top;
    }

    struct ScopedTheme
    {
        explicit ScopedTheme (int theme)   { ThemePalette::setTheme (theme); }
        ~ScopedTheme()                     { ThemePalette::setTheme (previous); }
        int previous = ThemePalette::themeIndex;
    };
}

//==============================================================================
TEST_F (PaintFixture, PlotAreaFollowsTheComponentsSize)
{
    EXPECT_EQ (analyzer.getPlotBounds(), juce::Rectangle<float> (40.0f, 24.0f, 838.0f, 350.0f));
    EXPECT_EQ (analyzer.getBackgroundImage().getBounds(), juce::Rectangle<int> (0, 0, 900, 400));

    analyzer.setSize (1100, 600);
    EXPECT_EQ (analyzer.getPlotBounds(), juce::Rectangle<float> (40.0f, 24.0f, 1038.0f, 550.0f));

    // Too small for a plot: nothing breaks, the grid lines that need the extent are skipped.
    analyzer.setSize (50, 40);
    EXPECT_EQ (analyzer.getPlotBounds(), juce::Rectangle<float> (40.0f, 24.0f, -12.0f, -10.0f));
    auto image = ImageProbes::render (analyzer);
    EXPECT_EQ (image.getWidth(), 50);
}

TEST_F (PaintFixture, FrequencyGridLinesSitAtTheirLogarithmicPositions)
{
    // x = 40 + log2 (f / 20) / log2 (1000) * 838, truncated; 20 Hz and 20 kHz lie on the border.
    const std::vector<int> interior { 124, 208, 257, 319, 430, 514, 598, 709, 793 };
    EXPECT_EQ (inkedColumns (200, 42, 876), interior);
    EXPECT_GT (inkAt (40, 200), 0.0f);
    EXPECT_GT (inkAt (878, 200), 0.0f);

    // A narrower axis drops the lines outside it.
    analyzer.setFreqRange (30.0f, 18000.0f);
    const auto lines = inkedColumns (200, 42, 876);
    EXPECT_EQ (lines.size(), 9u);   // 40 Hz .. 10 kHz, none for 20 Hz and 20 kHz
}

TEST_F (PaintFixture, LevelGridLinesSitAtTheirLevels)
{
    // y = 24 + (1 - (v + 70) / 73) * 350, truncated, for 0 .. -60 dB; -70 dB is the border;
    // -80 and -90 lie below the range and are not drawn.
    const std::vector<int> rows { 38, 52, 67, 86, 134, 182, 230, 278, 326 };
    EXPECT_EQ (inkedRows (60, 26, 372), rows);
    EXPECT_GT (inkAt (60, 374), 0.0f);

    // From -90 to 0 dB every level but 0 (the border) lies inside, -80 dB included.
    analyzer.setDbRange (-90.0f, 0.0f);
    const std::vector<int> widerRows { 35, 47, 62, 101, 140, 179, 218, 257, 296, 335 };
    EXPECT_EQ (inkedRows (60, 26, 372), widerRows);
}

TEST_F (PaintFixture, BandStripSeparatesTheBandsAndMarksTheSelectedOne)
{
    // Separators at each band's upper edge inside the axis; none at 20 kHz, the axis end.
    const std::vector<int> separators { 208, 368, 452, 598, 731, 816 };
    EXPECT_EQ (inkedColumns (4, 42, 876), separators);

    // The underline below the strip spans the plot.
    EXPECT_GT (inkAt (41, 19), 0.0f);
    EXPECT_GT (inkAt (877, 19), 0.0f);

    // "Mid" (600 Hz to 2 kHz) selected: accent marks at both its edges, no separator of its own.
    analyzer.onBandAudition = [] (bool, float, float) {};
    analyzer.mouseDown (mouseEventAt (analyzer, 530.0f, 10.0f, juce::ModifierKeys::leftButtonModifier));
    ASSERT_EQ (analyzer.getSelectedBand(), 3);
    EXPECT_EQ (inkedColumns (4, 42, 876), separators);
    EXPECT_TRUE (ImageProbes::coloursNear (analyzer.getBackgroundImage().getPixelAt (452, 4), ThemePalette::accent, 2));
    EXPECT_TRUE (ImageProbes::coloursNear (analyzer.getBackgroundImage().getPixelAt (598, 4), ThemePalette::accent, 2));
    EXPECT_FALSE (ImageProbes::coloursNear (analyzer.getBackgroundImage().getPixelAt (368, 4), ThemePalette::accent, 2));

    // From 100 Hz the "Sub" band is gone and "Low" starts at the plot's edge without a separator.
    analyzer.mouseUp (mouseEventAt (analyzer, 530.0f, 10.0f, {}));
    analyzer.setFreqRange (100.0f, 20000.0f);
    const auto shifted = inkedColumns (4, 40, 876);
    ASSERT_FALSE (shifted.empty());
    EXPECT_EQ (shifted.front(), 213);   // 300 Hz: 40 + log2 (3) / log2 (200) * 838

    // Without band hints there is no strip at all.
    analyzer.bandHints = false;
    analyzer.renderBackgroundImage();
    EXPECT_TRUE (inkedColumns (4, 0, 899).empty());
    EXPECT_EQ (inkAt (100, 19), 0.0f);
}

TEST_F (PaintFixture, DisplayColumnsReadTheBinsUnderTheirFrequencies)
{
    struct Case { double rate; int order; int width; int column; int bin; float fraction; float x; };

    const Case cases[] {
        { 48000.0, 13, 900, 0, 3, 0.41333f, 0.0f },        // 20 Hz / 5.859 Hz
        { 48000.0, 13, 900, 255, 3413, 0.33333f, 838.0f }, // 20 kHz
        { 44100.0, 11, 900, 0, 0, 0.92880f, 0.0f },        // 20 Hz / 21.53 Hz
        { 44100.0, 11, 900, 255, 928, 0.79819f, 838.0f },
        { 32000.0, 13, 900, 255, 4095, 1.0f, 838.0f },     // above 16 kHz: the last bin's value
        { 96000.0, 14, 1800, 0, 3, 0.41333f, 0.0f },
        { 96000.0, 14, 1800, 255, 3413, 0.33333f, 1738.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, order " << c.order << ", width " << c.width << ", column " << c.column);
        analyzer.setSize (c.width, 400);
        analyzer.setSampleRate (c.rate);
        analyzer.timerCallback();
        analyzer.setFftOrder (c.order);

        const auto& point = analyzer.getDisplayPoints()[(size_t) c.column];
        EXPECT_EQ (point.bin, c.bin);
        EXPECT_NEAR (point.fraction, c.fraction, 2e-3f);
        EXPECT_NEAR (point.x, c.x, 1e-3f);
    }

    // At 32 kHz every column from 16 kHz up reads the last pair fully: the same level.
    for (const auto& point : analyzer.getDisplayPoints())
        EXPECT_LE (point.bin, analyzer.getNumBins() - 2);
}

TEST_F (PaintFixture, DisplayColumnsShareTheBinsBetweenThemWithoutGapOrOverlap)
{
    for (const auto order : { 11, 14 })
    {
        SCOPED_TRACE (order);
        analyzer.setFftOrder (order);
        const auto& points = analyzer.getDisplayPoints();
        int next = -1;

        for (const auto& point : points)
        {
            if (point.lastBin < point.firstBin)
                continue;

            if (next >= 0)
            {
                EXPECT_EQ (point.firstBin, next);
            }

            EXPECT_LE (point.lastBin, analyzer.getNumBins() - 1);
            next = point.lastBin + 1;
        }

        // 20 kHz at 48 kHz: bin 20000 / (48000 / fftSize), the last column's last bin.
        EXPECT_EQ (points.back().lastBin, (int) std::floor (20000.0 / (48000.0 / (1 << order))));
    }
}

TEST_F (PaintFixture, ATonesPeakShowsAtItsLevelWhereverItLiesBetweenTheColumns)
{
    // Above a few hundred hertz a column spans several bins: a tone whose peak bin falls
    // between two columns' positions must still show at its level.
    for (const auto hz : { 1000.0, 1013.0, 4321.0, 9876.0, 15000.0 })
    {
        SCOPED_TRACE (hz);
        analyzer.setCurveDecay (0.0f);
        juce::AudioBuffer<float> block (2, 1024);

        for (int tick = 0; tick < 12; ++tick)
        {
            for (int i = 0; i < 1024; ++i)
            {
                const auto v = 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * hz * (tick * 1024 + i) / 48000.0);
                block.setSample (0, i, v);
                block.setSample (1, i, v);
            }

            analyzer.pushSamples (block);
            analyzer.timerCallback();
        }

        const auto& db = analyzer.getPrimaryDb();
        const auto peakDb = *std::max_element (db.begin(), db.end());
        const auto bounds = analyzer.getPrimaryPath().getBounds();
        const auto shownDb = (1.0f - curveTop (analyzer.getPrimaryPath()) / 350.0f) * 73.0f - 70.0f;

        EXPECT_NEAR (peakDb, -6.0f, 1.5f);          // Hann scalloping stays within 1.42 dB
        EXPECT_NEAR (shownDb, peakDb, 0.3f);         // the curve's overshoot between columns is small

        // The closed shape runs from the plot's left edge to its right edge along the bottom.
        EXPECT_NEAR (bounds.getX(), 0.0f, 1e-3f);
        EXPECT_NEAR (bounds.getRight(), 838.0f, 1e-3f);

        const auto xTone = (float) (std::log2 (hz / 20.0) / std::log2 (1000.0) * 838.0);
        // Its highest point lies within one column (838 / 255 px) of the tone.
        EXPECT_NEAR (curveTop (analyzer.getPrimaryPath(), true), xTone, 838.0f / 255.0f);
    }
}

TEST_F (PaintFixture, GlowShadesALeftBandOfTheShareOfTheGlow)
{
    // A full-scale 12 Hz tone lights the glow to 0.6 on its first whole frame: a band
    // 0.18 * 838 * 0.6 = 90.5 px wide. The curves are hidden so only the glow differs.
    SpectrumAnalyzer dark;
    dark.setVisible (true);
    dark.setSize (900, 400);

    for (auto* a : { &analyzer, &dark })
    {
        a->setShowPrimary (false);
        a->setShowSecondary (false);
    }

    const auto hopSize = analyzer.getHopSize();
    juce::AudioBuffer<float> tone (2, 10240 + hopSize);

    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            tone.setSample (ch, i, (float) std::sin (juce::MathConstants<double>::twoPi * 12.0 * i / 48000.0));

    // Frozen, the history fills with the tone; the first frame after unfreezing is all tone.
    analyzer.setFrozen (true);
    analyzer.pushSamples (juce::AudioBuffer<float> (tone.getArrayOfWritePointers(), 2, 0, 10240));
    analyzer.timerCallback();
    analyzer.setFrozen (false);
    analyzer.pushSamples (juce::AudioBuffer<float> (tone.getArrayOfWritePointers(), 2, 10240, hopSize));
    analyzer.timerCallback();
    ASSERT_NEAR (analyzer.getGlowLevel(), 0.6f, 1e-4f);

    const auto lit = ImageProbes::render (analyzer);
    const auto plain = ImageProbes::render (dark);
    const int row = 200;

    for (int x = 41; x <= 124; ++x)
        EXPECT_GT (ImageProbes::channelDistance (lit.getPixelAt (x, row), plain.getPixelAt (x, row)), 0) << x;

    for (int x = 132; x < 300; ++x)
        EXPECT_EQ (ImageProbes::channelDistance (lit.getPixelAt (x, row), plain.getPixelAt (x, row)), 0) << x;
}

TEST_F (PaintFixture, DrawnAtScaleTwoTheGridIsRenderedAtTwiceTheSize)
{
    const auto image = ImageProbes::render (analyzer, 2.0f);

    EXPECT_EQ (analyzer.getBackgroundImage().getWidth(), 1800);
    EXPECT_EQ (analyzer.getBackgroundImage().getHeight(), 800);
    EXPECT_EQ (image.getWidth(), 1800);

    // The 1 kHz line is one sharp device pixel column pair, not a smear.
    EXPECT_GT (image.getPixelAt (2 * 514, 400).getBrightness() + image.getPixelAt (2 * 514 + 1, 400).getBrightness(), 0.0f);
}

TEST_F (PaintFixture, FarOffRangesAndAHugeDrawingScaleDrawWithoutTrouble)
{
    // Levels a billion dB off put the 0 dB label box and the grid far outside int range before
    // they are held to whole pixels; a zoomed transform keeps the grid's cached scale.
    analyzer.setFreqRange (1.0f, 3.0e38f);
    analyzer.onFrequencyAudition = [] (bool, float, float) {};

    for (const auto low : { 1.0e10f, -1.0e10f })
    {
        analyzer.setDbRange (low, low + 4096.0f);
        analyzer.mouseDown (mouseEventAt (analyzer, 400.0f, 200.0f, juce::ModifierKeys::rightButtonModifier));
        analyzer.mouseDown (mouseEventAt (analyzer, 400.0f, 10.0f, juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ (ImageProbes::render (analyzer).getWidth(), 900);
    }

    juce::Image small (juce::Image::RGB, 50, 50, true);
    {
        juce::Graphics g (small);
        g.addTransform (juce::AffineTransform::scale (100.0f));
        analyzer.paintEntireComponent (g, false);
    }

    EXPECT_EQ (analyzer.getBackgroundImage().getWidth(), 900);
    analyzer.mouseUp (mouseEventAt (analyzer, 400.0f, 200.0f, {}));
}

TEST_F (PaintFixture, ReferenceModeSwapsTheColourPairsOfTheMainAndGhostCurves)
{
    // Main curves in the mid colour and the ghost in the reference colour, and the other way
    // round in reference mode. Main strokes are opaque; the ghost's are translucent.
    analyzer.setMidColour (juce::Colour (0xFFFF0000));
    analyzer.setRefMidColour (juce::Colour (0xFF0000FF));
    analyzer.setShowSecondary (false);
    analyzer.setShowGhost (true);

    juce::Random random (4), sideRandom (5);

    for (int tick = 0; tick < 30; ++tick)
    {
        juce::AudioBuffer<float> main (2, 1024), side (2, 1024);

        for (int i = 0; i < 1024; ++i)
        {
            const auto m = 0.5f * (random.nextFloat() - 0.5f);
            const auto g = 0.02f * (sideRandom.nextFloat() - 0.5f);
            main.setSample (0, i, m);
            main.setSample (1, i, m);
            side.setSample (0, i, g);
            side.setSample (1, i, g);
        }

        analyzer.pushSamples (main);
        analyzer.pushGhostSamples (side);
        analyzer.timerCallback();
    }

    struct Counts { int strongRed = 0, strongBlue = 0, faintRed = 0, faintBlue = 0; };

    const auto count = [] (const juce::Image& image)
    {
        Counts c;

        for (int y = 24; y < 374; ++y)
        {
            for (int x = 60; x < 870; ++x)
            {
                const auto p = image.getPixelAt (x, y);
                const int r = p.getRed(), g = p.getGreen(), b = p.getBlue();

                if (r > 200 && g < 80 && b < 80)        ++c.strongRed;
                else if (b > 200 && r < 80 && g < 80)   ++c.strongBlue;
                else if (r > g + 40 && r > b + 40)      ++c.faintRed;
                else if (b > g + 40 && b > r + 40)      ++c.faintBlue;
            }
        }

        return c;
    };

    const auto normal = count (ImageProbes::render (analyzer));
    analyzer.setReferenceMode (true);
    const auto reference = count (ImageProbes::render (analyzer));

    EXPECT_GT (normal.strongRed, 300);
    EXPECT_LT (normal.strongBlue, 20);
    EXPECT_GT (normal.faintBlue, 300);

    EXPECT_GT (reference.strongBlue, 300);
    EXPECT_LT (reference.strongRed, 20);
    EXPECT_GT (reference.faintRed, 300);
}

//==============================================================================
TEST (SpectrumAnalyzerSnapshots, EveryThemeAtBothScales)
{
    for (const auto theme : UiTestSupport::allThemes)
    {
        const juce::String themeName = UiTestSupport::themeName (theme);
        SCOPED_TRACE (themeName);
        const ScopedTheme scopedTheme (theme);

        SpectrumAnalyzer analyzer;
        analyzer.setVisible (true);
        analyzer.setSize (900, 400);
        analyzer.setSampleRate (48000.0);
        analyzer.setSmoothingMode (1);
        analyzer.setPeakHold (true);
        analyzer.setShowGhost (true);
        feed (analyzer, 90);

        // The readout under the pointer over the 220 Hz tone.
        const auto plot = analyzer.getPlotBounds();
        const auto x220 = plot.getX() + std::log2 (11.0f) / std::log2 (1000.0f) * plot.getWidth();
        analyzer.mouseMove (mouseEventAt (analyzer, x220, plot.getY() + 120.0f, {}));
        feed (analyzer, 3);

        for (const auto scale : { 1.0f, 2.0f })
        {
            const auto image = ImageProbes::render (analyzer, scale);
            ImageProbes::writePng (image, "spectrum-live-" + themeName + "-x" + juce::String ((int) scale));
            EXPECT_EQ (image.getWidth(), juce::roundToInt (900 * scale));
        }

        // The two audition gestures: a band held on the strip and a frequency under the right button.
        analyzer.mouseExit (mouseEventAt (analyzer, 0.0f, 0.0f, {}));
        analyzer.mouseDown (mouseEventAt (analyzer, plot.getX() + 0.6f * plot.getWidth(), 10.0f, juce::ModifierKeys::leftButtonModifier));
        analyzer.mouseDown (mouseEventAt (analyzer, x220, plot.getY() + 0.4f * plot.getHeight(),
                                          juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier));

        for (const auto scale : { 1.0f, 2.0f })
            ImageProbes::writePng (ImageProbes::render (analyzer, scale),
                                   "spectrum-audition-" + themeName + "-x" + juce::String ((int) scale));

        analyzer.mouseUp (mouseEventAt (analyzer, x220, 200.0f, {}));
    }
}
