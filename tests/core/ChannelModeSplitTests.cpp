// The three channel-mode splits, driven through the engine with constant stereo input
// (L = 0.5, R = 0.25): mid = 0.375, side = 0.125.

#include "AudioTestHelpers.h"
#include "core/ChannelModeStrategies.h"
#include "core/qVextrelDSP.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
    // One row per split: the mode number, the two output enables, and the expected constant left
    // and right outputs.
    struct SplitCase
    {
        const char* name;
        int mode;
        bool primary, secondary;
        float expectedLeft, expectedRight;
    };

    // With L = 0.5 and R = 0.25: mid only gives (0.5 + 0.25) / 2 = 0.375 on both channels; side
    // only gives (0.5 − 0.25) / 2 = 0.125 on the left and −0.125 on the right; both parts together
    // rebuild the input. L/R simply mutes a channel, and mode 7 acts as M/S.
    const SplitCase splitCases[] = {
        { "M/S both",           0, true,  true,  0.5f,   0.25f   },
        { "M/S mid only",       0, true,  false, 0.375f, 0.375f  },
        { "M/S side only",      0, false, true,  0.125f, -0.125f },
        { "M/S none",           0, false, false, 0.0f,   0.0f    },
        { "L/R both",           1, true,  true,  0.5f,   0.25f   },
        { "L/R left only",      1, true,  false, 0.5f,   0.0f    },
        { "L/R right only",     1, false, true,  0.0f,   0.25f   },
        { "L/R none",           1, false, false, 0.0f,   0.0f    },
        { "unknown mode is M/S", 7, true, false, 0.375f, 0.375f  },
    };

    // Builds a constant buffer with one channel per entry, processes it in place and returns it.
    juce::AudioBuffer<float> runSplit (qVextrelDSP& dsp, std::vector<float> channels)
    {
        auto buffer = makeConstantBuffer (channels);
        dsp.process (buffer);
        return buffer;
    }
}

TEST (ChannelModeSplit, MidSideAndLeftRightKeepOrMuteEachPart)
{
    for (const auto& c : splitCases)
    {
        SCOPED_TRACE (c.name);
        // A fresh engine for each case, so no smoothing state or strategy is carried over from the
        // case before.
        qVextrelDSP dsp;
        dsp.setChannelMode (c.mode);
        dsp.setOutputPrimaryEnabled (c.primary);
        dsp.setOutputSecondaryEnabled (c.secondary);
        dsp.prepare (makeSpec (4));

        // Channels 2 and 3 (the side-chain pair) pass through every split unchanged.
        const auto out = runSplit (dsp, { 0.5f, 0.25f, 0.7f, -0.3f });

        EXPECT_EQ (dsp.getChannelMode(), c.mode);

        // The first, second and last samples must all match, so switches set before `prepare`
        // apply from the first sample, without a fade.
        for (int i : { 0, 1, blockSize - 1 })
        {
            EXPECT_NEAR (out.getSample (0, i), c.expectedLeft, 1.0e-6f);
            EXPECT_NEAR (out.getSample (1, i), c.expectedRight, 1.0e-6f);
            EXPECT_FLOAT_EQ (out.getSample (2, i), 0.7f);
            EXPECT_FLOAT_EQ (out.getSample (3, i), -0.3f);
        }
    }
}

TEST (ChannelModeSplit, MidSideWithOnlySideOnMonoCompatibleInputIsSilent)
{
    qVextrelDSP dsp;
    dsp.setOutputPrimaryEnabled (false);
    dsp.prepare (makeSpec());

    // With equal channels the side is 0, so muting the mid leaves exact silence on both outputs.
    const auto out = runSplit (dsp, { 0.8f, 0.8f });
    EXPECT_EQ (peakOf (out, 0), 0.0f);
    EXPECT_EQ (peakOf (out, 1), 0.0f);
}

TEST (ChannelModeSplit, EveryStrategyLeavesAMonoBlockAlone)
{
    for (int mode : { 0, 1, 2 })
    {
        SCOPED_TRACE (mode);
        auto strategy = createChannelModeStrategy (mode);
        juce::SmoothedValue<float> p (0.0f), s (0.0f);
        float fast = 0.0f, slow = 0.0f;

        auto buffer = makeConstantBuffer ({ 0.6f });
        juce::dsp::AudioBlock<float> block (buffer);
        // Both enables are false and the strategy is called directly on a single channel, yet the
        // signal must come out unchanged. The two constants match the ones the transient test's
        // derivation uses, and `fast` and `slow` are the envelope states, passed by reference.
        strategy->process (juce::dsp::ProcessContextReplacing<float> (block), false, false, p, s,
                           0.02f, 0.0003f, fast, slow);

        EXPECT_FLOAT_EQ (peakOf (buffer, 0), 0.6f);
        EXPECT_FLOAT_EQ (buffer.getSample (0, 17), 0.6f);
    }
}

TEST (ChannelModeSplit, TransientShareOfAnImpulseAfterSilence)
{
    // First sample: fast = 0.02 c, slow = 0.0003 c, so e = 1 - 0.0003 / 0.02 = 0.985.
    // Primary only: m = e; secondary only: m = 1 - e.
    struct Case { bool primary, secondary; float expectedGain; };

    // With both parts enabled the gains add up, 0.985 + 0.015 = 1, so the impulse passes at unity.
    for (const auto& c : { Case { true, false, 0.985f }, Case { false, true, 0.015f }, Case { true, true, 1.0f } })
    {
        qVextrelDSP dsp;
        dsp.setChannelMode (ChannelMode::tonalTransient);
        dsp.setOutputPrimaryEnabled (c.primary);
        dsp.setOutputSecondaryEnabled (c.secondary);
        dsp.prepare (makeSpec());

        juce::AudioBuffer<float> buffer (2, 8);
        buffer.clear();
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, 1.0f);
        dsp.process (buffer);

        EXPECT_NEAR (buffer.getSample (0, 0), c.expectedGain, 1.0e-5f);
        EXPECT_NEAR (buffer.getSample (1, 0), c.expectedGain, 1.0e-5f);
    }
}

TEST (ChannelModeSplit, TransientSplitFadesThePartSwitchesOverTenMilliseconds)
{
    // 10 ms at 48 kHz is 480 samples. On silence e = 0, so the weight is the secondary one:
    // feed a steady tone where e settles near 0 and watch the tonal weight fade.
    qVextrelDSP dsp;
    dsp.setChannelMode (ChannelMode::tonalTransient);
    dsp.prepare (makeSpec (2, 2048));

    auto settle = makeConstantBuffer ({ 0.5f, 0.5f }, 2048);

    // 30 blocks of 2048 samples (61,440 samples) at a steady 0.5 level, so the transient share e
    // ends up near 0.
    for (int i = 0; i < 30; ++i)   // let the slow envelope catch up with the level
    {
        settle = makeConstantBuffer ({ 0.5f, 0.5f }, 2048);
        dsp.process (settle);
    }

    // Both parts are switched off; since e is near 0 the output is almost all tonal weight, which
    // now ramps from 1 down to 0.
    dsp.setOutputPrimaryEnabled (false);
    dsp.setOutputSecondaryEnabled (false);
    auto fading = makeConstantBuffer ({ 0.5f, 0.5f }, 1024);
    dsp.process (fading);

    EXPECT_GT (std::abs (fading.getSample (0, 0)), 0.49f);     // the ramp starts at full weight
    // Halfway along the 480-sample ramp the weight is about 0.5, so the output is near 0.5 × 0.5 =
    // 0.25.
    EXPECT_GT (std::abs (fading.getSample (0, 240)), 0.2f);    // halfway down
    EXPECT_LT (std::abs (fading.getSample (0, 240)), 0.3f);
    EXPECT_EQ (fading.getSample (0, 479), 0.0f);               // silent after 480 samples
    EXPECT_EQ (peakOf (fading, 0, 480), 0.0f);

    // Switching the secondary back on ramps its weight up from 0, so the output starts near 0 and
    // is back at about 0.5 by sample 1000.
    dsp.setOutputSecondaryEnabled (true);
    auto rising = makeConstantBuffer ({ 0.5f, 0.5f }, 1024);
    dsp.process (rising);
    EXPECT_LT (std::abs (rising.getSample (0, 0)), 0.01f);
    EXPECT_NEAR (rising.getSample (0, 1000), 0.5f, 0.01f);
}
