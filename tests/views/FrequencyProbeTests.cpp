/*
 * Tests the spectrum view's frequency probe. It maps a pointer in the plot to a frequency and a
 * level, finds the nearest FFT bin, keeps a ring of recent readings per curve, places the readout
 * box, and draws range bars and a readout. The pure mappings are checked against worked numbers
 * for one fixed plot. The drawings are checked by sampling single pixels. The snapshot test
 * switches the process-wide theme, which the fixture sets back after each test.
 */
#include "ImageProbes.h"

#include "views/FrequencyProbe.h"
#include "views/ThemePalette.h"
#include "views/UIFonts.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace ImageProbes;

namespace
{
    // Right edge at x 878 and bottom at y 374. The position and box placement cases below are
    // worked against these edges.
    const juce::Rectangle<float> plot { 40.0f, 24.0f, 838.0f, 350.0f };   // the plot of a 900 x 400 view
    // Used to check that a NaN frequency still gives bin 0.
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

    // Of these four colours, the tests below check the members mid, side and refMid.
    const FrequencyProbe::CurveColours curveColours { juce::Colour (0xFF30C0FF), juce::Colour (0xFFFF60A0),
                                                      juce::Colour (0xFF40E080), juce::Colour (0xFFFFB030) };

    class FrequencyProbeTest : public ::testing::Test
    {
    protected:
        // The theme is global, so tests that change it would otherwise leave their palette to
        // later tests.
        void TearDown() override   { ThemePalette::setTheme (ThemePalette::balancedTheme); }
    };
}

TEST (FrequencyProbe, PositionGivesFrequencyAndLevelUnderThePointer)
{
    struct Case { float x, y; float hz, db; };
    // The left edge gives 20 Hz and the right edge 20 kHz on a log scale: x 459, half-way across
    // 838 px, gives sqrt (20 * 20000). The level is linear from 3 dB at the top to -70 dB at the
    // bottom: y 199, half-way down 350 px, gives -33.5. Positions past the edges are clamped.
    const Case cases[] {
        { 40.0f,   24.0f,  20.0f,     3.0f },
        { 878.0f,  374.0f, 20000.0f, -70.0f },
        { 459.0f,  199.0f, 632.456f, -33.5f },   // the middle: sqrt (20 * 20000), half-way in dB
        { 2000.0f, 24.0f,  20000.0f,  3.0f },    // right of the plot: clamped to the axis
        { -500.0f, 24.0f,  20.0f,     3.0f },
    };

    for (const auto& c : cases)
    {
        FrequencyProbe probe;
        probe.setPosition (c.x, c.y, {}, plot);
        EXPECT_TRUE (probe.isActive());
        EXPECT_NEAR (probe.getFrequency(), c.hz, c.hz * 1.0e-4f) << c.x;
        EXPECT_NEAR (probe.getLevelDb(), c.db, 1.0e-3f) << c.y;
        // The pointer x is kept as given, even where the frequency it yields was clamped.
        EXPECT_EQ (probe.getPointerX(), c.x);
    }

    // A plot without area gives the axis minimum and min dB, never a NaN.
    FrequencyProbe probe;
    probe.setPosition (100.0f, 100.0f, {}, { 40.0f, 24.0f, 0.0f, 0.0f });
    EXPECT_EQ (probe.getFrequency(), 20.0f);
    EXPECT_EQ (probe.getLevelDb(), -70.0f);

    probe.hide();
    EXPECT_FALSE (probe.isActive());
}

TEST (FrequencyProbe, BinNearestToTheFrequencyIsClampedBeforeConversion)
{
    struct Case { float hz; double rate; int fftSize, numBins; int bin; };
    // The bin is hz * fftSize / rate, rounded and clamped to 0 .. numBins - 1. For example 6000 *
    // 8192 / 48000 = 1024, and 30000 gives 5120, clamped to 4096. 1e30 lies far beyond an int's
    // range, hence clamping before the integer conversion. NaN, a negative frequency, a zero rate
    // and zero bins all give 0.
    const Case cases[] {
        { 6000.0f,   48000.0, 8192, 4097, 1024 },
        { 1000.0f,   48000.0, 8192, 4097, 171 },     // 170.67
        { 2.5f,      8.0,     8,    5,    3 },       // a half rounds away from zero
        { 1.5f,      8.0,     8,    5,    2 },
        { 30000.0f,  48000.0, 8192, 4097, 4096 },    // beyond the spectrum: the last bin
        { 1.0e30f,   48000.0, 8192, 4097, 4096 },
        { -20.0f,    48000.0, 8192, 4097, 0 },
        { notANumber, 48000.0, 8192, 4097, 0 },
        { 1000.0f,   0.0,     8192, 4097, 0 },       // no rate yet
        { 1000.0f,   48000.0, 8192, 0,    0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FrequencyProbe::binForFrequency (c.hz, c.rate, c.fftSize, c.numBins), c.bin) << c.hz << " Hz at " << c.rate;
}

TEST (FrequencyProbe, RingsKeepTheLastTwentyReadings)
{
    FrequencyProbe probe;
    EXPECT_EQ (probe.getNumReadings(), 0);

    std::vector<float> primary (8), secondary (8), ghostPrimary (8), ghostSecondary (2, -66.0f);

    // 25 readings go into a 20-slot ring. Readings 0 to 4 are overwritten, so the kept values run
    // from 5 to 24 and the write position wraps to 25 % 20 = 5.
    for (int reading = 0; reading < 25; ++reading)
    {
        primary[3] = (float) reading;
        secondary[3] = (float) -reading;
        ghostPrimary[3] = 100.0f + (float) reading;
        probe.pushReading (3, primary, secondary, ghostPrimary, ghostSecondary);

        if (reading == 0)
        {
            EXPECT_EQ (probe.getNumReadings(), 1);
            EXPECT_EQ (probe.getReadingRange (0), juce::Range<float> (0.0f, 0.0f));
        }

        // The ring counts as full from the 20th reading, index 19.
        EXPECT_EQ (probe.isRingFull(), reading >= 19) << reading;
    }

    EXPECT_EQ (probe.getNumReadings(), 20);
    EXPECT_EQ (probe.getRingPos(), 5);
    // getReadingRange indexes the four arrays in pushReading's order (primary, secondary, ghost
    // primary, ghost secondary) and gives the lowest and highest kept reading of each.
    EXPECT_EQ (probe.getReadingRange (0), juce::Range<float> (5.0f, 24.0f));
    EXPECT_EQ (probe.getReadingRange (1), juce::Range<float> (-24.0f, -5.0f));
    EXPECT_EQ (probe.getReadingRange (2), juce::Range<float> (105.0f, 124.0f));
    EXPECT_EQ (probe.getReadingRange (3), juce::Range<float> (-66.0f, -66.0f)) << "bin 3 of a shorter array: its last";

    probe.clearReadings();
    EXPECT_EQ (probe.getNumReadings(), 0);
    // After clearing, a curve's range is an empty default Range.
    EXPECT_EQ (probe.getReadingRange (0), juce::Range<float>());
}

TEST (FrequencyProbe, ReadoutBoxBesidePointerInsideThePlot)
{
    struct Case { const char* name; float px, py, w, h; juce::Rectangle<float> box; };
    // The box goes 12 px right of the pointer with its bottom 8 px above it: (300, 200) gives x
    // 312 and y 200 - 8 - 68 = 124. Past the right edge it flips to 12 px left: 800 + 12 + 146 =
    // 958 > 878, so x = 800 - 146 - 12 = 642. At 720 the box ends exactly at 878 and stays.
    // Vertically, 50 - 76 = -26 goes down to 24, and 400 - 76 = 324 would end past 374, so it
    // moves up to 306. A flip past the left edge clamps to 40, and a box wider than the plot keeps
    // its width.
    const Case cases[] {
        { "right and above",           300.0f, 200.0f, 146.0f, 68.0f, { 312.0f, 124.0f, 146.0f, 68.0f } },
        { "flips left at right edge",  800.0f, 200.0f, 146.0f, 68.0f, { 642.0f, 124.0f, 146.0f, 68.0f } },
        { "fits exactly at the right", 720.0f, 200.0f, 146.0f, 68.0f, { 732.0f, 124.0f, 146.0f, 68.0f } },
        { "pushed down at the top",    300.0f,  50.0f, 146.0f, 68.0f, { 312.0f,  24.0f, 146.0f, 68.0f } },
        { "pulled up below the plot",  300.0f, 400.0f, 146.0f, 68.0f, { 312.0f, 306.0f, 146.0f, 68.0f } },
        { "flipped past the left",     100.0f, 200.0f, 800.0f, 68.0f, {  40.0f, 124.0f, 800.0f, 68.0f } },
        { "wider than the plot",       300.0f, 200.0f, 900.0f, 68.0f, {  40.0f, 124.0f, 900.0f, 68.0f } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (FrequencyProbe::placeBox (c.px, c.py, c.w, c.h, plot), c.box) << c.name;
}

TEST_F (FrequencyProbeTest, RangeBarsSpanTheReadingsInTheirColours)
{
    FrequencyProbe probe;
    std::vector<float> primary (4), secondary (4), ghostPrimary (4), ghostSecondary (4);

    // Primary readings from -30 to -10 dB, secondary at -50, ghost primary at -60.
    for (float level : { -30.0f, -10.0f, -20.0f })
    {
        std::fill (primary.begin(), primary.end(), level);
        std::fill (secondary.begin(), secondary.end(), -50.0f);
        std::fill (ghostPrimary.begin(), ghostPrimary.end(), -60.0f);
        std::fill (ghostSecondary.begin(), ghostSecondary.end(), -65.0f);
        probe.pushReading (1, primary, secondary, ghostPrimary, ghostSecondary);
    }

    // An active probe has its pointer in the middle of the plot; an inactive one is hidden before
    // drawing.
    const auto draw = [&] (bool active, bool showGhost, bool referenceMode)
    {
        juce::Image image (juce::Image::ARGB, 900, 400, true);
        juce::Graphics g (image);

        if (active)
            probe.setPosition (400.0f, 200.0f, {}, plot);
        else
            probe.hide();

        probe.drawRangeBars (g, plot, {}, true, true, showGhost, referenceMode, curveColours);
        return image;
    };

    // Maps the plot's 73 dB span (-70 to 3) onto its 350 px height. For example -20 dB gives 24 +
    // (23 / 73) * 350 ≈ 134.3, which is row 134.
    const auto yOf = [] (float db) { return 24.0f + (1.0f - (db + 70.0f) / 73.0f) * 350.0f; };

    // Here the bars lie in columns 42 (primary), 49 (secondary), 58 (ghost primary) and 65 (ghost
    // secondary), with column 46 empty between the first two.
    const auto image = draw (true, false, false);
    // Column 42 lies in the primary bar: strong between the two extremes, only the faint track elsewhere.
    EXPECT_GT (image.getPixelAt (42, (int) yOf (-20.0f)).getAlpha(), 0x8C);
    // -40 dB and 0 dB lie outside the primary readings' -30 to -10 dB span, so only the faint
    // track shows there.
    EXPECT_NEAR ((int) image.getPixelAt (42, (int) yOf (-40.0f)).getAlpha(), 0x1F, 2);
    EXPECT_NEAR ((int) image.getPixelAt (42, (int) yOf (0.0f)).getAlpha(), 0x1F, 2);
    EXPECT_TRUE (coloursNear (image.getPixelAt (42, (int) yOf (-20.0f)).withAlpha ((juce::uint8) 255), curveColours.mid, 6));
    EXPECT_TRUE (coloursNear (image.getPixelAt (49, (int) yOf (-50.0f)).withAlpha ((juce::uint8) 255), curveColours.side, 6));
    EXPECT_EQ (image.getPixelAt (58, (int) yOf (-60.0f)).getAlpha(), 0) << "no ghost bars while the ghost is hidden";
    EXPECT_EQ (image.getPixelAt (46, 200).getAlpha(), 0) << "the pixel column between the bars";

    // In reference mode the primary bar takes refMid, while the ghost primary and ghost secondary
    // bars take mid and side.
    const auto withGhost = draw (true, true, true);
    EXPECT_TRUE (coloursNear (withGhost.getPixelAt (42, (int) yOf (-20.0f)).withAlpha ((juce::uint8) 255), curveColours.refMid, 6));
    EXPECT_TRUE (coloursNear (withGhost.getPixelAt (58, (int) yOf (-60.0f)).withAlpha ((juce::uint8) 255), curveColours.mid, 6));
    EXPECT_TRUE (coloursNear (withGhost.getPixelAt (65, (int) yOf (-65.0f)).withAlpha ((juce::uint8) 255), curveColours.side, 6));

    // A hidden probe draws no bars, even with readings and the ghost shown.
    const auto inactive = draw (false, true, false);
    EXPECT_EQ (inactive.getPixelAt (42, (int) yOf (-20.0f)).getAlpha(), 0);

    // An active probe with no readings draws nothing.
    FrequencyProbe noReadings;
    noReadings.setPosition (400.0f, 200.0f, {}, plot);
    juce::Image empty (juce::Image::ARGB, 900, 400, true);
    {
        juce::Graphics g (empty);
        noReadings.drawRangeBars (g, plot, {}, true, true, true, false, curveColours);
    }
    EXPECT_EQ (empty.getPixelAt (42, 200).getAlpha(), 0);
}

TEST_F (FrequencyProbeTest, ReadoutSnapshotsInEveryThemeAndScale)
{
    // Main spectra: a slope from -20 dB at the lowest bin to -60 dB at the highest.
    std::vector<float> primary (4097), secondary (4097);
    // Bin 0 is at -20 dB and bin 4096 at -60 dB; the secondary curve is 15 dB lower throughout.
    for (size_t k = 0; k < primary.size(); ++k)
    {
        primary[k] = -20.0f - 40.0f * (float) k / 4096.0f;
        secondary[k] = primary[k] - 15.0f;
    }

    struct Pointer { const char* name; float x, y; };
    // The plot's middle, a point near the right edge where the box flips left, and a point near
    // the top where the box is pushed down.
    const Pointer pointers[] { { "middle", 459.0f, 199.0f }, { "right-edge", 860.0f, 120.0f }, { "top", 200.0f, 40.0f } };

    for (int theme : { ThemePalette::darkTheme, ThemePalette::lightTheme, ThemePalette::balancedTheme })
    {
        ThemePalette::setTheme (theme);

        for (float scale : { 1.0f, 2.0f })
        {
            for (const auto& pointer : pointers)
            {
                FrequencyProbe probe;
                probe.setPosition (pointer.x, pointer.y, {}, plot);

                // Twenty readings at bins 100 to 119 fill the ring; the ghost arrays are the main
                // ones swapped.
                for (int i = 0; i < 20; ++i)
                    probe.pushReading (100 + i, primary, secondary, secondary, primary);

                juce::Image image (juce::Image::ARGB, (int) (900 * scale), (int) (400 * scale), true);
                {
                    juce::Graphics g (image);
                    g.fillAll (ThemePalette::background);
                    // Everything after this transform is drawn in plot coordinates, so the readout
                    // box lands at its placeBox position times the scale.
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.setColour (ThemePalette::plotBorder);
                    g.drawRect (plot.expanded (0.5f), 1.0f);
                    probe.drawRangeBars (g, plot, {}, true, true, true, false, curveColours);
                    probe.drawReadout (g, plot, {}, 8192, 4097, 48000.0, primary, secondary, true, true, false, curveColours);
                }

                // The box is placed by placeBox at the font's size, and filled with the background
                // colour: a pixel inside it differs from a plain background pixel only by the fill's
                // alpha. The note text is drawn in the primary accent.
                const auto lineHeight = std::ceil (UIFonts::getMonoFont (14.0f).getHeight()) + 4.0f;
                const auto box = FrequencyProbe::placeBox (pointer.x, pointer.y, 146.0f, 3.0f * lineHeight + 14.0f, plot);
                EXPECT_TRUE (plot.contains (box)) << pointer.name;

                // The third text line: below a 7 px top margin and two lines, with 10 px trimmed
                // at each side, converted to image pixels.
                const auto noteRow = (box.withTrimmedTop (7.0f + 2.0f * lineHeight).withHeight (lineHeight).reduced (10.0f, 0.0f) * scale).toNearestInt();
                EXPECT_TRUE (coloursNear (strongestInk (image, noteRow, (int) (box.getRight() * scale) - 3), ThemePalette::primaryAccent, 40))
                    << pointer.name << " theme " << theme;

                // One file per pointer, theme and scale, so the snapshots do not overwrite each
                // other.
                writePng (image, "frequency-probe-" + juce::String (pointer.name) + "-theme" + juce::String (theme)
                                     + "-x" + juce::String ((int) scale));
            }
        }
    }
}
