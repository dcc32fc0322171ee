// The spectrum view's settings and its analysis pass, driven the way the processor and the
// view's timer drive it: blocks pushed, ticks stepped by hand.

#include "RepaintCounter.h"
#include "SyntheticMouseEvent.h"
#include "views/SpectrumAnalyzer.h"
#include "core/ChannelMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    // 512-sample host blocks at 48 kHz, the sizes most tests below push.
    constexpr double rate = 48000.0;
    constexpr int hostBlock = 512;

    // A shown analyser of 900 x 400 at 48 kHz.
    struct ShownAnalyzer
    {
        // Visible and sized, because a hidden analyser analyses nothing (see the suspension test);
        // the empty tick comes before any samples.
        ShownAnalyzer()
        {
            analyzer.setVisible (true);
            analyzer.setSize (900, 400);
            analyzer.setSampleRate (rate);
            analyzer.timerCallback();
        }

        SpectrumAnalyzer analyzer;
    };

    // A sine of the given frequency in cycles per sample, continued across blocks.
    struct ToneSource
    {
        // The tone's frequency as a fraction of the rate: 0.01 at 48 kHz is 480 Hz.
        double cyclesPerSample;
        float amplitude = 0.5f;
        // The running sample index keeps the phase across calls, so that consecutive blocks join
        // without a jump.
        long position = 0;

        juce::AudioBuffer<float> next (int numSamples, int numChannels = 2)
        {
            juce::AudioBuffer<float> block (numChannels, numSamples);

            for (int i = 0; i < numSamples; ++i)
            {
                // Each channel gets the same value: in mid/side the side of a ToneSource block is
                // silent.
                const auto v = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * cyclesPerSample * (double) (position + i));

                for (int ch = 0; ch < numChannels; ++ch)
                    block.setSample (ch, i, v);
            }

            position += numSamples;
            return block;
        }
    };

    // Uniform noise in [-amplitude, amplitude), drawn channel 0 first, then channel 1; the two
    // channels differ, and a given seed always yields the same blocks.
    juce::AudioBuffer<float> noiseBlock (juce::Random& random, int numSamples, float amplitude)
    {
        juce::AudioBuffer<float> block (2, numSamples);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                block.setSample (ch, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));

        return block;
    }

    bool allFinite (const std::vector<float>& values)
    {
        return std::all_of (values.begin(), values.end(), [] (float v) { return std::isfinite (v); });
    }

    // The highest level relative to the peak among bins 50 or more bins away from toneBin.
    float worstFarLeakageDb (const std::vector<float>& db, double toneBin)
    {
        const auto peak = *std::max_element (db.begin(), db.end());
        // -1000 is returned when no bin lies 50 or more bins from the tone.
        auto worst = -1000.0f;

        for (size_t k = 0; k < db.size(); ++k)
            if (std::abs ((double) k - toneBin) >= 50.0)
                worst = std::max (worst, db[k] - peak);

        return worst;
    }
}

//==============================================================================
TEST (SpectrumAnalyzerSettings, SettersClampWhatTheyMustAndIgnoreNonFiniteValues)
{
    SpectrumAnalyzer analyzer;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    struct IntCase { int given, expected; };

    // Overlap is clamped to 2..8; 3 is kept although it is not a power of two.
    for (const auto& c : { IntCase { 1, 2 }, { 16, 8 }, { 3, 3 }, { -5, 2 } })
    {
        analyzer.setOverlapFactor (c.given);
        EXPECT_EQ (analyzer.getOverlapFactor(), c.expected) << "overlap " << c.given;
    }

    // Order is clamped to 11..14, so the FFT size ranges from 2048 to 16384.
    for (const auto& c : { IntCase { 10, 11 }, { 15, 14 }, { 12, 12 }, { -1, 11 }, { 1000, 14 } })
    {
        analyzer.setFftOrder (c.given);
        EXPECT_EQ (analyzer.getFftOrder(), c.expected) << "order " << c.given;
        EXPECT_EQ (analyzer.getFftSize(), 1 << c.expected);
    }

    struct FloatCase { float given, expected; };

    // The cases run in order: the NaN and infinite decays keep the 0.7 set by the case before
    // them, not the starting 0.5.
    analyzer.setCurveDecay (0.5f);
    for (const auto& c : { FloatCase { 1.5f, 1.0f }, { -0.5f, 0.0f }, { 0.7f, 0.7f }, { nan, 0.7f }, { inf, 0.7f } })
    {
        analyzer.setCurveDecay (c.given);
        EXPECT_EQ (analyzer.getCurveDecay(), c.expected) << "decay " << c.given;
        EXPECT_EQ (analyzer.getEngine().decay, c.expected);
    }

    // The slope is clamped to ±9 dB, and each accepted value also reaches the engine.
    for (const auto& c : { FloatCase { -12.0f, -9.0f }, { 12.0f, 9.0f }, { 4.5f, 4.5f }, { nan, 4.5f }, { -inf, 4.5f } })
    {
        analyzer.setSlopeDb (c.given);
        EXPECT_EQ (analyzer.getSlopeDb(), c.expected) << "slope " << c.given;
        EXPECT_EQ (analyzer.getEngine().slopeDb, c.expected);
    }

    struct RangeCase { float lo, hi, expectedLo, expectedHi; };

    // The pair is reset first, because the cases depend on the values left by the previous ones.
    analyzer.setFreqRange (20.0f, 20000.0f);
    // A zero low frequency becomes 1 Hz, and a high frequency not above the low one becomes low +
    // 1 Hz (500 and 100 give 500 and 501); a non-finite bound leaves the whole pair unchanged.
    for (const auto& c : { RangeCase { 0.0f, 0.0f, 1.0f, 2.0f }, { 30.0f, 18000.0f, 30.0f, 18000.0f },
                           { 500.0f, 100.0f, 500.0f, 501.0f }, { nan, 100.0f, 500.0f, 501.0f }, { 10.0f, inf, 500.0f, 501.0f } })
    {
        analyzer.setFreqRange (c.lo, c.hi);
        EXPECT_EQ (analyzer.getMinFreq(), c.expectedLo) << "frequencies " << c.lo << " " << c.hi;
        EXPECT_EQ (analyzer.getMaxFreq(), c.expectedHi);
    }

    // The top is kept at least 1 dB above the floor (-50 and -60 give -50 and -49); a non-finite
    // bound leaves both unchanged. The engine's floor follows the low bound.
    for (const auto& c : { RangeCase { -50.0f, -60.0f, -50.0f, -49.0f }, { -90.0f, 6.0f, -90.0f, 6.0f },
                           { nan, 0.0f, -90.0f, 6.0f }, { -80.0f, nan, -90.0f, 6.0f }, { -inf, 0.0f, -90.0f, 6.0f } })
    {
        analyzer.setDbRange (c.lo, c.hi);
        EXPECT_EQ (analyzer.getMinDb(), c.expectedLo) << "levels " << c.lo << " " << c.hi;
        EXPECT_EQ (analyzer.getMaxDb(), c.expectedHi);
        EXPECT_EQ (analyzer.getEngine().floorDb, c.expectedLo);
    }
}

TEST (SpectrumAnalyzerSettings, FftOrderSizesTheArraysHistoryQueuesAndHop)
{
    SpectrumAnalyzer analyzer;
    analyzer.setOverlapFactor (8);

    for (const auto order : { 11, 13, 14 })
    {
        SCOPED_TRACE (order);
        analyzer.setFftOrder (order);
        const auto size = 1 << order;

        EXPECT_EQ (analyzer.getNumBins(), size / 2 + 1);
        // With overlap 8 the hop is size / 8: 256 samples at order 11.
        EXPECT_EQ (analyzer.getHopSize(), size / 8);
        EXPECT_EQ (analyzer.getEngine().getFftSize(), size);
        EXPECT_EQ (analyzer.getPrimaryDb().size(), (size_t) size / 2 + 1);
        EXPECT_EQ (analyzer.getPeakHold().getPrimaryHold().size(), (size_t) size / 2 + 1);
        EXPECT_EQ (analyzer.getGhost().getPrimaryDb().size(), (size_t) size / 2 + 1);

        // Both histories keep a whole frame behind the oldest sample a pop can bring.
        EXPECT_EQ (analyzer.getGhost().getFifo().getHistorySize(), size + 32767);
        EXPECT_EQ (analyzer.getGhost().getFifo().getCapacity(), 2 * size);
        // A size change also resets every level to the floor.
        EXPECT_TRUE (std::all_of (analyzer.getPrimaryDb().begin(), analyzer.getPrimaryDb().end(),
                                  [&] (float v) { return v == analyzer.getMinDb(); }));
    }
}

TEST (SpectrumAnalyzerSettings, ChannelModeOtherThanOneOrTwoBecomesMidSideAndRestartsTheDisplay)
{
    ShownAnalyzer shown;
    auto& analyzer = shown.analyzer;
    ToneSource tone { 0.01 };

    // 40 ticks of a 480 Hz tone lift the levels above -30 dB, so the reset afterwards can be seen.
    for (int i = 0; i < 40; ++i)
    {
        analyzer.pushSamples (tone.next (hostBlock));
        analyzer.timerCallback();
    }

    ASSERT_GT (*std::max_element (analyzer.getPrimaryDb().begin(), analyzer.getPrimaryDb().end()), -30.0f);

    // Values 1 and 2 are kept; any other value, 5 and -1 included, becomes 0.
    for (const auto& [given, expected] : { std::pair { 5, 0 }, { 1, 1 }, { 2, 2 }, { -1, 0 }, { 0, 0 } })
    {
        analyzer.setChannelMode (given);
        EXPECT_EQ (analyzer.getEngine().channelMode, expected) << given;
    }

    EXPECT_TRUE (analyzer.getPrimaryPath().isEmpty());
    EXPECT_EQ (*std::max_element (analyzer.getPrimaryDb().begin(), analyzer.getPrimaryDb().end()), analyzer.getMinDb());
}

TEST (SpectrumAnalyzerSettings, AuditionBandWithoutACallbackDoesNothingAndWithOneForwardsItsValues)
{
    SpectrumAnalyzer analyzer;
    // With no callback set, the call returns quietly.
    analyzer.auditionBand (true, 450.0f, 1.5f);

    std::vector<std::tuple<bool, float, float>> calls;
    analyzer.onBandAudition = [&] (bool on, float hz, float q) { calls.emplace_back (on, hz, q); };
    analyzer.auditionBand (true, 450.0f, 1.5f);
    analyzer.auditionBand (false, 1000.0f, 1.0f);

    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0], std::make_tuple (true, 450.0f, 1.5f));
    EXPECT_EQ (calls[1], std::make_tuple (false, 1000.0f, 1.0f));
    // Auditioning selects no band.
    EXPECT_EQ (analyzer.getSelectedBand(), -1);
}

TEST (SpectrumAnalyzerSettings, TheFullscreenSwitchReportsClicksButNotStatesSetByCode)
{
    SpectrumAnalyzer analyzer;
    std::vector<bool> requests;
    analyzer.onFullscreenToggled = [&] (bool on) { requests.push_back (on); };

    // The fullscreen toggle is the analyser's only child component.
    ASSERT_EQ (analyzer.getNumChildComponents(), 1);
    auto* toggle = dynamic_cast<juce::Button*> (analyzer.getChildComponent (0));
    ASSERT_NE (toggle, nullptr);

    analyzer.setSize (900, 400);
    // At a width of 900 the button sits 26 px in from the right edge (854 + 20 = 874) and 28 px
    // down.
    EXPECT_EQ (toggle->getBounds(), juce::Rectangle<int> (854, 28, 20, 20));

    // Set by code: the state changes but the callback is not told.
    analyzer.setFullscreenButtonState (true);
    EXPECT_TRUE (toggle->getToggleState());
    EXPECT_TRUE (requests.empty());

    // A synchronous notification is what a click sends, so each change is reported, in order.
    toggle->setToggleState (false, juce::sendNotificationSync);   // what a click does
    toggle->setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (requests, (std::vector<bool> { false, true }));
}

//==============================================================================
TEST (SpectrumAnalyzerPass, EveryFrameOfAToneHalfABinOffCentreIsCleanFarFromTheTone)
{
    // However many host blocks a tick pops, each frame must be exactly the FFT-size samples
    // that end at its sample: a frame mixed with newer samples has a discontinuity and a
    // broadband floor some 40 dB down. With the decay at 1 the levels keep the highest value
    // any frame gave, so one check covers every frame, the ghost's too.
    struct PopPattern { const char* name; int blocksPerTick; };

    // 27 runs: three orders, three overlaps and three amounts of samples per tick.
    for (const auto order : { 11, 13, 14 })
    {
        for (const auto overlap : { 2, 4, 8 })
        {
            for (const auto pattern : { PopPattern { "one block", 1 }, { "three blocks", 3 }, { "a full queue", 0 } })
            {
                SCOPED_TRACE (testing::Message() << "order " << order << ", overlap " << overlap << ", " << pattern.name);

                ShownAnalyzer shown;
                auto& analyzer = shown.analyzer;
                analyzer.setFftOrder (order);
                analyzer.setOverlapFactor (overlap);
                analyzer.setDbRange (-250.0f, 3.0f);
                analyzer.setCurveDecay (0.0f);

                const auto fftSize = 1 << order;
                // Half a bin above bin fftSize / 8, e.g. 256.5 at order 11.
                const auto toneBin = fftSize / 8 + 0.5;
                ToneSource tone { toneBin / fftSize };
                ToneSource ghostTone { toneBin / fftSize };

                // A full queue holds 2 * fftSize - 1 samples.
                const auto blocksPerTick = pattern.blocksPerTick > 0 ? pattern.blocksPerTick : (2 * fftSize - 1) / hostBlock;

                // Whole ticks are pushed until at least numSamples have gone in, so a run can
                // overshoot by up to one tick.
                const auto runTicks = [&] (int numSamples)
                {
                    for (int produced = 0; produced < numSamples;)
                    {
                        for (int b = 0; b < blocksPerTick; ++b)
                        {
                            analyzer.pushSamples (tone.next (hostBlock));
                            analyzer.pushGhostSamples (ghostTone.next (hostBlock));
                            produced += hostBlock;
                        }

                        analyzer.timerCallback();
                    }
                };

                // First the frames that still reach into the silence before the tone.
                runTicks (2 * fftSize);
                analyzer.setCurveDecay (1.0f);
                runTicks (4 * fftSize);

                // A frame that mixed in newer samples would show a floor around 40 dB down; a
                // clean window keeps every bin 50 or more away at least 100 dB under the peak.
                EXPECT_LE (worstFarLeakageDb (analyzer.getPrimaryDb(), toneBin), -100.0f);
                EXPECT_LE (worstFarLeakageDb (analyzer.getGhost().getPrimaryDb(), toneBin), -100.0f);
                // A 0.5 tone lies well above -12 dB, so the run did analyse it.
                EXPECT_GT (*std::max_element (analyzer.getPrimaryDb().begin(), analyzer.getPrimaryDb().end()), -12.0f);
            }
        }
    }
}

TEST (SpectrumAnalyzerPass, TonalTransientMainSpectraDoNotDependOnTheSideChain)
{
    ShownAnalyzer withGhost, withoutGhost;
    juce::Random mainNoise (7), sideNoise (99);

    // Both analysers get the same main noise; only withGhost gets a louder, differently seeded
    // side chain.
    for (auto* analyzer : { &withGhost.analyzer, &withoutGhost.analyzer })
        analyzer->setChannelMode (ChannelMode::tonalTransient);

    for (int tick = 0; tick < 60; ++tick)
    {
        const auto block = noiseBlock (mainNoise, 768, 0.3f);
        withGhost.analyzer.pushSamples (block);
        withoutGhost.analyzer.pushSamples (block);
        withGhost.analyzer.pushGhostSamples (noiseBlock (sideNoise, 768, 0.9f));

        withGhost.analyzer.timerCallback();
        withoutGhost.analyzer.timerCallback();
    }

    EXPECT_EQ (withGhost.analyzer.getPrimaryDb(), withoutGhost.analyzer.getPrimaryDb());
    EXPECT_EQ (withGhost.analyzer.getSecondaryDb(), withoutGhost.analyzer.getSecondaryDb());
    // The ghosts must differ, since one of them received samples and the other did not.
    EXPECT_NE (withGhost.analyzer.getGhost().getPrimaryDb(), withoutGhost.analyzer.getGhost().getPrimaryDb());
}

TEST (SpectrumAnalyzerPass, AMonoSideChainIsAnalysedAsIdenticalLeftAndRight)
{
    ShownAnalyzer shown;
    auto& analyzer = shown.analyzer;
    juce::Random random (8);
    ToneSource tone { 0.01 };

    for (int tick = 0; tick < 20; ++tick)
    {
        analyzer.pushSamples (tone.next (1024));
        juce::AudioBuffer<float> mono (1, 1024);

        // Noise in [-0.15, 0.15) on a single channel.
        for (int i = 0; i < 1024; ++i)
            mono.setSample (0, i, 0.3f * (random.nextFloat() - 0.5f));

        analyzer.pushGhostSamples (mono);
        analyzer.timerCallback();
    }

    // Mid/side: the mono side chain is all mid, its side is silent.
    const auto& ghostMid = analyzer.getGhost().getPrimaryDb();
    const auto& ghostSide = analyzer.getGhost().getSecondaryDb();
    EXPECT_GT (*std::max_element (ghostMid.begin(), ghostMid.end()), -60.0f);
    EXPECT_EQ (*std::max_element (ghostSide.begin(), ghostSide.end()), analyzer.getMinDb());
}

TEST (SpectrumAnalyzerPass, FramesComeOnceEveryHopWhateverTheTickSize)
{
    // Hop 2048 at 768 new samples per tick: frames on three of every eight ticks.
    ShownAnalyzer shown;
    auto& analyzer = shown.analyzer;
    analyzer.setPeakHold (true);
    juce::Random random (3);

    std::vector<bool> framed;

    for (int tick = 0; tick < 16; ++tick)
    {
        const auto pathBefore = analyzer.getPrimaryPath();
        analyzer.pushSamples (noiseBlock (random, 768, 0.8f));
        analyzer.timerCallback();
        // The path changes only when a frame came, because each frame of fresh noise has a
        // different shape.
        framed.push_back (analyzer.getPrimaryPath() != pathBefore);
    }

    const std::vector<bool> expected { false, false, true, false, false, true, false, true,
                                       false, false, true, false, false, true, false, true };
    EXPECT_EQ (framed, expected);
}

TEST (SpectrumAnalyzerPass, NonFiniteSamplesDoNotStickInAnyMode)
{
    for (const auto mode : { ChannelMode::midSide, ChannelMode::leftRight, ChannelMode::tonalTransient })
    {
        SCOPED_TRACE (mode);
        ShownAnalyzer shown;
        auto& analyzer = shown.analyzer;
        analyzer.setChannelMode (mode);
        analyzer.setPeakHold (true);
        // 100 / 4096 cycles per sample lands on bin 100 when the FFT size is 4096.
        ToneSource tone { 100.0 / 4096.0, 0.5f };

        for (int i = 0; i < 20; ++i)
        {
            analyzer.pushSamples (tone.next (hostBlock));
            analyzer.timerCallback();
        }

        // A NaN and infinities of both signs in both channels, sent to the main and side-chain
        // inputs alike.
        auto poisoned = tone.next (hostBlock);
        poisoned.setSample (0, 10, std::numeric_limits<float>::quiet_NaN());
        poisoned.setSample (1, 20, std::numeric_limits<float>::infinity());
        poisoned.setSample (0, 30, -std::numeric_limits<float>::infinity());
        analyzer.pushSamples (poisoned);
        analyzer.pushGhostSamples (poisoned);
        analyzer.timerCallback();

        EXPECT_TRUE (allFinite (analyzer.getPrimaryDb()));
        EXPECT_TRUE (allFinite (analyzer.getSecondaryDb()));
        EXPECT_TRUE (allFinite (analyzer.getGhost().getPrimaryDb()));
        EXPECT_TRUE (allFinite (analyzer.getPeakHold().getPrimaryHold()));
        // The glow must stay in its 0..1 range even after the bad frame.
        EXPECT_GE (analyzer.getGlowLevel(), 0.0f);
        EXPECT_LE (analyzer.getGlowLevel(), 1.0f);

        // Once the bad samples have left the frames, the tone is back on the curves that carry
        // it (in TRN the steady tone is tonal: the secondary curve, through the running average).
        for (int i = 0; i < 80; ++i)
        {
            analyzer.pushSamples (tone.next (hostBlock));
            analyzer.timerCallback();
        }

        const auto toneBin = (size_t) std::lround (100.0 / 4096.0 * analyzer.getFftSize());

        // In TRN the steady tone sits on the secondary curve, so the primary curve is checked only
        // in the other modes.
        if (mode != ChannelMode::tonalTransient)
        {
            EXPECT_GT (analyzer.getPrimaryDb()[toneBin], -20.0f);
        }

        // The tone is the same on both channels, so its mid/side secondary curve (the side) is
        // silent and is not checked.
        if (mode != ChannelMode::midSide)
        {
            EXPECT_GT (analyzer.getSecondaryDb()[toneBin], -20.0f);
        }
    }
}

TEST (SpectrumAnalyzerPass, FrozenOrHiddenAnalysesNothingDropsTheSideChainAndAsksNoRepaint)
{
    struct Suspension { const char* name; std::function<void (SpectrumAnalyzer&, juce::Component&, bool)> apply; };

    // Three ways to suspend the view: freezing it, hiding it, or hiding its parent.
    const Suspension suspensions[] {
        { "frozen", [] (SpectrumAnalyzer& a, juce::Component&, bool on) { a.setFrozen (on); } },
        { "hidden", [] (SpectrumAnalyzer& a, juce::Component&, bool on) { a.setVisible (! on); } },
        { "parent hidden", [] (SpectrumAnalyzer&, juce::Component& parent, bool on) { parent.setVisible (! on); } },
    };

    for (const auto& suspension : suspensions)
    {
        SCOPED_TRACE (suspension.name);
        juce::Component parent;
        parent.setVisible (true);
        parent.setSize (900, 400);

        SpectrumAnalyzer analyzer;
        parent.addAndMakeVisible (analyzer);
        analyzer.setSize (900, 400);
        analyzer.setSampleRate (rate);
        analyzer.timerCallback();

        int repaints = 0;
        // RepaintCounter is given the repaints variable and adds to it, so the test can check
        // whether repaints were asked for.
        analyzer.setCachedComponentImage (new RepaintCounter (repaints));
        ToneSource tone { 0.02 };

        suspension.apply (analyzer, parent, true);
        // Reset after suspending, because suspending may itself ask for a repaint.
        repaints = 0;

        for (int tick = 0; tick < 12; ++tick)
        {
            analyzer.pushSamples (tone.next (1024));
            analyzer.pushGhostSamples (tone.next (1024));
            analyzer.timerCallback();

            // The side chain is dropped at each suspended tick, so it never piles up in the queue.
            EXPECT_EQ (analyzer.getGhost().getFifo().getNumQueued(), 0);
        }

        EXPECT_EQ (repaints, 0);
        EXPECT_EQ (*std::max_element (analyzer.getPrimaryDb().begin(), analyzer.getPrimaryDb().end()), analyzer.getMinDb());
        EXPECT_TRUE (analyzer.getPrimaryPath().isEmpty());

        // Back on, the first frame already shows the tone the history kept meanwhile.
        suspension.apply (analyzer, parent, false);
        // Reset after resuming, so only repaints asked for by the analysis are counted.
        repaints = 0;
        analyzer.pushSamples (tone.next (2048));
        analyzer.timerCallback();

        // A single 2048-sample push is enough because the history kept filling during the
        // suspension.
        EXPECT_GT (*std::max_element (analyzer.getPrimaryDb().begin(), analyzer.getPrimaryDb().end()), -15.0f);
        EXPECT_GT (repaints, 0);
    }
}

TEST (SpectrumAnalyzerPass, ATickWithoutNewSamplesChangesNothing)
{
    ShownAnalyzer shown;
    auto& analyzer = shown.analyzer;
    // Moving the pointer onto the plot activates the probe.
    analyzer.mouseMove (syntheticMouseEvent (analyzer, { 400.0f, 200.0f }));
    ASSERT_TRUE (analyzer.getProbe().isActive());

    analyzer.pushSamples (ToneSource { 0.01 }.next (100));
    analyzer.timerCallback();
    // 100 samples make no frame, yet the tick takes one probe reading.
    ASSERT_EQ (analyzer.getProbe().getNumReadings(), 1);

    int repaints = 0;
    analyzer.setCachedComponentImage (new RepaintCounter (repaints));
    repaints = 0;

    analyzer.timerCallback();
    // The rate is applied at the next tick and passed to the engine, but no repaint is asked for.
    analyzer.setSampleRate (44100.0);   // a new rate alone shows nothing until the next frame
    analyzer.timerCallback();

    EXPECT_EQ (repaints, 0);
    EXPECT_EQ (analyzer.getProbe().getNumReadings(), 1);
    EXPECT_EQ (analyzer.getAppliedSampleRate(), 44100.0);
    EXPECT_EQ (analyzer.getEngine().sampleRate, 44100.0);

    // New samples without a frame: only the probe's range bars at the plot's left edge change.
    analyzer.pushSamples (ToneSource { 0.01 }.next (100));
    // 200 samples in all, still no frame: one repaint, for the probe's range bars only.
    analyzer.timerCallback();
    EXPECT_EQ (analyzer.getProbe().getNumReadings(), 2);
    EXPECT_EQ (repaints, 1);
}

//==============================================================================
TEST (SpectrumAnalyzerGlow, InspectsTheBinsUpToTwentyHertz)
{
    struct Case { double rate; int fftSize; int expectedTop; };

    // The top bin is roughly 20 Hz divided by the bin width: 44100 / 8192 ≈ 5.38 Hz per bin gives
    // about 3.7 bins, and 4 is expected; 8000 / 16384 ≈ 0.49 Hz gives about 40.96, and 41 is
    // expected; a rate of 0 gives 20.
    for (const auto& c : { Case { 44100.0, 8192, 4 }, { 48000.0, 2048, 1 }, { 48000.0, 16384, 7 },
                           { 8000.0, 16384, 41 }, { 0.0, 8192, 20 }, { 192000.0, 2048, 1 } })
        EXPECT_EQ (SpectrumAnalyzer::glowTopBin (c.rate, c.fftSize, c.fftSize / 2 + 1), c.expectedTop)
            << c.rate << " Hz, " << c.fftSize;

    // Even with a single bin the result is 1.
    EXPECT_EQ (SpectrumAnalyzer::glowTopBin (48000.0, 2048, 1), 1);   // never below 1
}

TEST (SpectrumAnalyzerGlow, RisesFastFallsSlowlyAndStaysWithinZeroAndOne)
{
    struct Case { float glow, strongestDb, expected; };

    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // The level's target runs linearly from 0 at -20 dB to 1 at -1 dB and above; the glow rises
    // 0.6 of the way to its target (0 to 0.6, or 0 to 0.3 toward 0.5) and falls 0.05 of the way (1
    // to 0.95, or 0.4 to 0.38 when a NaN counts as dark).
    for (const auto& c : { Case { 0.0f, 0.0f, 0.6f },          // full level: 0.6 of the way up
                           { 0.0f, -1.0f, 0.6f },
                           { 0.0f, -20.0f, 0.0f },
                           { 0.0f, -10.5f, 0.3f },         // half lit, rising
                           { 1.0f, -90.0f, 0.95f },        // falls 5 % of the way
                           { 0.5f, -10.5f, 0.5f },
                           { 0.0f, 1000.0f, 0.6f },
                           { 0.4f, nan, 0.38f },           // taken as dark
                           { nan, 0.0f, 1.0f } })
        EXPECT_NEAR (SpectrumAnalyzer::nextGlowLevel (c.glow, c.strongestDb), c.expected, 1e-6f)
            << c.glow << ", " << c.strongestDb;
}

TEST (SpectrumAnalyzerGlow, AFullScaleLowToneLightsItToPointSixOnTheFirstFrame)
{
    // Frozen, the history keeps filling: the first frame after unfreezing is all tone.
    ShownAnalyzer shown;
    auto& analyzer = shown.analyzer;
    // A 12 Hz tone at full scale, below 20 Hz, so it falls in the bins that drive the glow.
    ToneSource tone { 12.0 / rate, 1.0f };

    analyzer.setFrozen (true);
    // Frozen, the 9000 samples fill the history but make no frame.
    analyzer.pushSamples (tone.next (9000));
    analyzer.timerCallback();
    analyzer.setFrozen (false);

    // One sample short of a hop: no frame, so the glow stays at 0.
    analyzer.pushSamples (tone.next (analyzer.getHopSize() - 1));
    analyzer.timerCallback();
    EXPECT_EQ (analyzer.getGlowLevel(), 0.0f);

    analyzer.pushSamples (tone.next (1));
    analyzer.timerCallback();
    // The hop is now complete: one full-level frame lifts the glow 0.6 of the way from 0 toward 1.
    EXPECT_NEAR (analyzer.getGlowLevel(), 0.6f, 1e-6f);
}
