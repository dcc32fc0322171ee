// The audition band-pass: what it passes and rejects, when it rebuilds its coefficients, how it
// resets, and which requests it refuses to apply as they stand.

#include "AudioTestHelpers.h"
#include "core/qVextrelDSP.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
    // Each test starts with a two-channel filter prepared for 4096-sample blocks at `rate` (48 kHz
    // unless a test changes it).
    struct AuditionFixture : public ::testing::Test
    {
        void SetUp() override
        {
            filter.prepare (makeSpec (2, 4096, rate));
        }

        /** Runs a sine through the filter and returns the output peak after the filter has settled. */
        float settledPeakFor (double frequency)
        {
            // Six blocks of 4096 samples; only blocks 3 to 5 (the last 12,288 samples) count
            // towards the peak, so the filter's start-up ringing is left out.
            juce::AudioBuffer<float> buffer (2, 4096);
            float peak = 0.0f;

            for (long block = 0; block < 6; ++block)
            {
                // The offset `block * 4096` keeps the sine's phase running on across blocks, so no
                // jump at a block edge adds energy outside the tone.
                fillSine (buffer, frequency, 1.0f, rate, block * 4096);
                juce::dsp::AudioBlock<float> audio (buffer);
                filter.process (juce::dsp::ProcessContextReplacing<float> (audio));

                if (block >= 3)
                    peak = juce::jmax (peak, peakOf (buffer, 0));
            }

            return peak;
        }

        // 64 zero samples, enough for the filter to act on its latest request (build, rebuild or
        // reset) without adding any signal.
        void processSilence()
        {
            juce::AudioBuffer<float> buffer (2, 64);
            buffer.clear();
            juce::dsp::AudioBlock<float> audio (buffer);
            filter.process (juce::dsp::ProcessContextReplacing<float> (audio));
        }

        // Must match the rate the filter was prepared with, since `settledPeakFor` generates its
        // sine at this rate.
        double rate = 48000.0;
        BandAuditionFilter filter;
    };
}

TEST_F (AuditionFixture, PassesTheCentreAtUnityAndRejectsFarAway)
{
    filter.setRequest (true, 2000.0f, 4.0f);

    EXPECT_NEAR (settledPeakFor (2000.0), 1.0f, 0.01f);
    // 2000 / 100 = 20, and log2 20 is about 4.3 octaves.
    EXPECT_LT (settledPeakFor (100.0), 0.001f);      // 4.3 octaves below, fourth order
    EXPECT_LT (settledPeakFor (16000.0), 0.001f);
}

// Before any request the filter is off: the audio passes through bit for bit, and a last frequency
// of -1 shows that no coefficients have been built.
TEST_F (AuditionFixture, DisabledFilterPassesAudioUnchanged)
{
    juce::AudioBuffer<float> input (2, 512);
    fillSine (input, 300.0, 0.7f, rate);
    auto output = input;
    juce::dsp::AudioBlock<float> audio (output);
    filter.process (juce::dsp::ProcessContextReplacing<float> (audio));

    EXPECT_TRUE (buffersIdentical (input, output));
    EXPECT_EQ (filter.getLastFrequency(), -1.0f);
}

// A change of 0.005 (under 0.01) keeps the old coefficients, while 0.02 rebuilds them; Q behaves
// the same way (1.005 is kept as 1.0, 1.5 rebuilds). The reported last values are those of the
// last build.
TEST_F (AuditionFixture, RebuildsOnlyWhenFrequencyOrQMovesMoreThanAHundredth)
{
    struct Step { float frequency, q; float expectedLastFrequency, expectedLastQ; };

    const Step steps[] = {
        { 1000.0f,   1.0f,   1000.0f,   1.0f   },   // first enabled block builds
        { 1000.005f, 1.0f,   1000.0f,   1.0f   },   // too small a move
        { 1000.02f,  1.0f,   1000.02f,  1.0f   },   // rebuilt
        { 1000.02f,  1.005f, 1000.02f,  1.0f   },
        { 1000.02f,  1.5f,   1000.02f,  1.5f   },
    };

    for (const auto& s : steps)
    {
        filter.setRequest (true, s.frequency, s.q);
        processSilence();
        EXPECT_FLOAT_EQ (filter.getLastFrequency(), s.expectedLastFrequency);
        EXPECT_FLOAT_EQ (filter.getLastQ(), s.expectedLastQ);
    }
}

TEST_F (AuditionFixture, DisableResetsOnceAndReEnableStartsFromClearedState)
{
    filter.setRequest (true, 1000.0f, 2.0f);
    settledPeakFor (1000.0);

    // Disabling and then processing sets the last frequency back to -1, so the same request
    // afterwards counts as new.
    filter.setRequest (false, 1000.0f, 2.0f);
    processSilence();
    EXPECT_EQ (filter.getLastFrequency(), -1.0f);

    // Same request again: coefficients rebuilt, and the filter rings from silence, not from
    // the tone it carried before (its first output sample for a zero input is exactly 0).
    filter.setRequest (true, 1000.0f, 2.0f);
    juce::AudioBuffer<float> zeros (2, 64);
    zeros.clear();
    juce::dsp::AudioBlock<float> audio (zeros);
    filter.process (juce::dsp::ProcessContextReplacing<float> (audio));

    EXPECT_FLOAT_EQ (filter.getLastFrequency(), 1000.0f);
    EXPECT_EQ (peakOf (zeros, 0), 0.0f);
}

TEST_F (AuditionFixture, PrepareAtANewRateForgetsTheCoefficients)
{
    filter.setRequest (true, 1000.0f, 2.0f);
    processSilence();
    filter.prepare (makeSpec (2, 4096, 96000.0));
    EXPECT_EQ (filter.getLastFrequency(), -1.0f);

    // `rate` is updated so the test sine is generated at the rate the filter now runs at.
    rate = 96000.0;
    EXPECT_NEAR (settledPeakFor (1000.0), 1.0f, 0.01f);
}

// From the table: the frequency is capped at 0.49 of the rate (22,050 × 0.49 = 10,804.5 and 44,100
// × 0.49 = 21,609), a zero frequency is raised to 1 Hz, a Q at or below zero is raised to 0.01,
// and a NaN frequency or an infinite Q is refused.
TEST (AuditionRequestLimits, FrequencyStaysBelowNyquistAndQAboveZero)
{
    struct Case { const char* name; double rate; float frequency, q; bool applies; float appliedFrequency, appliedQ; };

    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();

    const Case cases[] = {
        { "ordinary",                 48000.0, 1000.0f,  2.0f,  true,  1000.0f,  2.0f  },
        { "display top at 22.05 kHz", 22050.0, 20000.0f, 2.0f,  true,  10804.5f, 2.0f  },
        { "at Nyquist",               44100.0, 22050.0f, 1.0f,  true,  21609.0f, 1.0f  },
        { "zero frequency",           48000.0, 0.0f,     1.0f,  true,  1.0f,     1.0f  },
        { "negative Q",               48000.0, 500.0f,   -3.0f, true,  500.0f,   0.01f },
        { "zero Q",                   48000.0, 500.0f,   0.0f,  true,  500.0f,   0.01f },
        { "NaN frequency",            48000.0, nan,      1.0f,  false, 0.0f,     0.0f  },
        { "infinite Q",               48000.0, 500.0f,   inf,   false, 0.0f,     0.0f  },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto f = c.frequency, q = c.q;
        // `f` and `q` are passed by reference and rewritten with the values that would be applied.
        const auto applies = BandAuditionFilter::limitRequest (c.rate, f, q);
        EXPECT_EQ (applies, c.applies);

        // A refused request leaves nothing to apply, so its frequency and Q are not checked.
        if (c.applies)
        {
            EXPECT_FLOAT_EQ (f, c.appliedFrequency);
            EXPECT_FLOAT_EQ (q, c.appliedQ);
        }
    }
}

TEST (AuditionInTheEngine, NonFiniteRequestLeavesTheFilterOffAndHighRequestStaysStable)
{
    qVextrelDSP dsp;
    dsp.prepare (makeSpec (2, 512, 22050.0));

    // A NaN frequency is refused, so the frequency audition stays off and the constant input
    // passes through unchanged.
    dsp.setFrequencyAudition (true, std::numeric_limits<float>::quiet_NaN(), 2.0f);
    auto input = makeConstantBuffer ({ 0.3f, 0.3f });
    auto output = input;
    dsp.process (output);
    EXPECT_TRUE (buffersIdentical (input, output));

    // 20 kHz requested at 22.05 kHz: applied just below Nyquist, and the output stays bounded.
    dsp.setFrequencyAudition (true, 20000.0f, 10.0f);
    // Both auditions at once: the band request of 15 kHz at 22.05 kHz is also capped below
    // Nyquist, at 10,804.5 Hz.
    dsp.setBandAudition (true, 15000.0f, 0.3f);
    juce::AudioBuffer<float> noise (2, 512);
    juce::Random random (7);

    // 200 blocks of uniform noise in [-1, 1); a peak under 10 shows the filters near Nyquist, with
    // a high Q, stay bounded.
    for (int block = 0; block < 200; ++block)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                noise.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        dsp.process (noise);
        ASSERT_LT (peakOf (noise, 0), 10.0f) << "block " << block;
    }
}
