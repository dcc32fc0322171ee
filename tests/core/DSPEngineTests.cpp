// The engine around the split: gain and its ramp, dry/wet, bypass, peaks, transient length,
// strategy hand-over and the host's block and channel counts.

#include "AudioTestHelpers.h"
#include "core/ChannelModeStrategies.h"
#include "core/qVextrelDSP.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
    float dbToGain (float db) { return std::pow (10.0f, db * 0.05f); }

    /** The transient split with only the transient part on: the output carries e per sample. */
    void prepareTransientOnly (qVextrelDSP& dsp)
    {
        dsp.setChannelMode (ChannelMode::tonalTransient);
        dsp.setOutputSecondaryEnabled (false);
        dsp.prepare (makeSpec());
    }

    juce::AudioBuffer<float> process (qVextrelDSP& dsp, float left, float right, int numSamples = blockSize)
    {
        auto buffer = makeConstantBuffer ({ left, right }, numSamples);
        dsp.process (buffer);
        return buffer;
    }
}

TEST (DSPEngine, UnpreparedOrBypassedLeavesTheBufferBitForBit)
{
    for (const bool prepare : { false, true })
    {
        qVextrelDSP dsp;
        dsp.setGainDb (-20.0f);
        dsp.setChannelMode (ChannelMode::leftRight);

        if (prepare)
        {
            dsp.prepare (makeSpec());
            dsp.setChannelMode (ChannelMode::tonalTransient);
            dsp.setBypass (true);
        }

        juce::AudioBuffer<float> input (2, blockSize);
        fillSine (input, 440.0, 0.8f, sampleRate);
        auto output = input;
        dsp.process (output);

        EXPECT_TRUE (buffersIdentical (input, output));
        EXPECT_TRUE (dsp.hasPendingStrategy());
        EXPECT_EQ (dsp.getMidPeakDb(), -100.0f);
    }
}

TEST (DSPEngine, GainSetBeforePrepareAppliesFromTheFirstSample)
{
    qVextrelDSP dsp;
    dsp.setGainDb (-6.0f);
    dsp.prepare (makeSpec());

    const auto out = process (dsp, 0.5f, 0.25f);
    EXPECT_NEAR (out.getSample (0, 0), 0.5f * dbToGain (-6.0f), 1.0e-6f);
    EXPECT_NEAR (out.getSample (1, blockSize - 1), 0.25f * dbToGain (-6.0f), 1.0e-6f);
}

TEST (DSPEngine, GainChangeRampsOverFiftyMillisecondsFromTheGainInForce)
{
    // A prepare must not reset the ramp to unity: after a re-prepare at -20 dB, a change to
    // 0 dB glides from 0.1 to 1 over 2400 samples (50 ms at 48 kHz).
    qVextrelDSP dsp;
    dsp.setGainDb (-20.0f);
    dsp.prepare (makeSpec (2, 4096));
    process (dsp, 1.0f, 1.0f);
    dsp.prepare (makeSpec (2, 4096));

    dsp.setGainDb (0.0f);
    const auto out = process (dsp, 1.0f, 1.0f, 4096);
    const auto step = 0.9f / 2400.0f;

    EXPECT_NEAR (out.getSample (0, 0), 0.1f + step, 1.0e-5f);
    EXPECT_NEAR (out.getSample (0, 1199), 0.1f + 1200.0f * step, 1.0e-4f);
    EXPECT_NEAR (out.getSample (0, 2399), 1.0f, 1.0e-5f);
    EXPECT_FLOAT_EQ (out.getSample (0, 4095), 1.0f);
}

TEST (DSPEngine, DryWetBlendsTheUngainedInputWithTheGainedOne)
{
    struct Case { float wet; float expected; };

    // Gain -20 dB: wet = 0.1 x, dry = x; linear blend (1 - w) dry + w wet.
    for (const auto& c : { Case { 0.0f, 0.5f }, Case { 0.5f, 0.275f }, Case { 1.0f, 0.05f }, Case { 3.0f, 0.05f }, Case { -1.0f, 0.5f } })
    {
        SCOPED_TRACE (c.wet);
        qVextrelDSP dsp;
        dsp.setGainDb (-20.0f);
        dsp.setDryWet (c.wet);
        dsp.setOutputSecondaryEnabled (false);   // the split still acts: L = R = mid
        dsp.prepare (makeSpec());

        const auto out = process (dsp, 0.5f, 0.5f);
        EXPECT_NEAR (out.getSample (0, 100), c.expected, 1.0e-6f);
        EXPECT_NEAR (out.getSample (1, 100), c.expected, 1.0e-6f);
    }
}

TEST (DSPEngine, NonFiniteSettingsAreIgnored)
{
    qVextrelDSP dsp;
    dsp.setGainDb (-6.0f);
    dsp.setDryWet (1.0f);
    dsp.setTransientLength (2.0f);
    dsp.prepare (makeSpec());

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    dsp.setGainDb (nan);
    dsp.setDryWet (nan);
    dsp.setTransientLength (inf);
    dsp.setTransientLength (-1.0f);

    const auto out = process (dsp, 0.5f, 0.5f);
    EXPECT_NEAR (out.getSample (0, 10), 0.5f * dbToGain (-6.0f), 1.0e-6f);
    EXPECT_FLOAT_EQ (dsp.getFastCoefficient(), qVextrelDSP::fastCoefficientFor (sampleRate, 2.0f));
}

TEST (DSPEngine, PeaksOfMidAndSide)
{
    struct Case { const char* name; float left, right; float midDb, sideDb; };

    const Case cases[] = {
        { "in phase full scale", 1.0f, 1.0f, 0.0f, -100.0f },
        { "opposite phase",      0.5f, -0.5f, -100.0f, -6.0206f },
        { "silence",             0.0f, 0.0f, -100.0f, -100.0f },
        { "half and quarter",    0.5f, 0.25f, -8.5194f, -18.0618f },   // mid 0.375, side 0.125
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qVextrelDSP dsp;
        dsp.prepare (makeSpec());
        process (dsp, c.left, c.right, 509);   // not a multiple of eight
        EXPECT_NEAR (dsp.getMidPeakDb(), c.midDb, 1.0e-3f);
        EXPECT_NEAR (dsp.getSidePeakDb(), c.sideDb, 1.0e-3f);
    }
}

TEST (DSPEngine, PeakFoundInTheTailAfterTheLastRunOfEight)
{
    qVextrelDSP dsp;
    dsp.prepare (makeSpec());
    auto buffer = makeConstantBuffer ({ 0.0f, 0.0f }, 21);
    buffer.setSample (0, 20, 0.5f);
    buffer.setSample (1, 20, 0.5f);
    dsp.process (buffer);
    EXPECT_NEAR (dsp.getMidPeakDb(), -6.0206f, 1.0e-3f);
}

TEST (DSPEngine, OneChannelBufferIsGainedButNotSplitAndKeepsThePeaks)
{
    qVextrelDSP dsp;
    dsp.setGainDb (-20.0f);
    dsp.setOutputPrimaryEnabled (false);
    dsp.prepare (makeSpec());
    process (dsp, 1.0f, 1.0f);
    const auto midBefore = dsp.getMidPeakDb();

    auto mono = makeConstantBuffer ({ 0.5f });
    dsp.process (mono);

    EXPECT_NEAR (mono.getSample (0, 3), 0.05f, 1.0e-6f);
    EXPECT_EQ (dsp.getMidPeakDb(), midBefore);
}

TEST (DSPEngine, TransientLengthIsKeptAndDerivedAtEveryRate)
{
    qVextrelDSP dsp;
    EXPECT_FLOAT_EQ (dsp.getFastCoefficient(), 0.02f);

    // A length set before the first prepare takes effect at that prepare...
    dsp.setTransientLength (5.0f);
    dsp.prepare (makeSpec());
    EXPECT_FLOAT_EQ (dsp.getFastCoefficient(), 1.0f - std::exp (-1.0f / 240.0f));

    // ...follows a new sample rate...
    dsp.prepare (makeSpec (2, blockSize, 96000.0));
    EXPECT_FLOAT_EQ (dsp.getFastCoefficient(), 1.0f - std::exp (-1.0f / 480.0f));

    // ...and a change while prepared applies from the next block.
    dsp.setTransientLength (1.0f);
    process (dsp, 0.1f, 0.1f);
    EXPECT_FLOAT_EQ (dsp.getFastCoefficient(), 1.0f - std::exp (-1.0f / 96.0f));
}

TEST (DSPEngine, OnlyTheLastOfSeveralModeChangesBecomesCurrent)
{
    qVextrelDSP dsp;
    dsp.prepare (makeSpec());
    dsp.setChannelMode (ChannelMode::leftRight);
    dsp.setChannelMode (ChannelMode::tonalTransient);
    dsp.setChannelMode (ChannelMode::leftRight);
    EXPECT_TRUE (dynamic_cast<const MidSideStrategy*> (dsp.getCurrentStrategy()) != nullptr);

    process (dsp, 0.5f, 0.25f);
    EXPECT_FALSE (dsp.hasPendingStrategy());
    EXPECT_TRUE (dynamic_cast<const LRStereoStrategy*> (dsp.getCurrentStrategy()) != nullptr);

    // Many changes, each adopted by a block: the parked strategies are freed by the next change.
    for (int i = 0; i < 50; ++i)
    {
        dsp.setChannelMode (i % 3);
        process (dsp, 0.5f, 0.25f, 16);
    }

    EXPECT_TRUE (dynamic_cast<const LRStereoStrategy*> (dsp.getCurrentStrategy()) != nullptr);
}

TEST (DSPEngine, ModeChangeKeepsTheEnvelopes)
{
    // Leaving and re-entering the transient split continues from its envelopes.
    qVextrelDSP dsp;
    prepareTransientOnly (dsp);
    const auto first = process (dsp, 0.5f, 0.5f);

    dsp.setChannelMode (ChannelMode::midSide);
    process (dsp, 0.0f, 0.0f);
    dsp.setChannelMode (ChannelMode::tonalTransient);
    const auto again = process (dsp, 0.5f, 0.5f);

    // Had the envelopes restarted, the first sample would carry e = 0.985 again.
    EXPECT_NEAR (first.getSample (0, 0), 0.5f * 0.985f, 1.0e-5f);
    EXPECT_LT (again.getSample (0, 0), first.getSample (0, 0) - 0.01f);
}

TEST (DSPEngine, SideChainChannelsThatWereNotPreparedAreLeftAlone)
{
    // The host enables the side chain without preparing again: only two channels were prepared.
    qVextrelDSP dsp;
    dsp.setGainDb (-20.0f);
    dsp.setBandAudition (true, 1000.0f, 2.0f);
    dsp.prepare (makeSpec (2));

    auto buffer = makeConstantBuffer ({ 0.5f, 0.5f, 0.7f, 0.7f });
    dsp.process (buffer);

    EXPECT_FLOAT_EQ (buffer.getSample (2, 100), 0.7f);
    EXPECT_FLOAT_EQ (buffer.getSample (3, 100), 0.7f);
}

TEST (DSPEngine, BlocksLargerThanPreparedAreProcessedWhole)
{
    qVextrelDSP dsp;
    dsp.setGainDb (-20.0f);
    dsp.setDryWet (0.5f);
    dsp.prepare (makeSpec (2, 256));

    const auto out = process (dsp, 1.0f, 1.0f, 1000);

    for (int i : { 0, 255, 256, 700, 999 })
        EXPECT_NEAR (out.getSample (0, i), 0.55f, 1.0e-6f) << "sample " << i;
}

TEST (DSPEngine, ResetClearsTheEnvelopes)
{
    qVextrelDSP dsp;
    prepareTransientOnly (dsp);
    const auto first = process (dsp, 0.5f, 0.5f);
    dsp.reset();
    const auto afterReset = process (dsp, 0.5f, 0.5f);

    EXPECT_FLOAT_EQ (afterReset.getSample (0, 0), first.getSample (0, 0));
}
