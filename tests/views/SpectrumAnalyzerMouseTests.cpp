// The pointer over the spectrum view: the band strip, the frequency audition, the probe, the
// reset click and the hints, at 900 x 400 (plot 40, 24, 838 x 350).

#include "SyntheticMouseEvent.h"
#include "views/SpectrumAnalyzer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace
{
    using Call = std::tuple<bool, float, float>;

    // Fixture that builds a 900 x 400 analyzer at 48 kHz and records every band and frequency
    // audition report as an (on, hz, q) tuple, so tests can check both the order and the count of
    // reports.
    struct PointerFixture : ::testing::Test
    {
        PointerFixture()
        {
            analyzer.setVisible (true);
            analyzer.setSize (900, 400);
            analyzer.setSampleRate (48000.0);
            analyzer.timerCallback();
            // Each callback appends one entry, so a vector's size is the number of reports and
            // back() is the latest one.
            analyzer.onBandAudition = [this] (bool on, float hz, float q) { bandCalls.emplace_back (on, hz, q); };
            analyzer.onFrequencyAudition = [this] (bool on, float hz, float q) { frequencyCalls.emplace_back (on, hz, q); };
        }

        juce::MouseEvent event (float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
        {
            return syntheticMouseEvent (analyzer, { x, y }, mods);
        }

        void press (float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)  { analyzer.mouseDown (event (x, y, mods)); }
        void drag (float x, float y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)   { analyzer.mouseDrag (event (x, y, mods)); }
        // Release and move pass no modifier keys, so the analyzer sees these events with no
        // buttons held.
        void release (float x, float y)                                                                  { analyzer.mouseUp (event (x, y, {})); }
        void move (float x, float y)                                                                     { analyzer.mouseMove (event (x, y, {})); }

        // The x in the component where the axis shows hz.
        float xFor (float hz)
        {
            const auto plot = analyzer.getPlotBounds();
            // Maps hz onto the plot's log axis using the analyzer's current range, so it follows
            // any later setFreqRange. With 20 Hz to 20 kHz and plot x 40, width 838, 1000 Hz gives
            // 40 + log2 (50) / log2 (1000) * 838 = 40 + 5.644 / 9.966 * 838, about 514.6.
            return plot.getX() + std::log2 (hz / analyzer.getMinFreq()) / std::log2 (analyzer.getMaxFreq() / analyzer.getMinFreq()) * plot.getWidth();
        }

        const juce::ModifierKeys right { juce::ModifierKeys::rightButtonModifier };

        SpectrumAnalyzer analyzer;
        std::vector<Call> bandCalls, frequencyCalls;
    };

    // Checks one recorded report against the expected on flag, frequency and Q.
    void expectCall (const Call& actual, bool on, float hz, float q, float tolerance = 1e-3f)
    {
        EXPECT_EQ (std::get<0> (actual), on);
        // The frequency tolerance is relative, so 1000 Hz may be off by 1 Hz, while the Q
        // tolerance is absolute.
        EXPECT_NEAR (std::get<1> (actual), hz, hz * tolerance);
        EXPECT_NEAR (std::get<2> (actual), q, tolerance);
    }
}

//==============================================================================
TEST (SpectrumAnalyzerBands, FindsTheBandThatHoldsAFrequencyLowEdgeIncluded)
{
    struct Case { float hz; int band; };

    // The cases show the band edges at 20, 80, 300, 600, 2000, 6000, 12000 and 20000 Hz. Each
    // lower edge belongs to its band, so 80 Hz gives band 1. 20 kHz, anything under 20 Hz, 0 and
    // NaN give -1.
    for (const auto& c : { Case { 19.99f, -1 }, { 20.0f, 0 }, { 79.9f, 0 }, { 80.0f, 1 }, { 300.0f, 2 }, { 599.0f, 2 },
                           { 600.0f, 3 }, { 2000.0f, 4 }, { 6000.0f, 5 }, { 12000.0f, 6 }, { 19999.0f, 6 },
                           { 20000.0f, -1 }, { 0.0f, -1 }, { std::nanf (""), -1 } })
        EXPECT_EQ (SpectrumAnalyzer::findFrequencyBand (c.hz), c.band) << c.hz;
}

TEST_F (PointerFixture, APressOnEachBandAuditionsItsCentreWithQOfCentreOverWidth)
{
    struct Case { float pressHz, centre, q; };

    // The centre is the midpoint of the band's edges and Q is centre over width. For 80 to 300 Hz
    // that is 190 Hz with width 220, so Q is 0.864. A press at 300.5 Hz lands in 300 to 600 Hz,
    // giving centre 450 Hz and Q 450 / 300 = 1.5.
    const Case cases[] { { 40.0f, 50.0f, 50.0f / 60.0f }, { 150.0f, 190.0f, 190.0f / 220.0f }, { 300.5f, 450.0f, 1.5f },
                         { 1000.0f, 1300.0f, 1300.0f / 1400.0f }, { 3000.0f, 4000.0f, 1.0f }, { 8000.0f, 9000.0f, 1.5f },
                         { 15000.0f, 16000.0f, 2.0f } };

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        SCOPED_TRACE (cases[i].pressHz);
        bandCalls.clear();
        // y 10 lies in the band strip, above the plot's top at y 24.
        press (xFor (cases[i].pressHz), 10.0f);

        ASSERT_EQ (bandCalls.size(), 1u);
        expectCall (bandCalls[0], true, cases[i].centre, cases[i].q);
        EXPECT_EQ (analyzer.getSelectedBand(), (int) i);

        release (xFor (cases[i].pressHz), 10.0f);
        ASSERT_EQ (bandCalls.size(), 2u);
        // The stop report always carries 1000 Hz and Q 1, whichever band was held.
        expectCall (bandCalls[1], false, 1000.0f, 1.0f);
        EXPECT_EQ (analyzer.getSelectedBand(), -1);
    }

    EXPECT_TRUE (frequencyCalls.empty());
}

TEST_F (PointerFixture, DraggingAlongTheStripReportsEachNewBandOnceAndLeavingItKeepsTheBand)
{
    press (xFor (1000.0f), 10.0f);                 // "Mid"
    drag (xFor (1500.0f), 12.0f);                  // still "Mid": nothing
    drag (xFor (2500.0f), 12.0f);                  // into "Hi-Mid"
    drag (xFor (5000.0f), 12.0f);                  // within "Hi-Mid": nothing
    // y 200 is inside the plot, yet the band drag goes on: it neither changes band nor starts a
    // frequency audition.
    drag (xFor (9000.0f), 200.0f);                 // below the strip: keeps "Hi-Mid"

    ASSERT_EQ (bandCalls.size(), 2u);
    expectCall (bandCalls[0], true, 1300.0f, 1300.0f / 1400.0f);
    expectCall (bandCalls[1], true, 4000.0f, 1.0f);
    EXPECT_EQ (analyzer.getSelectedBand(), 4);
    EXPECT_TRUE (frequencyCalls.empty());
}

TEST_F (PointerFixture, TheStripIsOnlyThereWithBandHintsAndOutsideEveryBandAPressFallsThrough)
{
    analyzer.bandHints = false;
    // The flag is set directly, so the background is rendered again before the press.
    analyzer.renderBackgroundImage();
    press (xFor (1000.0f), 10.0f);
    release (xFor (1000.0f), 10.0f);
    EXPECT_TRUE (bandCalls.empty());

    // An axis wider than the bands: above 20 kHz the strip holds no band.
    analyzer.bandHints = true;
    // xFor follows the wider axis, so 22 kHz maps inside the plot, but findFrequencyBand has no
    // band there.
    analyzer.setFreqRange (20.0f, 24000.0f);
    press (xFor (22000.0f), 10.0f);
    EXPECT_TRUE (bandCalls.empty());
    EXPECT_EQ (analyzer.getSelectedBand(), -1);
}

//==============================================================================
TEST (SpectrumAnalyzerAudition, QFollowsThePointersHeightInsideThePlot)
{
    struct Case { float offset, height, q; };

    // Q falls linearly from 10 at the plot's top to 0.5 at its bottom, clamped outside that span.
    // For example, 175 of 350 gives 10 - 9.5 * 0.5 = 5.25, and 87.5 gives 10 - 9.5 * 0.25 = 7.625.
    // A zero height gives 0.5.
    for (const auto& c : { Case { 0.0f, 350.0f, 10.0f }, { 175.0f, 350.0f, 5.25f }, { 350.0f, 350.0f, 0.5f },
                           { 500.0f, 350.0f, 0.5f }, { -40.0f, 350.0f, 10.0f }, { 87.5f, 350.0f, 7.625f },
                           { 10.0f, 0.0f, 0.5f } })
        EXPECT_FLOAT_EQ (SpectrumAnalyzer::qForOffset (c.offset, c.height), c.q) << c.offset << " of " << c.height;
}

TEST (SpectrumAnalyzerAudition, ResponseIsABandPassOfTheCentreAndQ)
{
    struct Case { float hz, centre, q, db; };

    // -20 log10 (1 + Q^2 (f / f0 - f0 / f)^2), worked out by hand.
    for (const auto& c : { Case { 1000.0f, 1000.0f, 4.0f, 0.0f },
                           { 500.0f, 1000.0f, 4.0f, -31.3640f },     // 1 + 16 * 1.5^2 = 37
                           { 2000.0f, 1000.0f, 4.0f, -31.3640f },
                           { 2000.0f, 1000.0f, 0.5f, -3.8764f },     // 1 + 0.25 * 2.25 = 1.5625
                           { 100.0f, 1000.0f, 10.0f, -79.8263f } })  // 1 + 100 * 9.9^2 = 9802
        EXPECT_NEAR (SpectrumAnalyzer::auditionResponseDb (c.hz, c.centre, c.q), c.db, 1e-3f)
            << c.hz << " Hz at " << c.centre << " Hz, Q " << c.q;
}

TEST (SpectrumAnalyzerAudition, LabelShowsKilohertzWithOneDecimalElseWholeHertz)
{
    struct Case { float hz; const char* text; };

    // Digits are cut off, not rounded: 12345.6 shows as 12.3 kHz, and 999.9 stays in hertz as 999
    // Hz.
    for (const auto& c : { Case { 1000.0f, "1.0 kHz" }, { 12345.6f, "12.3 kHz" }, { 440.7f, "440 Hz" },
                           { 999.9f, "999 Hz" }, { 20000.0f, "20.0 kHz" }, { 20.0f, "20 Hz" } })
        EXPECT_EQ (SpectrumAnalyzer::formatAuditionFrequency (c.hz), juce::String (c.text)) << c.hz;
}

TEST_F (PointerFixture, RightPressAuditionsTheFrequencyUnderThePointerAndDragsChangeFrequencyAndQ)
{
    const auto plot = analyzer.getPlotBounds();

    // A right press at the plot's top edge gives the highest Q, 10.
    press (xFor (1001.0f), plot.getY(), right);
    ASSERT_EQ (frequencyCalls.size(), 1u);
    expectCall (frequencyCalls[0], true, 1001.0f, 10.0f);
    EXPECT_EQ (analyzer.getAuditionLabel(), "1.0 kHz");
    EXPECT_FALSE (analyzer.getAuditionPath().isEmpty());
    EXPECT_FALSE (analyzer.getProbe().isActive());

    struct Step { float x, y, hz, q; };

    // Past the plot's sides the frequency holds at 20 Hz or 20 kHz, and above or below it Q holds
    // at 10 or 0.5.
    const Step steps[] {
        { xFor (440.0f), plot.getCentreY(), 440.0f, 5.25f },
        { xFor (440.0f), plot.getBottom() + 50.0f, 440.0f, 0.5f },     // below the plot
        { xFor (2000.0f), plot.getY() - 30.0f, 2000.0f, 10.0f },       // above it
        { plot.getRight() + 100.0f, plot.getCentreY(), 20000.0f, 5.25f },
        { plot.getX() - 100.0f, plot.getCentreY(), 20.0f, 5.25f },
    };

    for (const auto& step : steps)
    {
        drag (step.x, step.y, right);
        expectCall (frequencyCalls.back(), true, step.hz, step.q);
    }

    // Each drag gives exactly one report, even where the frequency stays the same.
    EXPECT_EQ (frequencyCalls.size(), 1u + std::size (steps));

    release (plot.getX(), plot.getCentreY());
    // The frequency stop report carries 1000 Hz and Q 0.5.
    expectCall (frequencyCalls.back(), false, 1000.0f, 0.5f);
    EXPECT_TRUE (analyzer.getAuditionPath().isEmpty());
    EXPECT_TRUE (bandCalls.empty());
}

TEST_F (PointerFixture, EveryReleaseEndsBothGesturesSoNoFilterOutlivesTheButtons)
{
    // JUCE reports one release when the last of several held buttons goes up: a band drag
    // joined by a right press ends both at that release.
    const auto plot = analyzer.getPlotBounds();
    press (xFor (100.0f), 10.0f);
    // The second press carries both buttons, so it joins the band audition that is already
    // running.
    press (xFor (1000.0f), plot.getCentreY(), juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::rightButtonModifier);
    release (xFor (1000.0f), plot.getCentreY());

    ASSERT_EQ (bandCalls.size(), 2u);
    expectCall (bandCalls.back(), false, 1000.0f, 1.0f);
    ASSERT_EQ (frequencyCalls.size(), 2u);
    expectCall (frequencyCalls.back(), false, 1000.0f, 0.5f);

    // A release with nothing active reports nothing.
    release (xFor (1000.0f), plot.getCentreY());
    EXPECT_EQ (bandCalls.size(), 2u);
    EXPECT_EQ (frequencyCalls.size(), 2u);
}

TEST_F (PointerFixture, ResponseCurveReachesZeroDbAtTheCentreAndFollowsTheBandPass)
{
    analyzer.setDbRange (-70.0f, 3.0f);
    const auto plot = analyzer.getPlotBounds();
    // To get Q 4, the offset must be (10 - 4) / 9.5 of the plot's height, which is 6 / 9.5.
    press (xFor (1000.0f), plot.getY() + plot.getHeight() * (6.0f / 9.5f), right);   // Q 4

    ASSERT_EQ (frequencyCalls.size(), 1u);
    expectCall (frequencyCalls[0], true, 1000.0f, 4.0f);

    // The path's highest point is the 0 dB level, at the centre's x.
    const auto bounds = analyzer.getAuditionPath().getBounds();
    // The path's coordinates are relative to the plot. With -70 to 3 dB, 0 dB lies 3 / 73 of the
    // height down: 350 * 3 / 73, about 14.4 px.
    EXPECT_NEAR (bounds.getY(), plot.getHeight() * 3.0f / 73.0f, 0.5f);

    // Where the curve crosses the level of 500 Hz's response: -31.36 dB.
    const auto yAt500 = plot.getHeight() * (1.0f - (-31.364f + 70.0f) / 73.0f);
    // The path is a filled shape, so 3 px above the curve at 500 Hz is outside it and 3 px below
    // is inside.
    EXPECT_FALSE (analyzer.getAuditionPath().contains (xFor (500.0f) - plot.getX(), yAt500 - 3.0f));
    EXPECT_TRUE (analyzer.getAuditionPath().contains (xFor (500.0f) - plot.getX(), yAt500 + 3.0f));
}

//==============================================================================
TEST_F (PointerFixture, LeftClickInThePlotRestartsTheDisplayButAClickOnABandDoesNot)
{
    analyzer.setPeakHold (true);
    // The generator is seeded so the noise, and so the levels, are the same on every run.
    juce::Random random (5);

    for (int i = 0; i < 30; ++i)
    {
        juce::AudioBuffer<float> block (2, 1024);

        for (int ch = 0; ch < 2; ++ch)
            for (int s = 0; s < 1024; ++s)
                block.setSample (ch, s, random.nextFloat() - 0.5f);

        analyzer.pushSamples (block);
        analyzer.timerCallback();
    }

    const auto minDb = analyzer.getMinDb();
    // Bin 100 must hold a level above the floor before any click, or the checks after the clicks
    // would prove nothing.
    ASSERT_GT (analyzer.getPrimaryDb()[100], minDb);

    press (xFor (1000.0f), 10.0f);
    release (xFor (1000.0f), 10.0f);
    EXPECT_GT (analyzer.getPrimaryDb()[100], minDb);

    // y 200 is inside the plot, below the strip. This left click clears the levels, the peak hold
    // and the curve, which the strip click above did not.
    press (xFor (1000.0f), 200.0f);
    release (xFor (1000.0f), 200.0f);
    EXPECT_EQ (analyzer.getPrimaryDb()[100], minDb);
    EXPECT_EQ (analyzer.getPeakHold().getPrimaryHold()[100], minDb);
    EXPECT_TRUE (analyzer.getPrimaryPath().isEmpty());
    // The two band reports come from the strip click's start and stop.
    EXPECT_TRUE (bandCalls.size() == 2u && frequencyCalls.empty());
}

TEST_F (PointerFixture, TheProbeFollowsThePointerInsideThePlotOnly)
{
    const auto plot = analyzer.getPlotBounds();
    // This is the same 0 dB height as in the response test, so the probe reads 0 dB there.
    move (xFor (1000.0f), plot.getY() + plot.getHeight() * 3.0f / 73.0f);

    ASSERT_TRUE (analyzer.getProbe().isActive());
    EXPECT_NEAR (analyzer.getProbe().getFrequency(), 1000.0f, 0.5f);
    EXPECT_NEAR (analyzer.getProbe().getLevelDb(), 0.0f, 1e-3f);

    // The plot's right edge counts as outside, while its left edge at plot.getX() counts as
    // inside.
    move (plot.getRight(), plot.getCentreY());          // the right edge is outside
    EXPECT_FALSE (analyzer.getProbe().isActive());

    move (plot.getX(), plot.getCentreY());
    EXPECT_TRUE (analyzer.getProbe().isActive());
    analyzer.mouseExit (event (0.0f, 0.0f, {}));
    EXPECT_FALSE (analyzer.getProbe().isActive());
}

TEST_F (PointerFixture, HintsChangeOnlyWhenThePointerEntersAnotherZone)
{
    HintManager hints;
    juce::String shown;
    int reports = 0;
    // An empty key is the default hint, shown wherever the pointer is outside every zone.
    hints.setDefaultHint ("", "default");
    hints.setOnHintChanged ([&] (const HintManager::HintContent& content) { shown = content.key; ++reports; });
    analyzer.setHintManager (&hints);

    struct Step { const char* where; float x, y; const char* expectedKey; bool changes; };

    const auto plotY = analyzer.getPlotBounds().getCentreY();
    // The zones by height are the strip (3 to 12 is checked), a gap at 21, and the plot from 24. x
    // 20 lies left of the plot.
    const Step steps[] {
        { "plot", 500.0f, plotY, "R CLICK | DRAG", true },
        { "plot again", 510.0f, plotY, "R CLICK | DRAG", false },
        { "strip", 500.0f, 10.0f, "CLICK | DRAG", true },
        { "strip again", 520.0f, 12.0f, "CLICK | DRAG", false },
        { "between strip and plot", 500.0f, 21.0f, "", true },
        { "strip's top edge", 500.0f, 3.0f, "CLICK | DRAG", true },
        { "left of the plot", 20.0f, plotY, "", true },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.where);
        reports = 0;
        move (step.x, step.y);
        EXPECT_EQ (shown, juce::String (step.expectedKey));
        // Moving within the same zone must not report a hint again.
        EXPECT_EQ (reports > 0, step.changes);
    }

    move (500.0f, 10.0f);
    // Leaving the component brings back the default hint, whose key is empty.
    analyzer.mouseExit (event (0.0f, 0.0f, {}));
    EXPECT_EQ (shown, juce::String());
}
