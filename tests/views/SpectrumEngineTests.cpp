/*
 * Tests the spectrum engine by feeding it synthetic stereo histories and checking the two dB
 * arrays it writes. The helpers build tones centred on one FFT bin, so a Hann-windowed frame puts
 * energy into exactly three bins. The Analysis fixture pairs an engine with two arrays sized from
 * getNumBins after prepare, because process leaves arrays of any other length untouched. The cases
 * cover how prepare clamps the order, channel-mode splits, decay of falling levels, the
 * dB-per-octave slope, the tonal/transient split with one average per stream, octave-range
 * smoothing and the rejection of mis-sized inputs.
 */
#include "views/SmoothingStrategies.h"
#include "views/SpectrumEngine.h"

#include "core/ChannelMode.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // amplitude * sin (2 pi bin n / fftSize) for n = 0..fftSize-1: a tone centred on FFT bin
    // `bin`, which fills a history of exactly one FFT so that end index 0 frames it whole.
    std::vector<float> binTone (int fftSize, double bin, double amplitude)
    {
        // With an integer bin, the vector holds exactly `bin` whole periods, so the periodic Hann
        // window sees no jump between its last and first sample.
        std::vector<float> samples ((size_t) fftSize);

        for (int n = 0; n < fftSize; ++n)
            samples[(size_t) n] = (float) (amplitude * std::sin (juce::MathConstants<double>::twoPi * bin * n / fftSize));

        return samples;
    }

    // Takes the vector by value, so the caller's copy is left as it was; the tests use it with -1
    // to build the phase-inverted right channel.
    std::vector<float> scaled (std::vector<float> samples, float factor)
    {
        for (auto& s : samples)
            s *= factor;

        return samples;
    }

    // Turns dB into a linear amplitude: -60 dB gives 0.001 and -10 dB gives about 0.316.
    double amplitudeForDb (double db)   { return std::pow (10.0, db / 20.0); }

    // An engine with no decay and a low floor, and two dB arrays at that floor.
    struct Analysis
    {
        // The default order 13 gives an 8192-point FFT and 4097 bins.
        explicit Analysis (int order = 13, float floorDb = -200.0f)
        {
            // With decay 0, one run shows only the new frame, without blending it into the
            // floor-filled arrays.
            engine.decay = 0.0f;
            prepare (order, floorDb);
        }

        void prepare (int order, float floorDb)
        {
            engine.prepare (order, floorDb);
            // The arrays are refilled at the floor on every prepare, so bins the tone never
            // reaches hold exactly floorDb and whole arrays can be compared with EXPECT_EQ.
            primary.assign ((size_t) engine.getNumBins(), floorDb);
            secondary = primary;
        }

        void run (const std::vector<float>& left, const std::vector<float>& right,
                  SpectrumEngine::Stream stream = SpectrumEngine::Stream::main)
        {
            // The stream argument picks which running average the tonal/transient mode updates;
            // the ghost stream keeps its own.
            engine.process (left, right, 0, primary, secondary, stream);
        }

        SpectrumEngine engine;
        std::vector<float> primary, secondary;
    };

    // Values up to 4096 are exact in float, so range means such as (89 + 112) / 2 can be checked
    // tightly.
    std::vector<float> ramp (int size)
    {
        std::vector<float> values ((size_t) size);

        for (int k = 0; k < size; ++k)
            values[(size_t) k] = (float) k;

        return values;
    }
}

TEST (SpectrumEngine, PrepareSizesEverythingForTheOrderAndBoundsIt)
{
    struct Case { int requested; int order; int fftSize; int numBins; };

    // Orders 11 to 14 are kept; the others are clamped to the nearer bound, so 10, 0 and -3 become
    // 11, and 15 and 40 become 14. numBins is fftSize / 2 + 1, so 8192 gives 4097.
    const Case cases[] = {
        { 11, 11, 2048, 1025 }, { 12, 12, 4096, 2049 }, { 13, 13, 8192, 4097 }, { 14, 14, 16384, 8193 },
        { 10, 11, 2048, 1025 }, { 0, 11, 2048, 1025 }, { -3, 11, 2048, 1025 }, { 15, 14, 16384, 8193 }, { 40, 14, 16384, 8193 },
    };

    SpectrumEngine engine;
    // Before any prepare, the engine already reports order 13 and a -90 dB floor.
    EXPECT_EQ (engine.getFftOrder(), 13);
    EXPECT_EQ (engine.floorDb, -90.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.requested);
        // One engine is re-prepared for every case, so its sizes must shrink as well as grow, and
        // the range and gain tables must follow each time.
        engine.prepare (c.requested, -70.0f);
        EXPECT_EQ (engine.getFftOrder(), c.order);
        EXPECT_EQ (engine.getFftSize(), c.fftSize);
        EXPECT_EQ (engine.getNumBins(), c.numBins);
        EXPECT_EQ (engine.getBinRanges().size(), (size_t) c.numBins);
        EXPECT_EQ (engine.getSlopeGains().size(), (size_t) c.numBins);
        EXPECT_EQ (engine.floorDb, -70.0f);
    }
}

TEST (SpectrumEngine, FullScaleBinCentredSineReadsZeroDbInItsBinAtEveryOrder)
{
    // Hann-windowed, a full-scale sine at a bin centre has magnitude fftSize / 4 in its bin
    // (0 dB), fftSize / 8 in each neighbour (-6.02 dB) and nothing further out (periodic window).
    for (int order = 11; order <= 14; ++order)
    {
        const auto fftSize = 1 << order;

        // The bins lie near the low end, in the middle and 7 below Nyquist, so k - 2 and k + 2
        // stay inside the array at every order.
        for (const auto bin : { 3, fftSize / 8, fftSize / 2 - 7 })
        {
            SCOPED_TRACE (testing::Message() << "order " << order << ", bin " << bin);
            Analysis a (order);
            a.engine.channelMode = ChannelMode::leftRight;
            // In left/right mode with a silent right channel, the secondary array must stay
            // exactly at the -200 floor.
            a.run (binTone (fftSize, bin, 1.0), std::vector<float> ((size_t) fftSize, 0.0f));

            const auto k = (size_t) bin;
            EXPECT_NEAR (a.primary[k], 0.0f, 0.05f);
            EXPECT_NEAR (a.primary[k - 1], -6.0206f, 0.05f);
            EXPECT_NEAR (a.primary[k + 1], -6.0206f, 0.05f);
            // Outside the three-bin main lobe, only float rounding is left, far below -100 dB.
            EXPECT_LT (a.primary[k - 2], -100.0f);
            EXPECT_LT (a.primary[k + 2], -100.0f);
            EXPECT_EQ (a.secondary, std::vector<float> (a.secondary.size(), -200.0f));
        }
    }
}

TEST (SpectrumEngine, ChannelModesSplitIntoTheirTwoParts)
{
    constexpr int fftSize = 8192;
    const auto toneA = binTone (fftSize, 100, 1.0);
    const auto toneB = binTone (fftSize, 300, 1.0);
    const auto minusA = scaled (toneA, -1.0f);
    const auto silence = std::vector<float> (fftSize, 0.0f);

    struct Case
    {
        const char* name; int mode;
        const std::vector<float>& left; const std::vector<float>& right;
        int primaryBin; int secondaryBin;   // -1: the whole array at the floor
    };

    // A full-scale tone in both channels reads 0 dB in the mid, and so does L = -R in the side.
    // That means both parts are scaled so that one channel's full scale stays 0 dB. Mode 5 is no
    // known mode and falls back to mid/side.
    const Case cases[] = {
        { "L/R follows left and right",     ChannelMode::leftRight, toneA, toneB,   100, 300 },
        { "M/S of L = R: side at floor",     ChannelMode::midSide,   toneA, toneA,   100, -1 },
        { "M/S of L = -R: mid at floor",     ChannelMode::midSide,   toneA, minusA,  -1, 100 },
        { "unknown mode analyses M/S",       5,                      toneA, toneA,   100, -1 },
        { "L/R of a right-only signal",      ChannelMode::leftRight, silence, toneB, -1, 300 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Analysis a;
        a.engine.channelMode = c.mode;
        a.run (c.left, c.right);

        // Each array is paired with its expected bin. A negative bin means the whole array must
        // still equal the floor.
        for (const auto& [levels, bin] : { std::pair (&a.primary, c.primaryBin), std::pair (&a.secondary, c.secondaryBin) })
        {
            if (bin < 0)
                EXPECT_EQ (*levels, std::vector<float> (levels->size(), -200.0f));
            else
                EXPECT_NEAR ((*levels)[(size_t) bin], 0.0f, 0.05f);
        }
    }
}

TEST (SpectrumEngine, FallingLevelsDecayAndRisingOnesAreTakenAtOnce)
{
    constexpr int fftSize = 8192, bin = 400;

    struct Case { float decay; float oldDb; double newDb; float expectedDb; };

    // A falling level becomes decay * old + (1 - decay) * new; a rising one replaces the old
    // level. For example 0.5 * -20 + 0.5 * -60 = -40, and decay 1 holds a falling level for ever.
    const Case cases[] = {
        { 0.95f, -10.0f, -60.0, -12.5f },   // 0.05 * -60 + 0.95 * -10
        { 0.5f,  -20.0f, -60.0, -40.0f },
        { 0.0f,  -10.0f, -60.0, -60.0f },
        { 1.0f,  -10.0f, -60.0, -10.0f },
        { 0.95f, -60.0f, -10.0, -10.0f },   // rising
        { 0.95f, -10.0f, -200.0, -14.0f },  // silent frame at floor -90: 0.05 * -90 + 0.95 * -10
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "decay " << c.decay << ", " << c.oldDb << " -> " << c.newDb);
        Analysis a (13, -90.0f);
        a.engine.decay = c.decay;
        a.primary[bin] = c.oldDb;

        // A -200 dB tone cannot be asked of this path, so the last case uses a zero amplitude.
        // That silent frame is clamped to the -90 floor before it is blended.
        const auto amplitude = c.newDb < -150.0 ? 0.0 : amplitudeForDb (c.newDb);
        const auto tone = binTone (fftSize, bin, amplitude);
        a.run (tone, tone);

        EXPECT_NEAR (a.primary[bin], c.expectedDb, 0.05f);
        EXPECT_EQ (a.secondary, std::vector<float> (a.secondary.size(), -90.0f));
    }
}

TEST (SpectrumEngine, SilenceSettlesAtTheFloorInEveryBin)
{
    Analysis a (11, -90.0f);
    a.engine.decay = 0.95f;
    // Both arrays start above the floor, at 0 and -30 dB, so every bin has to decay down to it.
    std::fill (a.primary.begin(), a.primary.end(), 0.0f);
    std::fill (a.secondary.begin(), a.secondary.end(), -30.0f);
    const std::vector<float> silence (2048, 0.0f);

    // At decay 0.95, the gap to the floor shrinks by 5% per frame: 90 dB * 0.95^1000 is far below
    // the 0.001 tolerance.
    for (int frame = 0; frame < 1000; ++frame)
        a.run (silence, silence);

    for (const auto* levels : { &a.primary, &a.secondary })
        for (auto level : *levels)
            ASSERT_NEAR (level, -90.0f, 0.001f);
}

TEST (SpectrumEngine, SlopeTiltsAboutOneKilohertzExceptBinZero)
{
    // Order 11 at 32 kHz: bins are 15.625 Hz apart, so bin 64 is 1 kHz, 32 is 500 Hz, 128 is
    // 2 kHz and 256 is 4 kHz. Each octave gains slopeDb.
    struct Case { float slope; int bin; float expectedDb; };

    // The gain in dB is slope * log2 (f / 1 kHz). With -6 dB/oct, bin 16 (250 Hz, two octaves
    // down) gains +12 dB and bin 512 (8 kHz, three octaves up) loses 18 dB. The tiny slopes stay
    // within the 0.05 tolerance of 0 dB.
    const Case cases[] = {
        { 3.0f, 64, 0.0f }, { 3.0f, 128, 3.0f }, { 3.0f, 32, -3.0f }, { 3.0f, 256, 6.0f },
        { -6.0f, 16, 12.0f }, { -6.0f, 512, -18.0f },
        { 0.0005f, 128, 0.0f }, { -0.0005f, 32, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.slope << " dB/oct at bin " << c.bin);
        Analysis a (11);
        a.engine.slopeDb = c.slope;
        // slopeDb is set before setSampleRate, so the gain table checked below reflects it.
        a.engine.setSampleRate (32000.0);

        // Bin 0 sits at 0 Hz, where no octave position exists, so its gain stays exactly 1.
        EXPECT_EQ (a.engine.getSlopeGains()[0], 1.0f);

        const auto tone = binTone (2048, c.bin, 1.0);
        a.run (tone, tone);
        EXPECT_NEAR (a.primary[(size_t) c.bin], c.expectedDb, 0.05f);
    }
}

TEST (SpectrumEngine, TonalTransientSplitConvergesAndKeepsOneAveragePerStream)
{
    // A steady full-scale tone: the average reaches 0.15, then 0.2775 of it; the transient part
    // is the rest (0.85, then 0.7225), the tonal part the average.
    constexpr int fftSize = 2048, bin = 200;
    const auto tone = binTone (fftSize, bin, 1.0);
    const std::vector<float> silence (fftSize, 0.0f);

    struct Expected { float transientDb, tonalDb; };
    // Frame 1: 20 log10 (0.85) = -1.41 dB transient and 20 log10 (0.15) = -16.48 dB tonal. Frame
    // 2: 0.15 + 0.85 * 0.15 = 0.2775 gives -11.13 dB, and 0.7225 gives -2.82 dB.
    const Expected firstTwoFrames[] = { { -1.4116f, -16.4782f }, { -2.8233f, -11.1341f } };

    Analysis a (11);
    // Both ghost arrays take the primary's size and its -200 floor.
    std::vector<float> ghostPrimary (a.primary), ghostSecondary (a.primary);
    a.engine.channelMode = ChannelMode::tonalTransient;

    for (const auto withGhostFrames : { false, true })
    {
        SCOPED_TRACE (withGhostFrames ? "a silent side chain analysed in between" : "main stream alone");
        // Re-preparing restarts the averages, so the second pass must reproduce the same two
        // frames.
        a.prepare (11, -200.0f);   // restarts the averages

        for (const auto& expected : firstTwoFrames)
        {
            // Silent ghost frames run in between, yet the main readings do not change; that shows
            // the main average is not shared with the ghost stream.
            if (withGhostFrames)
                a.engine.process (silence, silence, 0, ghostPrimary, ghostSecondary, SpectrumEngine::Stream::ghost);

            a.run (tone, tone);
            EXPECT_NEAR (a.primary[bin], expected.transientDb, 0.05f);
            EXPECT_NEAR (a.secondary[bin], expected.tonalDb, 0.05f);
        }
    }

    // The silent ghost stream's tonal part never leaves the floor.
    EXPECT_EQ (ghostSecondary, std::vector<float> (ghostSecondary.size(), -200.0f));

    // After 60 frames the average holds 1 - 0.85^60 of the tone: the transient part has gone.
    for (int frame = 2; frame < 60; ++frame)
        a.run (tone, tone);

    // 0.85^60 is about -84.7 dB, which is below the -80 limit.
    EXPECT_LT (a.primary[bin], -80.0f);
    EXPECT_NEAR (a.secondary[bin], 0.0f, 0.05f);
}

TEST (SpectrumEngine, OctaveRangesSpanTheBinsAroundEachBin)
{
    // At 48 kHz and 8192 points; lo = max (1, k / c), hi = min (4096, k * c), rounded down.
    struct Case { int mode; int bin; int lo; int hi; };

    // The half-width factor c is about 1.1225 in mode 1, 1.0595 in mode 2 and 1.029 in mode 3. For
    // example, 1000 / 1.1225 = 890.9 gives 890. Bin 0 keeps the range 0..0, and bin 1 keeps 1..1.
    const Case cases[] = {
        { 1, 0, 0, 0 },  { 1, 1, 1, 1 },    { 1, 2, 1, 2 },        { 1, 10, 8, 11 },
        { 1, 100, 89, 112 }, { 1, 1000, 890, 1122 }, { 1, 4096, 3649, 4096 },
        { 2, 17, 16, 18 }, { 2, 100, 94, 105 }, { 2, 1000, 943, 1059 },
        { 3, 2, 1, 2 },  { 3, 3, 2, 3 },    { 3, 34, 33, 34 },     { 3, 100, 97, 102 }, { 3, 1000, 971, 1029 },
    };

    SpectrumEngine engine;
    engine.setSampleRate (48000.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "mode " << c.mode << ", bin " << c.bin);
        engine.setSmoothingMode (c.mode);
        EXPECT_EQ (engine.getBinRanges()[(size_t) c.bin], std::pair (c.lo, c.hi));

        // The engine's own computation gives the strategy's ranges.
        const auto fromStrategy = engine.getBinRanges();
        // Recomputing must give exactly the ranges that setSmoothingMode installed.
        engine.computeBinRanges();
        EXPECT_EQ (engine.getBinRanges(), fromStrategy);
    }
}

TEST (SpectrumEngine, SmoothingAveragesEachRangeButLeavesBinZero)
{
    // Smoothing the values v[k] = k: the mean over lo..hi is (lo + hi) / 2.
    SpectrumEngine engine;
    engine.setSampleRate (48000.0);
    engine.setSmoothingMode (1);

    auto values = ramp (4097);
    values[0] = -7.0f;
    engine.smoothInPlace (values);
    // Bin 0 is outside every range, so its -7 survives. Bin 1's range is 1..1, so it keeps 1.
    EXPECT_EQ (values[0], -7.0f);
    EXPECT_EQ (values[1], 1.0f);
    EXPECT_NEAR (values[10], 9.5f, 1.0e-4f);       // 8..11
    EXPECT_NEAR (values[100], 100.5f, 1.0e-3f);    // 89..112
    // (3649 + 4096) / 2 = 3872.5; the upper end is cut at the last bin.
    EXPECT_NEAR (values[4096], 3872.5f, 0.1f);     // 3649..4096

    // The strategy's own smoothing computes the same means.
    auto viaStrategy = ramp (4097);
    viaStrategy[0] = -7.0f;
    // The prefix sums get one more slot than there are bins; the scratch gets one slot per bin.
    std::vector<float> prefixSums (4098), scratch (4097);
    engine.getStrategy().smooth (viaStrategy, engine.getBinRanges(), prefixSums, scratch);
    EXPECT_EQ (viaStrategy, values);
    // The strategy leaves the unsmoothed input in the scratch: bin 100 still holds 100.
    EXPECT_EQ (scratch[100], 100.0f);   // the old values end up in the scratch

    // Within a frame: a bin-centred tone at bin 100 reads 0 dB there, -6.02 dB in bins 99 and
    // 101 and the floor elsewhere; bin 100 then shows the mean over its 24 bins 89..112.
    SpectrumEngine framed;
    framed.decay = 0.0f;
    framed.setSampleRate (48000.0);
    framed.setSmoothingMode (1);
    std::vector<float> primary (4097, -90.0f), secondary (4097, -90.0f);
    const auto tone = binTone (8192, 100, 1.0);
    framed.process (tone, tone, 0, primary, secondary);
    // Of the 24 bins, bin 100 adds 0 dB, bins 99 and 101 add -6.02 dB each, and 21 bins sit at -90
    // dB: the mean is about -79.25 dB.
    EXPECT_NEAR (primary[100], (2.0f * -6.0206f + 21.0f * -90.0f) / 24.0f, 0.05f);
    EXPECT_EQ (secondary[100], -90.0f);
}

TEST (SpectrumEngine, UnknownSmoothingModeKeepsThePreviousSmoothing)
{
    SpectrumEngine engine;
    engine.setSampleRate (48000.0);
    engine.setSmoothingMode (2);
    const auto sixthOctave = engine.getBinRanges();

    // Mode 7 is stored as the current mode, but the mode-2 ranges stay in force.
    engine.setSmoothingMode (7);
    EXPECT_EQ (engine.getSmoothingMode(), 7);
    EXPECT_EQ (engine.getBinRanges(), sixthOctave);

    // A new order re-makes the ranges with the kept strategy.
    engine.prepare (13, -90.0f);
    EXPECT_EQ (engine.getBinRanges(), sixthOctave);

    auto values = ramp (4097);
    engine.smoothInPlace (values);
    // The mode-2 range for bin 100 is 94..105, so the mean is 99.5.
    EXPECT_NEAR (values[100], (94.0f + 105.0f) / 2.0f, 1.0e-3f);

    // Mode 0 stops smoothing in process.
    engine.setSmoothingMode (0);
    engine.decay = 0.0f;
    std::vector<float> primary (4097, -90.0f), secondary (4097, -90.0f);
    const auto tone = binTone (8192, 100, 1.0);
    engine.process (tone, tone, 0, primary, secondary);
    // With mode 0, bin 100 keeps its unsmoothed 0 dB.
    EXPECT_NEAR (primary[100], 0.0f, 0.05f);
}

TEST (SpectrumEngine, IgnoresHistoriesAndArraysOfTheWrongSize)
{
    const auto tone = binTone (8192, 100, 1.0);
    const auto shortHistory = binTone (8191, 100, 1.0);

    struct Case { const char* name; const std::vector<float>& left; const std::vector<float>& right; size_t arraySize; };

    // process expects a history of at least fftSize samples, channels of equal length, and arrays
    // of exactly numBins = 4097.
    const Case cases[] = {
        { "history shorter than the FFT", shortHistory, shortHistory, 4097 },
        { "channels of different length", tone, shortHistory, 4097 },
        { "arrays too short",             tone, tone, 4096 },
        { "arrays too long",              tone, tone, 4098 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SpectrumEngine engine;
        engine.setSmoothingMode (1);
        // The 5 dB sentinel is kept only if process returns without writing anything.
        std::vector<float> primary (c.arraySize, 5.0f), secondary (c.arraySize, 5.0f);
        engine.process (c.left, c.right, 0, primary, secondary);
        EXPECT_EQ (primary, std::vector<float> (c.arraySize, 5.0f));
        EXPECT_EQ (secondary, std::vector<float> (c.arraySize, 5.0f));
    }
}
