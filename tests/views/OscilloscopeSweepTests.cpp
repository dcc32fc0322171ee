/*
 * Exercises OscilloscopeView through the Scope fixture, which feeds blocks of stereo audio and
 * host play states and then reads back the view's buffers, write index and drawn length. The
 * window tests tie the window length in samples to tempo, time division and sample rate, capped at
 * the history length. The sweep tests check where the write index lands. Free-running, it wraps
 * round the window. While the host plays, it is the phase of the play position within the window.
 * A stop, a freeze or a hidden view leaves it where it was. The channel and colouring tests cover
 * the mid/side, left/right and tonal/transient splits and the hue each block of positions gets
 * from its own spectrum.
 */
#include "OscilloscopeTestFixture.h"

#include "core/ChannelMode.h"

#include <cmath>
#include <limits>

using namespace OscilloscopeTesting;

namespace
{
    // Used as the tempos, positions, window lengths and rates that setters and helpers must reject
    // or treat as unusable.
    constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
    constexpr double infinity = std::numeric_limits<double>::infinity();
}

//==============================================================================
TEST (OscilloscopeWindow, LengthFollowsTempoDivisionAndRateAndStopsAtTheHistory)
{
    struct Case
    {
        double bpm;
        int division;
        double rate;
        float expectedMs;
        int expectedSamples;
    };

    // Each division step doubles the window. At 120 bpm, division 0 is 125 ms and division 2 is
    // 500 ms, and 500 ms at 48 kHz is 24000 samples. At 140 bpm, division 0 is 60000 / 140 / 4 =
    // 107.14286 ms, which is 4725 samples at 44.1 kHz. At 60 bpm, division 7 asks for 32 s.
    const Case cases[] {
        { 120.0, 2, 48000.0,   500.0f,     24000 },
        { 120.0, 0, 48000.0,   125.0f,      6000 },
        { 140.0, 0, 44100.0,   107.14286f,  4725 },
        { 120.0, 4, 96000.0,  2000.0f,    192000 },
        {  60.0, 7, 48000.0, 32000.0f,   1048576 },   // 1536000 samples: capped at the history
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.bpm) + " bpm, division " + juce::String (c.division) + ", " + juce::String (c.rate));
        Scope scope (c.rate);
        scope.view.setBpm (c.bpm);
        scope.view.setTimeDivision (c.division);
        // After samples arrive, the primary buffer and the secondary hue buffer must both be
        // exactly the window length, not the history length.
        scope.feedConstant (16, 0.0f, 0.0f);

        EXPECT_FLOAT_EQ (scope.view.getDisplayMs(), c.expectedMs);
        EXPECT_EQ (scope.view.getWindowLength(), c.expectedSamples);
        EXPECT_EQ ((int) scope.view.getPrimaryBuffer().size(), c.expectedSamples);
        EXPECT_EQ ((int) scope.view.getSecondaryHues().size(), c.expectedSamples);
    }
}

TEST (OscilloscopeWindow, UnusableNumbersNeverReachTheWindow)
{
    struct Case
    {
        const char* name;
        double windowMs, rate;
        int expected;
    };

    // 0.01 ms at 48 kHz is 0.48 of a sample, so no whole sample fits. A zero, negative or NaN rate
    // and a NaN window also give 0. An infinite rate or a 1e300 ms window is clamped to the
    // history instead of overflowing the int.
    const Case cases[] {
        { "ordinary",          500.0,    48000.0,   24000 },
        { "below one sample",  0.01,     48000.0,   0 },
        { "zero rate",         500.0,    0.0,       0 },
        { "negative rate",     500.0,   -48000.0,   0 },
        { "NaN rate",          500.0,    notANumber,       0 },
        { "infinite rate",     500.0,    infinity,  OscilloscopeView::historyLength },
        { "huge window",       1.0e300,  48000.0,   OscilloscopeView::historyLength },
        { "NaN window",        notANumber,      48000.0,   0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (OscilloscopeView::computeWindowLength (c.windowMs, c.rate, OscilloscopeView::historyLength), c.expected) << c.name;
}

TEST (OscilloscopeWindow, SettersClampOrIgnoreWhatTheyCannotUse)
{
    Scope scope;
    auto& view = scope.view;

    // Tempos below 20 bpm are raised to 20, where the default window of one beat lasts 3000 ms.
    view.setBpm (10.0);
    EXPECT_EQ (view.getBpm(), 20.0);
    EXPECT_FLOAT_EQ (view.getDisplayMs(), 3000.0f);

    view.setBpm (120.0);
    view.setBpm (120.005);   // within a hundredth: no change
    EXPECT_EQ (view.getBpm(), 120.0);

    // Non-finite tempos leave both the stored tempo and the 500 ms window untouched.
    for (const auto bad : { notANumber, infinity, -infinity })
    {
        view.setBpm (bad);
        EXPECT_EQ (view.getBpm(), 120.0);
        EXPECT_FLOAT_EQ (view.getDisplayMs(), 500.0f);
    }

    // A huge finite tempo would make the window and the grid step 0.
    view.setBpm (1.0e300);
    // maxBpm is low enough that one beat still lasts more than 60 ms.
    EXPECT_EQ (view.getBpm(), OscilloscopeView::maxBpm);
    EXPECT_GT (view.getDisplayMs(), 60.0f);

    view.setBpm (120.0);

    struct DivisionCase { int requested, selected; float ms; };
    // Divisions outside 0 to 7 go to the nearest end: 9 gives 7, which is 16000 ms at 120 bpm, and
    // -3 gives 0, which is 125 ms.
    for (const auto& c : { DivisionCase { 9, 7, 16000.0f }, DivisionCase { -3, 0, 125.0f }, DivisionCase { 3, 3, 1000.0f } })
    {
        view.setTimeDivision (c.requested);
        EXPECT_EQ (view.getTimeDivision(), c.selected);
        EXPECT_FLOAT_EQ (view.getDisplayMs(), c.ms);
    }

    struct ScaleCase { float requested, stored; };
    // The vertical scale is clamped to 0.1 to 5, and a NaN request keeps the previous value, here
    // 2.5.
    for (const auto& c : { ScaleCase { 0.05f, 0.1f }, ScaleCase { 7.0f, 5.0f }, ScaleCase { 2.5f, 2.5f },
                           ScaleCase { std::numeric_limits<float>::quiet_NaN(), 2.5f } })
    {
        view.setVerticalScale (c.requested);
        EXPECT_FLOAT_EQ (view.getVerticalScale(), c.stored);
    }

    struct ModeCase { int requested, stored; };
    // Modes 1 and 2 are stored as asked. 5 and -1 both fall back to 0 rather than to the nearest
    // end.
    for (const auto& c : { ModeCase { 1, 1 }, ModeCase { 2, 2 }, ModeCase { 5, 0 }, ModeCase { -1, 0 }, ModeCase { 0, 0 } })
    {
        view.setChannelMode (c.requested);
        EXPECT_EQ (view.getChannelMode(), c.stored) << c.requested;
    }
}

TEST (OscilloscopeWindow, ANewDivisionClearsTheWindowButANewTempoDoesNot)
{
    Scope scope;
    scope.feedConstant (3000, 0.5f, 0.5f);
    ASSERT_EQ (scope.view.getWriteIndex(), 3000);

    // A tempo change keeps the write index and the samples already drawn. The division change
    // below empties the buffer and the drawn length.
    scope.view.setBpm (121.0);
    EXPECT_EQ (scope.view.getWriteIndex(), 3000);
    EXPECT_EQ (scope.view.getPrimaryBuffer()[100], 0.5f);

    scope.view.setTimeDivision (2);
    EXPECT_EQ (scope.view.getWriteIndex(), 0);
    EXPECT_EQ (scope.view.getDrawnLength(), 0);
    EXPECT_EQ (scope.view.getPrimaryBuffer()[100], 0.0f);
}

//==============================================================================
TEST (OscilloscopeSweep, TempoLockedPositionIsThePhaseOfThePlayPositionInTheDivision)
{
    struct Case
    {
        const char* name;
        double ppq;
        int expected;
    };

    // One beat at 120 bpm and 48 kHz: 24000 samples per window.
    const Case cases[] {
        { "a quarter into the beat",   10.25,   6000 },
        { "before the song start",     -0.3,   16800 },
        { "on the beat",                4.0,       0 },
        { "far into the song",          1.0e12 + 0.5, 12000 },
    };

    // The phase is the fraction of the play position within the one-beat window of 24000 samples.
    // 10.25 gives 0.25 × 24000 = 6000, and -0.3 wraps to 0.7, giving 16800 rather than a negative
    // index. At 1e12 + 0.5, the fraction 0.5 still survives in a double, giving 12000.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Scope scope;
        // 30000 samples fill the history first, so the stretch behind the play position is
        // available when the 768-sample block after play moves the sweep to its phase.
        scope.feedRamp (30000);
        scope.play (c.ppq);
        scope.feedRamp (768);

        EXPECT_EQ (scope.view.getWriteIndex(), c.expected);

        // Position u - 1 holds the newest sample, position 0 the one u - 1 samples before it.
        if (c.expected > 0)
        {
            // With 6000 expected, position 5999 must hold the newest sample and position 0 the one
            // 5999 samples older, whatever the size of the block fed after play.
            const auto newest = scope.counter - 1;
            EXPECT_EQ (scope.view.getPrimaryBuffer()[(size_t) c.expected - 1], rampValue (newest));
            EXPECT_EQ (scope.view.getPrimaryBuffer()[0], rampValue (newest - c.expected + 1));
        }
    }

    EXPECT_EQ (OscilloscopeView::computeSweepPosition (-0.3, 1.0, 120.0, 48000.0, 24000), 16800);
    // A phase of 0.99999 over 100 samples gives 99.999, which comes out as 100, so the result can
    // equal the window length instead of wrapping to 0.
    EXPECT_EQ (OscilloscopeView::computeSweepPosition (3.99999, 1.0, 120.0, 48000.0, 100), 100);
}

TEST (OscilloscopeSweep, PositionsThatAreNotNumbersLeaveThePictureAlone)
{
    // For each non-finite position, the index stays at 6000 and every sample stays as it was, even
    // though 4000 more samples arrive.
    for (const auto bad : { notANumber, infinity, -infinity })
    {
        Scope scope;
        scope.play (10.25);
        scope.feedRamp (8000);
        ASSERT_EQ (scope.view.getWriteIndex(), 6000);
        const auto before = scope.view.getPrimaryBuffer();

        scope.play (bad);
        scope.feedRamp (4000);

        EXPECT_EQ (scope.view.getWriteIndex(), 6000);
        EXPECT_EQ (scope.view.getPrimaryBuffer(), before);
    }
}

TEST (OscilloscopeSweep, AfterANewDivisionTheSweepCannotPassTheSamplesReceivedSinceTheClear)
{
    Scope scope;
    scope.play (10.25);
    scope.feedRamp (30000);
    ASSERT_EQ (scope.view.getWriteIndex(), 6000);

    // After the clear only 1000 samples have arrived, so the sweep stops at 1000 instead of the
    // 6000 the phase gives. After the next block it is at 2000, with the newest sample at 1999.
    scope.view.setTimeDivision (2);
    scope.feedRamp (1000);
    EXPECT_EQ (scope.view.getWriteIndex(), 1000);

    scope.feedRamp (1000);
    EXPECT_EQ (scope.view.getWriteIndex(), 2000);
    EXPECT_EQ (scope.view.getPrimaryBuffer()[1999], rampValue (scope.counter - 1));
}

TEST (OscilloscopeSweep, PlayingOnWritesOnlyTheNewStretchAndAStepBackKeepsThePreviousCycle)
{
    Scope scope;
    scope.feedRamp (30000);

    // The host plays on from a quarter of the beat, 750 samples (1/32 beat) per pass.
    auto ppq = 10.25;
    scope.play (ppq);
    scope.feedRamp (750);
    ASSERT_EQ (scope.view.getWriteIndex(), 6000);

    // Each pass moves the play position on by 1/32 beat, which is 24000 / 32 = 750 samples,
    // matching the block size. After 20 passes the index is 6000 + 15000 = 21000.
    for (int pass = 0; pass < 20; ++pass)
    {
        ppq += 1.0 / 32.0;
        scope.play (ppq);
        scope.feedRamp (750);
    }

    const auto u = scope.view.getWriteIndex();
    EXPECT_EQ (u, 6000 + 20 * 750);

    // Continuous play: the window shows the last u samples in order.
    const auto& primary = scope.view.getPrimaryBuffer();
    const auto newest = scope.counter - 1;

    // Checks both ends and both sides of position 6000, where playback began, so the stretch
    // written before the passes and the one written during them must join without a gap.
    for (const auto j : { 0, 5999, 6000, u - 1 })
        EXPECT_EQ (primary[(size_t) j], rampValue (newest - (u - 1 - j))) << j;

    // A loop back to the start of the beat: this pass's samples end at the new position and
    // the previous cycle stays to the right of it.
    const auto beforeLoop = primary;
    // 12 + 1/32 has phase 1/32, so the index falls back from 21000 to 750.
    scope.play (12.0 + 1.0 / 32.0);
    scope.feedRamp (750);

    EXPECT_EQ (scope.view.getWriteIndex(), 750);
    EXPECT_EQ (primary[749], rampValue (scope.counter - 1));
    EXPECT_EQ (primary[0], rampValue (scope.counter - 750));
    // Positions from 750 up to the old index still hold the cycle from before the loop.
    EXPECT_EQ (primary[(size_t) u - 1], beforeLoop[(size_t) u - 1]);
    EXPECT_EQ (primary[750], beforeLoop[750]);
    EXPECT_EQ (scope.view.getDrawnLength(), 24000);   // the free-running lap before playback included
}

TEST (OscilloscopeSweep, FreeRunningWritesRoundTheWindowUntilTheHostFirstPlays)
{
    Scope scope;
    scope.view.setTimeDivision (0);   // 6000 samples

    scope.feedRamp (4000);
    EXPECT_EQ (scope.view.getWriteIndex(), 4000);

    // 4000 + 4000 = 8000 wraps past 6000 to 2000, and the whole window now counts as drawn.
    scope.feedRamp (4000);
    EXPECT_EQ (scope.view.getWriteIndex(), 2000);
    EXPECT_EQ (scope.view.getDrawnLength(), 6000);

    const auto& primary = scope.view.getPrimaryBuffer();
    EXPECT_EQ (primary[1999], rampValue (7999));   // wrapped: the newest sample
    EXPECT_EQ (primary[0], rampValue (6000));
    EXPECT_EQ (primary[5999], rampValue (5999));
    EXPECT_EQ (primary[2000], rampValue (2000));   // the oldest one left

    // One pass of more than a window rewrites all of it and ends where it began.
    scope.feedRamp (7000, true);
    EXPECT_EQ (scope.view.getWriteIndex(), 2000);
    EXPECT_EQ (primary[1999], rampValue (scope.counter - 1));
    EXPECT_EQ (primary[2000], rampValue (scope.counter - 6000));
}

TEST (OscilloscopeSweep, AStoppedHostHoldsThePicture)
{
    Scope scope;
    int repaints = 0;
    // The view takes ownership of the counter, which records repaints into repaints.
    scope.view.setCachedComponentImage (new RepaintCounter (repaints));
    scope.play (10.25);
    scope.feedRamp (8000);
    EXPECT_GT (repaints, 0);
    // After stop, the view holds position 6000, reached while playing, and the following 8000
    // samples change nothing.
    scope.stop (10.5);
    scope.feedRamp (8000);

    const auto held = scope.view.getPrimaryBuffer();
    const auto heldIndex = scope.view.getWriteIndex();
    EXPECT_EQ (heldIndex, 6000);
    repaints = 0;

    // Stopped for good: neither more audio nor a moving position changes it.
    for (int pass = 0; pass < 5; ++pass)
    {
        // The stop position moves on each pass and the audio becomes a new constant, yet the
        // index, the buffer and the repaint count stay as they were.
        scope.stop (11.0 + pass);
        scope.feedConstant (4000, 0.9f, -0.9f);
    }

    EXPECT_EQ (scope.view.getWriteIndex(), heldIndex);
    EXPECT_EQ (scope.view.getPrimaryBuffer(), held);
    EXPECT_EQ (repaints, 0);   // nothing changes, nothing is painted
}

TEST (OscilloscopeSweep, FrozenOrHiddenViewsNeitherAnalyseNorRepaint)
{
    for (const auto hide : { false, true })
    {
        SCOPED_TRACE (hide ? "hidden" : "frozen");
        Scope scope;
        int repaints = 0;
        scope.view.setCachedComponentImage (new RepaintCounter (repaints));
        scope.feedRamp (1000);
        ASSERT_EQ (scope.view.getWriteIndex(), 1000);

        // Hiding and freezing are checked the same way: both must skip the 3000 samples and any
        // repaint.
        if (hide)
            scope.view.setVisible (false);
        else
            scope.view.setFrozen (true);

        repaints = 0;
        scope.feedRamp (3000);
        EXPECT_EQ (scope.view.getWriteIndex(), 1000);
        EXPECT_EQ (repaints, 0);

        if (hide)
            scope.view.setVisible (true);
        else
            scope.view.setFrozen (false);

        // The 3000 samples fed while hidden or frozen are dropped rather than caught up, so 500
        // more move the index from 1000 to 1500.
        scope.feedRamp (500);
        EXPECT_EQ (scope.view.getWriteIndex(), 1500);
        EXPECT_GT (repaints, 0);
    }
}

TEST (OscilloscopeSweep, TempoLockedViewReadsTheFrozenStretchBackFromTheHistory)
{
    Scope scope;
    scope.play (10.25);
    scope.feedRamp (8000);
    scope.view.setFrozen (true);
    // While frozen, the play position moves from 10.25 to 10.5.
    scope.play (10.5);
    scope.feedRamp (6000);
    scope.view.setFrozen (false);
    // On unfreezing, one block puts the index at the new phase, 0.5 × 24000 = 12000. The stretch
    // from 6000 to 12000 is read from the history rather than left empty, as the check at 6500
    // shows.
    scope.feedRamp (768);

    // The play position moved on by a quarter beat while frozen; the window shows all of it.
    const auto u = scope.view.getWriteIndex();
    EXPECT_EQ (u, 12000);
    EXPECT_EQ (scope.view.getPrimaryBuffer()[(size_t) u - 1], rampValue (scope.counter - 1));
    EXPECT_EQ (scope.view.getPrimaryBuffer()[6500], rampValue (scope.counter - 1 - (u - 1 - 6500)));
}

//==============================================================================
TEST (OscilloscopeChannelSplit, TonalTransientWeightsFollowTheTwoEnvelopes)
{
    // A step from silence to a constant 1: after k samples the fast envelope is 1 - 0.98^k and
    // the slow one 1 - 0.9997^k, and the transient part is their difference over the fast one.
    struct Case
    {
        int k;
        float transient;
    };

    const Case cases[] {
        {     1, 0.98500f },   // (0.02 - 0.0003) / 0.02
        {     2, 0.98485f },   // (0.0396 - 0.00059991) / 0.0396
        {   100, 0.96592f },   // (0.86738 - 0.029556) / 0.86738
        {  3300, 0.37151f },   // the slow envelope's time constant: about 1 / e of the way
        { 10000, 0.04977f },
    };

    Scope scope;
    // 48000 positions hold all 12000 samples without wrapping, so position k - 1 is the k-th
    // sample after the step.
    scope.view.setTimeDivision (3);   // 48000 samples
    scope.view.setChannelMode (ChannelMode::tonalTransient);
    scope.feedConstant (12000, 1.0f, 1.0f);

    const auto& transient = scope.view.getPrimaryBuffer();
    const auto& tonal = scope.view.getSecondaryBuffer();

    for (const auto& c : cases)
    {
        const auto j = (size_t) c.k - 1;
        EXPECT_NEAR (transient[j], c.transient, 2.0e-4f) << c.k;
        // The tonal weight is the remainder, so the two weights add to 1 at every sample.
        EXPECT_NEAR (transient[j] + tonal[j], 1.0f, 1.0e-6f) << c.k;
    }
}

TEST (OscilloscopeChannelSplit, MidSideAndLeftRightSplitEachSample)
{
    struct Case
    {
        int mode;
        float primary, secondary;
    };

    // Left 0.6, right -0.2.
    const Case cases[] {
        { ChannelMode::midSide,   0.2f, 0.4f },
        { ChannelMode::leftRight, 0.6f, -0.2f },
    };

    // Mid is (0.6 - 0.2) / 2 = 0.2 and side is (0.6 + 0.2) / 2 = 0.4. Left/right passes the two
    // channels through unchanged.
    for (const auto& c : cases)
    {
        Scope scope;
        scope.view.setChannelMode (c.mode);
        scope.feedConstant (100, 0.6f, -0.2f);
        EXPECT_FLOAT_EQ (scope.view.getPrimaryBuffer()[50], c.primary) << c.mode;
        EXPECT_FLOAT_EQ (scope.view.getSecondaryBuffer()[50], c.secondary) << c.mode;
    }
}

TEST (OscilloscopeChannelSplit, SamplesThatAreNotNumbersCountAsSilence)
{
    // Left samples 3000 to 3002 become NaN, +inf and -inf, and right sample 3001 becomes NaN.
    const float bad[] { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity() };

    for (const auto mode : { ChannelMode::midSide, ChannelMode::leftRight, ChannelMode::tonalTransient })
    {
        SCOPED_TRACE (mode);
        Scope scope;
        scope.view.setChannelMode (mode);
        scope.view.setSpectralColoring (true);

        // A sine with a few broken samples in the middle.
        scope.feed (6000,
                    [&] (juce::int64 k) { return k >= 3000 && k < 3003 ? bad[k - 3000] : std::sin ((float) k * 0.05f); },
                    [&] (juce::int64 k) { return k == 3001 ? bad[0] : std::sin ((float) k * 0.05f); });

        // Every buffer, hues included, must stay finite in every mode with spectral colouring on.
        const auto allFinite = [] (const std::vector<float>& values)
        {
            return std::all_of (values.begin(), values.end(), [] (float v) { return std::isfinite (v); });
        };

        EXPECT_TRUE (allFinite (scope.view.getPrimaryBuffer()));
        EXPECT_TRUE (allFinite (scope.view.getSecondaryBuffer()));
        EXPECT_TRUE (allFinite (scope.view.getPrimaryHues()));
        EXPECT_TRUE (allFinite (scope.view.getSecondaryHues()));

        // The signal after the broken samples is drawn again: the envelopes recovered.
        EXPECT_GT (std::abs (scope.view.getPrimaryBuffer()[5000]) + std::abs (scope.view.getSecondaryBuffer()[5000]), 0.01f);
    }
}

TEST (OscilloscopeChannelSplit, TonalTransientSweepKeepsWrittenPositionsUntilANewCycle)
{
    Scope scope;
    scope.view.setChannelMode (ChannelMode::tonalTransient);
    scope.play (10.5);   // position 12000 of 24000
    scope.feedConstant (4000, 0.5f, 0.5f);
    ASSERT_EQ (scope.view.getWriteIndex(), 12000);
    const auto before = scope.view.getPrimaryBuffer();

    // Back by a quarter window or less: nothing is written, the sweep waits.
    scope.play (10.25);
    // 10.25 is position 6000, exactly a quarter window of 6000 behind 12000, so the sweep waits.
    scope.feedConstant (4000, 0.9f, 0.9f);
    EXPECT_EQ (scope.view.getWriteIndex(), 12000);
    EXPECT_EQ (scope.view.getPrimaryBuffer(), before);

    // Back by more: a new cycle from the left edge.
    scope.play (11.125);   // 3000
    // 3000 is 9000 behind 12000, more than a quarter window, so a new cycle starts and only the
    // 3000 positions up to the index count as drawn.
    scope.feedConstant (4000, 0.9f, 0.9f);
    EXPECT_EQ (scope.view.getWriteIndex(), 3000);
    EXPECT_EQ (scope.view.getDrawnLength(), 3000);
}

TEST (OscilloscopeColouring, HuesFollowTheSpectrumOfEachBlockOfPositions)
{
    // A low tone then a high tone, free-running: each block of positions gets the hue of its
    // own stretch; silence gets hue 0.
    Scope scope;
    // 48000 positions hold all three 8192-sample stretches free-running, starting at positions 0,
    // 8192 and 16384.
    scope.view.setTimeDivision (3);   // 48000 samples
    scope.view.setSpectralColoring (true);
    scope.feed (8192, [] (juce::int64) { return 0.0f; }, [] (juce::int64) { return 0.0f; });
    scope.feed (8192, [] (juce::int64 k) { return std::sin ((float) k * 2.0f * juce::MathConstants<float>::pi * 100.0f / 48000.0f); },
                [] (juce::int64 k) { return std::sin ((float) k * 2.0f * juce::MathConstants<float>::pi * 100.0f / 48000.0f); });
    scope.feed (8192, [] (juce::int64 k) { return std::sin ((float) k * 2.0f * juce::MathConstants<float>::pi * 5000.0f / 48000.0f); },
                [] (juce::int64 k) { return std::sin ((float) k * 2.0f * juce::MathConstants<float>::pi * 5000.0f / 48000.0f); });

    const auto& hues = scope.view.getPrimaryHues();
    // The expected hues fit 0.83 × log2 (f / 20) / log2 (1000): 100 Hz gives log2 5 and 5 kHz
    // gives log2 250.
    EXPECT_EQ (hues[4000], 0.0f);
    EXPECT_NEAR (hues[8192 + 4000], 0.83f * std::log2 (5.0f) / std::log2 (1000.0f), 0.05f);    // about 100 Hz
    EXPECT_NEAR (hues[16384 + 4000], 0.83f * std::log2 (250.0f) / std::log2 (1000.0f), 0.05f); // about 5 kHz
    EXPECT_EQ (scope.view.getSecondaryHues()[8192 + 4000], 0.0f);   // side of a mono signal: silence
}

TEST (OscilloscopeColouring, BlocksAtThePlayPositionAreColouredByTheirSoundNotByTheEdge)
{
    // A steady 100 Hz tone while the host plays, 750 samples per pass: every block is new
    // when it is coloured, so its frame must not run into the silence past the play position.
    const auto tone = [] (juce::int64 k) { return 0.5f * std::sin ((float) k * 2.0f * juce::MathConstants<float>::pi * 100.0f / 48000.0f); };
    // The same mapping as above: 100 Hz / 20 Hz = 5.
    const auto expectedHue = 0.83f * std::log2 (5.0f) / std::log2 (1000.0f);

    for (const auto mode : { ChannelMode::midSide, ChannelMode::leftRight })
    {
        SCOPED_TRACE (mode);
        Scope scope;
        scope.view.setChannelMode (mode);
        scope.view.setSpectralColoring (true);
        scope.feed (8192, tone, tone);

        auto ppq = 10.0;
        // 24 passes of 1/32 beat from 10.0 end at 10.75, which is three quarters of 24000, or
        // 18000.
        for (int pass = 0; pass < 24; ++pass)
        {
            ppq += 1.0 / 32.0;
            scope.play (ppq);
            scope.feed (750, tone, tone);
        }

        const auto u = scope.view.getWriteIndex();
        ASSERT_EQ (u, 18000);

        const auto& hues = scope.view.getPrimaryHues();

        // u - 600 and u - 1 lie in the last 750-sample block, right at the play position, where a
        // frame reaching past it would meet unwritten positions.
        for (const auto j : { 5000, 12000, u - 600, u - 1 })
            EXPECT_NEAR (hues[(size_t) j], expectedHue, 0.05f) << j;
    }
}
