/*
 * Tests a stereo metering panel that stacks a goniometer, a correlation meter and per-band width
 * bars, checking its layout, its band bin ranges, its smoothed measurements, its goniometer image
 * and its hints. Audio reaches the panel through its IAudioDataSink side: pushSamples queues a
 * block and a later timerCallback analyses what arrived, so each helper here pushes once and then
 * ticks once. NoiseFeeder draws left samples from a fixed-seed juce::Random, so runs repeat
 * exactly, and derives the right channel through a RightOf function. The fixture selects the dark
 * theme before each test and the balanced one after, because the image checks compare pixels with
 * ThemePalette colours.
 */
#include "ImageProbes.h"
#include "SyntheticMouseEvent.h"

#include "views/StereoMeteringPanel.h"
#include "views/ThemePalette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace
{
    using Panel = StereoMeteringPanel;

    /** Right channel as a function of the left one. */
    using RightOf = std::function<float (float left)>;

    /** Feeds blocks of noise through the panel's sink interface, one tick per block. */
    struct NoiseFeeder
    {
        // Holds a reference, so the panel must outlive the feeder.
        explicit NoiseFeeder (Panel& panelToFeed) : panel (panelToFeed) {}

        // Builds one stereo block with left uniform in [-0.5, 0.5) and right derived from it, then
        // pushes and ticks, so each call is exactly one analysed pass.
        void pass (const RightOf& rightOf, int numSamples = Panel::frameSize)
        {
            juce::AudioBuffer<float> block (2, numSamples);

            for (int i = 0; i < numSamples; ++i)
            {
                const auto left = random.nextFloat() - 0.5f;
                block.setSample (0, i, left);
                block.setSample (1, i, rightOf (left));
            }

            sink().pushSamples (block);
            panel.timerCallback();
        }

        // Reaches the panel through its IAudioDataSink base, the interface an audio source feeds.
        IAudioDataSink& sink()   { return panel; }

        Panel& panel;
        // The fixed seed gives every case and every run the same noise, which keeps the tight
        // tolerances below repeatable.
        juce::Random random { 1234 };
    };

    // Holds both channels at constant values for one block and ticks once, so the goniometer tests
    // can put a dot at a coordinate worked out by hand.
    void feedConstant (Panel& panel, float left, float right, int numSamples = Panel::frameSize)
    {
        juce::AudioBuffer<float> block (2, numSamples);
        juce::FloatVectorOperations::fill (block.getWritePointer (0), left, numSamples);
        juce::FloatVectorOperations::fill (block.getWritePointer (1), right, numSamples);
        static_cast<IAudioDataSink&> (panel).pushSamples (block);
        panel.timerCallback();
    }

    // Identical, inverted and silent right channels give fully correlated, anti-correlated and
    // one-sided stereo images.
    const RightOf same = [] (float l) { return l; };
    const RightOf inverted = [] (float l) { return -l; };
    const RightOf silent = [] (float) { return 0.0f; };

    class StereoMeteringPanelTest : public ::testing::Test
    {
    protected:
        void SetUp() override      { ThemePalette::setTheme (ThemePalette::darkTheme); }
        void TearDown() override   { ThemePalette::setTheme (ThemePalette::balancedTheme); }
    };
}

//==============================================================================
TEST_F (StereoMeteringPanelTest, LayoutStacksGoniometerCorrelationAndWidth)
{
    struct Case
    {
        int w, h;
        juce::Rectangle<int> goniometer, correlation, width, square, correlationBar;
        juce::Rectangle<float> firstWidthBar, lastWidthBar;
    };

    // Traced for 180 x 484: the goniometer is 180 tall, no taller than the panel is wide; the
    // correlation strip is 62 tall from y 180; the width area takes the remaining 242. The
    // square's side is the goniometer height minus 20, sitting 20 below its top and centred, so
    // 160 at x 10. Ten width bars span x 5..175 with 2 px gaps, each (170 - 9 * 2) / 10 = 15.2
    // wide, the last at 5 + 9 * 17.2 = 159.8, all 40 px shorter than the width area.
    const Case cases[] {
        { 180, 484, { 0, 0, 180, 180 }, { 0, 180, 180, 62 }, { 0, 242, 180, 242 }, { 10, 20, 160, 160 },
          { 4, 202, 172, 18 }, { 5.0f, 262.0f, 15.2f, 202.0f }, { 159.8f, 262.0f, 15.2f, 202.0f } },
        // Too short for the meters below: the goniometer keeps its minimum of 60 px.
        { 180, 200, { 0, 0, 180, 60 }, { 0, 60, 180, 62 }, { 0, 122, 180, 78 }, { 70, 20, 40, 40 },
          { 4, 82, 172, 18 }, { 5.0f, 142.0f, 15.2f, 38.0f }, { 159.8f, 142.0f, 15.2f, 38.0f } },
        // Tall and narrow: the goniometer is no taller than the panel is wide.
        { 100, 600, { 0, 0, 100, 100 }, { 0, 100, 100, 62 }, { 0, 162, 100, 438 }, { 10, 20, 80, 80 },
          { 4, 122, 92, 18 }, { 5.0f, 182.0f, 7.2f, 398.0f }, { 87.8f, 182.0f, 7.2f, 398.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.w << " x " << c.h);
        Panel panel;
        panel.setSize (c.w, c.h);

        EXPECT_EQ (panel.getGoniometerArea(), c.goniometer);
        EXPECT_EQ (panel.getCorrelationArea(), c.correlation);
        EXPECT_EQ (panel.getWidthArea(), c.width);
        EXPECT_EQ (panel.getGoniometerSquare(), c.square);
        EXPECT_EQ (panel.getCorrelationBarBounds(), c.correlationBar);
        // The image covers just the square with a zero origin, so pixel coordinates in the later
        // image tests are relative to the square.
        EXPECT_EQ (panel.getGoniometerImage().getBounds(), c.square.withZeroOrigin());

        // Only the first and the last bar are checked; the 1e-4 tolerance absorbs float rounding
        // of the 17.2 px stride.
        for (const auto& [band, expected] : { std::pair { 0, c.firstWidthBar }, std::pair { 9, c.lastWidthBar } })
        {
            const auto bar = panel.getWidthBarBounds (band);
            EXPECT_NEAR (bar.getX(), expected.getX(), 1.0e-4f) << "band " << band;
            EXPECT_NEAR (bar.getY(), expected.getY(), 1.0e-4f) << "band " << band;
            EXPECT_NEAR (bar.getWidth(), expected.getWidth(), 1.0e-4f) << "band " << band;
            EXPECT_NEAR (bar.getHeight(), expected.getHeight(), 1.0e-4f) << "band " << band;
        }
    }
}

//==============================================================================
TEST_F (StereoMeteringPanelTest, BandBinRangesSpanOneOctaveWithinTheHalfFrame)
{
    struct Case { double rate; int band; int lo, hi; };

    // As the case comments show, a bin is rate / 1024 wide (46.875 Hz at 48 kHz, 93.75 Hz at 96
    // kHz) and the top bin is 512. Ranges start at bin 1, and a band narrower than a bin can come
    // out with lo above hi, which is how the first 96 kHz case expects an empty range.
    const Case cases[] {
        { 48000.0, 0, 1, 1 },       // 22.3..44.5 Hz over bins of 46.875 Hz: bin 1 only
        { 48000.0, 5, 15, 30 },     // 707..1414 Hz
        { 48000.0, 9, 241, 483 },
        { 44100.0, 0, 1, 1 },
        { 44100.0, 9, 263, 512 },   // 22.6 kHz lies above the half frame: cut at bin 512
        { 96000.0, 0, 1, 0 },       // narrower than a bin of 93.75 Hz: empty
        { 96000.0, 1, 1, 1 },
        { 96000.0, 9, 121, 241 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.rate << " Hz, band " << c.band);
        const auto range = Panel::getBandBinRange (c.band, c.rate);
        EXPECT_EQ (range.lo, c.lo);
        EXPECT_EQ (range.hi, c.hi);
        // isEmpty must agree with lo > hi.
        EXPECT_EQ (range.isEmpty(), c.lo > c.hi);
    }

    // Rates no host sends still give bins inside the half frame, or none.
    for (const auto rate : { 0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), 1.0e-30, 1.0e30 })
    {
        // Band 9 is the highest band, the one a bad rate would most likely push past bin 512; NaN,
        // zero, negative and extreme rates must still give an empty range or one inside 1..512.
        const auto range = Panel::getBandBinRange (9, rate);
        EXPECT_TRUE (range.isEmpty() || (range.lo >= 1 && range.hi <= 512)) << rate;
    }
}

//==============================================================================
TEST_F (StereoMeteringPanelTest, CorrelationAndWidthFollowTheStereoImage)
{
    struct Case
    {
        const char* name;
        RightOf rightOf;
        float correlation;
        float width;   // in every band
    };

    // Noise has energy in every band; after 60 passes the smoothing has converged.
    const Case cases[] {
        { "left = right",  same,     1.0f,  0.0f },
        { "left = -right", inverted, -1.0f, 1.0f },
        { "right silent",  silent,   0.0f,  0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Panel panel;   // never shown: it analyses anyway
        // At 48 kHz every band has at least one bin, unlike band 0 at 96 kHz, so every band can
        // converge to the expected width.
        static_cast<IAudioDataSink&> (panel).setSampleRate (48000.0);
        NoiseFeeder feeder (panel);

        // For the correlation, whose smoothing keeps 0.85 of the old value per pass, 60 passes
        // leave 0.85^60, about 6e-5 of the initial error, well under the 1e-3 tolerance.
        for (int pass = 0; pass < 60; ++pass)
            feeder.pass (c.rightOf);

        EXPECT_NEAR (panel.getCorrelation(), c.correlation, 1.0e-3f);

        for (int band = 0; band < Panel::numBands; ++band)
            EXPECT_NEAR (panel.getBandWidth (band), c.width, 1.0e-3f) << "band " << band;
    }
}

TEST_F (StereoMeteringPanelTest, SmoothedCorrelationCoversAFixedShareOfAStepPerPass)
{
    Panel panel;
    NoiseFeeder feeder (panel);

    // 1 - 0.85^k after k passes of a step from 0 to 1.
    const float expected[] { 0.15f, 0.2775f, 0.385875f, 0.47799375f, 0.5562947f };

    for (const auto value : expected)
    {
        // Identical channels measure 1 on each pass and the value starts at 0, so after two passes
        // it is 0.15 + 0.85 * 0.15 = 0.2775, matching 1 - 0.85^2.
        feeder.pass (same);
        EXPECT_NEAR (panel.getCorrelation(), value, 1.0e-5f);
    }

    // A tick without new samples measures nothing.
    panel.timerCallback();
    // The idle tick must leave the fifth-pass value untouched, so smoothing only advances on ticks
    // that received samples.
    EXPECT_NEAR (panel.getCorrelation(), expected[4], 1.0e-5f);
}

TEST_F (StereoMeteringPanelTest, ABandWithoutBinsDecaysToMonoAtHighRates)
{
    Panel panel;
    // At 96 kHz band 0 has no bins, so inverted noise cannot move it and it must read exactly 0,
    // while band 1 reaches the anti-phase width of 1.
    static_cast<IAudioDataSink&> (panel).setSampleRate (96000.0);
    NoiseFeeder feeder (panel);

    for (int pass = 0; pass < 40; ++pass)
        feeder.pass (inverted);

    EXPECT_EQ (panel.getBandWidth (0), 0.0f);
    EXPECT_NEAR (panel.getBandWidth (1), 1.0f, 1.0e-3f);
}

TEST_F (StereoMeteringPanelTest, TransportIsIgnored)
{
    Panel panel;
    // With no samples pushed, the transport call and the tick must leave the correlation at its
    // starting 0.
    static_cast<IAudioDataSink&> (panel).setTransport (12.0, true);
    panel.timerCallback();
    EXPECT_EQ (panel.getCorrelation(), 0.0f);
}

//==============================================================================
TEST_F (StereoMeteringPanelTest, AFullScaleDotLandsUnderItsLabel)
{
    struct Case { const char* name; float left, right; int x, y; int mirroredX; };

    // Square of 160: centre 80, gain 0.88 * 80 = 70.4; x = 80 + (R - L) / 2 * 70.4, y = 80 - (L + R) / 2 * 70.4.
    const Case cases[] {
        { "left only",  1.0f, 0.0f, 45,  45, 115 },
        { "right only", 0.0f, 1.0f, 115, 45, 45 },
        { "mono",       1.0f, 1.0f, 80,  10, 80 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Panel panel;
        panel.setSize (180, 484);
        // Traced: left only gives x = 80 - 0.5 * 70.4 = 44.8 and y = 80 - 0.5 * 70.4 = 44.8, both
        // read as 45; mono gives x 80 and y = 80 - 70.4 = 9.6, read as 10. mirroredX is where the
        // other channel would put the dot, so checking it blank catches swapped axes.
        feedConstant (panel, c.left, c.right);

        const auto& image = panel.getGoniometerImage();
        EXPECT_EQ (image.getPixelAt (c.x, c.y), ThemePalette::primaryAccent);

        // The 3 x 3 splat reaches the neighbours, not beyond.
        EXPECT_NE (image.getPixelAt (c.x + 1, c.y + 1), ThemePalette::background);
        EXPECT_EQ (image.getPixelAt (c.x + 2, c.y), ThemePalette::background);
        EXPECT_EQ (image.getPixelAt (c.x, c.y + 2), ThemePalette::background);
        // Constant input never lands on the centre, so it stays background.
        EXPECT_EQ (image.getPixelAt (80, 80), ThemePalette::background);

        // Mono sits on the centre line and has no separate mirror, so that check is skipped.
        if (c.mirroredX != c.x)
        {
            EXPECT_EQ (image.getPixelAt (c.mirroredX, c.y), ThemePalette::background);
        }
    }
}

TEST_F (StereoMeteringPanelTest, OldDotsFadeExactlyBackIntoTheBackground)
{
    // Repeated for each theme because the fade target is the theme's own background.
    for (const auto theme : { ThemePalette::darkTheme, ThemePalette::lightTheme, ThemePalette::balancedTheme })
    {
        SCOPED_TRACE (theme);
        ThemePalette::setTheme (theme);
        Panel panel;
        panel.setSize (180, 484);
        feedConstant (panel, 1.0f, 1.0f);
        // The silent block draws at the centre, so the earlier mono dot at (80, 10) only fades.
        feedConstant (panel, 0.0f, 0.0f);

        // One pass takes 0x26 / 255 of the way to the background.
        const auto faded = panel.getGoniometerImage().getPixelAt (80, 10);
        const auto expected = ThemePalette::primaryAccent.interpolatedWith (ThemePalette::background, 0x26 / 255.0f);
        // A distance of up to 2 per channel allows for rounding in the blend.
        EXPECT_LE (ImageProbes::channelDistance (faded, expected), 2) << faded.toDisplayString (true);

        // Many passes later neither the old dot nor the untouched background is off by a level,
        // so the square never shows against the panel.
        for (int pass = 0; pass < 100; ++pass)
            feedConstant (panel, 0.0f, 0.0f, 64);

        EXPECT_EQ (panel.getGoniometerImage().getPixelAt (80, 10), ThemePalette::background);
        EXPECT_EQ (panel.getGoniometerImage().getPixelAt (3, 150), ThemePalette::background);
    }
}

TEST_F (StereoMeteringPanelTest, ThemeChangeRefillsTheImageAtTheNextPassWithSamples)
{
    Panel panel;
    panel.setSize (180, 484);
    feedConstant (panel, 0.0f, 0.0f);
    // Saved before the switch because ThemePalette::background changes with the theme.
    const auto darkBackground = ThemePalette::background;

    ThemePalette::setTheme (ThemePalette::lightTheme);
    panel.timerCallback();   // nothing arrived: nothing drawn
    EXPECT_EQ (panel.getGoniometerImage().getPixelAt (0, 0), darkBackground);

    // The first tick that brings samples refills the whole square with the light background before
    // drawing, so both corners and the new centre dot use the new colours.
    feedConstant (panel, 0.0f, 0.0f);
    EXPECT_EQ (panel.getGoniometerImage().getPixelAt (0, 0), ThemePalette::background);
    EXPECT_EQ (panel.getGoniometerImage().getPixelAt (159, 159), ThemePalette::background);
    EXPECT_EQ (panel.getGoniometerImage().getPixelAt (80, 80), ThemePalette::primaryAccent);
}

TEST_F (StereoMeteringPanelTest, ResizeReplacesTheImageWithAPlainOne)
{
    Panel panel;
    panel.setSize (180, 484);
    feedConstant (panel, 0.0f, 0.0f);

    // A 100 px wide panel gets an 80 px square, as in the layout cases.
    panel.setSize (100, 600);
    const auto& image = panel.getGoniometerImage();
    ASSERT_EQ (image.getWidth(), 80);
    // The new image's centre is background even though the last block drew at a centre, so nothing
    // of the old picture carries over.
    EXPECT_EQ (image.getPixelAt (40, 40), ThemePalette::background);
}

//==============================================================================
TEST_F (StereoMeteringPanelTest, OneNonFiniteOrHugeSampleLeavesEveryMeasurementFinite)
{
    constexpr auto nan = std::numeric_limits<float>::quiet_NaN();
    constexpr auto inf = std::numeric_limits<float>::infinity();

    struct Case { const char* name; float left, right; };

    const Case cases[] {
        { "NaN left",        nan,     0.1f },
        { "+inf right",      0.1f,    inf },
        { "-inf both",       -inf,    -inf },
        { "huge finite",     1.0e30f, -1.0e30f },   // its square overflows a float
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Panel panel;
        panel.setSize (180, 484);
        static_cast<IAudioDataSink&> (panel).setSampleRate (48000.0);
        NoiseFeeder feeder (panel);

        for (int pass = 0; pass < 10; ++pass)
            feeder.pass (same);

        const auto before = panel.getCorrelation();
        // A one-sample block places the bad value between ten identical-channel passes and forty
        // inverted ones.
        feedConstant (panel, c.left, c.right, 1);

        // Small blocks keep the bad sample in the history for 16 passes, then it leaves.
        for (int pass = 0; pass < 40; ++pass)
        {
            // 16 passes of 64 samples move 1024 samples through, the span the comment above gives
            // for the bad sample to leave.
            feeder.pass (inverted, 64);
            ASSERT_TRUE (std::isfinite (panel.getCorrelation())) << "pass " << pass;

            for (int band = 0; band < Panel::numBands; ++band)
                ASSERT_TRUE (std::isfinite (panel.getBandWidth (band))) << "pass " << pass << ", band " << band;
        }

        // Once the sample has left, the meters follow the signal again.
        EXPECT_LT (panel.getCorrelation(), before - 0.5f);
        // Band 5 has bins at 48 kHz, so inverted noise must lift its width well above 0.5 once
        // recovery is complete.
        EXPECT_GT (panel.getBandWidth (5), 0.5f);

        juce::Image picture (juce::Image::ARGB, 180, 484, true);
        juce::Graphics g (picture);
        // Painting into an offscreen image checks that drawing completes after bad input; the
        // pixels are not asserted.
        panel.paintEntireComponent (g, false);
    }
}

//==============================================================================
namespace
{
    // Sets a default with an empty key and records each change as key:text, so the default shows
    // up as ":default"; the list is cleared after wiring so that only changes made by the test
    // remain.
    struct HintRecorder
    {
        explicit HintRecorder (HintManager& manager)
        {
            manager.setDefaultHint ("", "default");
            manager.setOnHintChanged ([this] (const HintManager::HintContent& content) { shown.push_back (content.key + ":" + content.text); });
            shown.clear();
        }

        std::vector<juce::String> shown;
    };
}

TEST_F (StereoMeteringPanelTest, PointerOverThePanelShowsItsHintOnce)
{
    // Key and text joined by ':' just as HintRecorder stores them.
    const juce::String panelHint { "DRAG:Divider to resize  |  Goniometer  |  Correlation  |  Width" };

    HintManager manager;
    HintRecorder recorder (manager);
    Panel panel;
    panel.setHintManager (&manager);
    const auto event = syntheticMouseEvent (panel);

    panel.mouseEnter (event);
    panel.mouseExit (event);
    panel.mouseEnter (event);
    panel.mouseEnter (event);   // a second entry replaces the held hint rather than stacking it
    panel.mouseExit (event);

    // The second entry pushes a new hint, then releases the old one: never two held at once.
    const std::vector<juce::String> expected { panelHint, ":default", panelHint, panelHint, panelHint, ":default" };
    EXPECT_EQ (recorder.shown, expected);
}

TEST_F (StereoMeteringPanelTest, WithoutAHintManagerThePointerChangesNothing)
{
    HintManager manager;
    HintRecorder recorder (manager);
    Panel panel;
    const auto event = syntheticMouseEvent (panel);

    panel.mouseEnter (event);
    panel.mouseExit (event);
    // Without setHintManager the panel has no manager to notify, so enter and exit record nothing.
    EXPECT_TRUE (recorder.shown.empty());
}

TEST_F (StereoMeteringPanelTest, AHeldHintIsWithdrawnWhenThePanelGoes)
{
    HintManager manager;
    HintRecorder recorder (manager);

    {
        Panel panel;
        panel.setHintManager (&manager);
        panel.mouseEnter (syntheticMouseEvent (panel));
    }

    // The panel left its scope still holding its hint; its destruction must have withdrawn it and
    // restored the default.
    ASSERT_FALSE (recorder.shown.empty());
    EXPECT_EQ (recorder.shown.back(), ":default");
}
