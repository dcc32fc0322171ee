// Audio through the VST3 boundary: a constant stereo input (L = 0.5, R = 0.25) through the
// default mid/side split with the part switches, gain, dry/wet and both bypasses, with the
// outputs worked out by hand.
#include "E2ETestSupport.h"

#include <cmath>

namespace
{
    using namespace E2E;

    // The expected outputs follow from mid = (L + R) / 2 and side = (L - R) / 2, so L = mid + side
    // and R = mid - side: with side off both channels carry mid (0.375), and with mid off L = side
    // (0.125) and R = -side.
    constexpr float inL = 0.5f, inR = 0.25f;
    constexpr float mid = (inL + inR) * 0.5f;    // 0.375
    constexpr float side = (inL - inR) * 0.5f;   // 0.125

    // Decibels become amplitude factors as 10^(dB / 20): -6 dB gives 10^-0.3 ≈ 0.501, +12 dB gives
    // 10^0.6 ≈ 3.98, and -20 dB is exactly 0.1, so it is written as a literal.
    const float minus6dB = static_cast<float> (std::pow (10.0, -0.3));
    const float minus20dB = 0.1f;
    const float plus12dB = static_cast<float> (std::pow (10.0, 0.6));

    // A parameter index and the text handed to setParameter for it.
    struct Setting { int index; const char* text; };

    // One row of the table: a label for the trace, the settings applied in order to a freshly
    // loaded plug-in, and the constant level expected on each channel.
    struct AudioCase
    {
        const char* what;
        std::vector<Setting> settings;
        float left, right;
    };

    TEST (HostedAudio, MidSideSplitGainDryWetAndBypassTable)
    {
        // The dry/wet rows mix the un-gained and gained signal as (1 - w) + w·g. At 25 % with g =
        // 0.1 that is 0.75 + 0.025 = 0.775, so L = 0.3875. At 0 % the part switch still applies
        // while gain does not. The bypass rows also set gain and mid off, so a pass-through shows
        // those settings are ignored.
        const std::vector<AudioCase> cases = {
            { "defaults pass the input",           {},                                            inL, inR },
            { "mid only: L = R = mid",             { { sideIndex, "Off" } },                      mid, mid },
            { "side only: L = side, R = -side",    { { midIndex, "Off" } },                       side, -side },
            { "both parts off: silence",           { { midIndex, "Off" }, { sideIndex, "Off" } }, 0.0f, 0.0f },
            { "gain -6 dB",                        { { gainIndex, "-6" } },                       inL * minus6dB, inR * minus6dB },
            { "gain +12 dB",                       { { gainIndex, "12" } },                       inL * plus12dB, inR * plus12dB },
            { "gain -60 dB",                       { { gainIndex, "-60" } },                      inL * 0.001f, inR * 0.001f },
            { "gain -6 dB, mid only",              { { gainIndex, "-6" }, { sideIndex, "Off" } }, mid * minus6dB, mid * minus6dB },
            { "dry/wet 0: the un-gained input",    { { gainIndex, "-6" }, { dryWetIndex, "0" } }, inL, inR },
            { "dry/wet 0, side only",              { { gainIndex, "-6" }, { dryWetIndex, "0" }, { midIndex, "Off" } },
                                                                                                  side, -side },
            { "dry/wet 50: (1 + g) / 2",           { { gainIndex, "-6" }, { dryWetIndex, "50" } },
                                                                                                  inL * (1.0f + minus6dB) * 0.5f,
                                                                                                  inR * (1.0f + minus6dB) * 0.5f },
            { "dry/wet 25, gain -20 dB: 0.75 + 0.25 g",
                                                   { { gainIndex, "-20" }, { dryWetIndex, "25" } },
                                                                                                  inL * (0.75f + 0.25f * minus20dB),
                                                                                                  inR * (0.75f + 0.25f * minus20dB) },
            { "plug-in bypass passes the input",   { { bypassIndex, "On" }, { gainIndex, "-6" }, { midIndex, "Off" } },
                                                                                                  inL, inR },
            { "host bypass passes the input",      { { hostBypassIndex, "On" }, { gainIndex, "-6" }, { midIndex, "Off" } },
                                                                                                  inL, inR },
        };

        // Each row loads its own instance so no setting carries into the next row, and it checks
        // the output of renderSettled.
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            const auto plugin = loadPlugin();
            ASSERT_NE (plugin, nullptr);

            for (const auto& s : c.settings)
                setParameter (*plugin, s.index, s.text);

            expectConstant (renderSettled (*plugin, inL, inR), c.left, c.right);
        }
    }

    TEST (HostedAudio, PartSwitchesActFromTheNextBlockWithoutRamp)
    {
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        const auto block = makeConstant (inL, inR, plugin->getBlockSize());

        // Each switch change is checked on the single block rendered right after it. A ramp would
        // make that block non-constant and fail expectConstant.
        expectConstant (plugin->render (block), inL, inR);

        setParameter (*plugin, midIndex, "Off");
        expectConstant (plugin->render (block), side, -side);

        // Both switches change before one render, so the next block must already show mid on both
        // channels.
        setParameter (*plugin, midIndex, "On");
        setParameter (*plugin, sideIndex, "Off");
        expectConstant (plugin->render (block), mid, mid);
    }

    TEST (HostedAudio, GainChangeGlidesOver50msFromTheGainInForce)
    {
        // The gain in force is -20 dB when the host prepares; a change to -6 dB then glides
        // linearly from 0.1 to 10^-0.3 over floor(rate x 0.05) samples, starting with the next block.
        struct Case { double sampleRate; int blockSize; int rampLength; };

        // rampLength is floor(rate × 0.05): 44100 × 0.05 = 2205, 48000 × 0.05 = 2400 and 96000 ×
        // 0.05 = 4800.
        const Case cases[] = {
            { 44100.0,   64, 2205 },
            { 48000.0,  512, 2400 },
            { 96000.0, 1024, 4800 },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.sampleRate);
            const auto plugin = loadPlugin (c.sampleRate, c.blockSize);
            ASSERT_NE (plugin, nullptr);

            // The gain goes to -20 dB and one block is rendered before prepare. The first block
            // after prepare must then be exactly 0.1 × input, with no glide.
            setParameter (*plugin, gainIndex, "-20");
            plugin->render (makeConstant (inL, inR, c.blockSize));
            plugin->prepare (c.sampleRate, c.blockSize);
            expectConstant (plugin->render (makeConstant (inL, inR, c.blockSize)), inL * minus20dB, inR * minus20dB);

            setParameter (*plugin, gainIndex, "-6");
            // One block beyond the ramp is rendered so that samples after the ramp's end are also
            // checked at the exact -6 dB level.
            const auto output = plugin->render (makeConstant (inL, inR, c.rampLength + c.blockSize));

            // Along the ramp the plug-in adds a float step per sample, which drifts by a few
            // units of 1e-5 over thousands of samples; the ramp ends exactly on its last sample.
            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                // Progress counts from i + 1, so the first sample already carries one step. At 48
                // kHz sample 0 has g = 0.1 + (0.501 - 0.1) / 2400, and sample 2399 reaches
                // progress 1. The clamp holds g at the -6 dB target from there on.
                const auto progress = juce::jmin (1.0f, static_cast<float> (i + 1) / static_cast<float> (c.rampLength));
                const auto g = minus20dB + (minus6dB - minus20dB) * progress;
                // The loose tolerance allows for the float step's drift along the ramp. From the
                // ramp's last sample on, the level must match to 1e-6.
                const auto tolerance = i + 1 < c.rampLength ? 3.0e-5f : 1.0e-6f;
                ASSERT_NEAR (output.getSample (0, i), inL * g, tolerance) << "sample " << i;
                ASSERT_NEAR (output.getSample (1, i), inR * g, tolerance) << "sample " << i;
            }

            // The second-to-last ramp sample must still be short of the target. At 48 kHz it falls
            // short by about 0.401 / 2400 × 0.5 ≈ 8e-5, which shows the glide spans its full
            // length instead of jumping early.
            EXPECT_LT (output.getSample (0, c.rampLength - 2), inL * minus6dB - 1.0e-6f);
        }
    }

    // Two instances are loaded side by side, each given a different setting. Either one picking up
    // the other's setting would break its expected level.
    TEST (HostedAudio, InstancesKeepTheirOwnSettings)
    {
        const auto first = loadPlugin();
        const auto second = loadPlugin();
        ASSERT_NE (first, nullptr);
        ASSERT_NE (second, nullptr);

        setParameter (*first, midIndex, "Off");
        setParameter (*second, gainIndex, "-6");

        expectConstant (renderSettled (*first, inL, inR), side, -side);
        expectConstant (renderSettled (*second, inL, inR), inL * minus6dB, inR * minus6dB);
    }

    TEST (HostedAudio, SidechainBusCanBeEnabledAndAudioStillPasses)
    {
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        auto& instance = plugin->getInstance();

        // Enabling the side chain adds a stereo input bus, giving 4 input channels against 2
        // outputs.
        ASSERT_TRUE (plugin->setSidechainEnabled (true));
        EXPECT_TRUE (instance.getBus (true, 1)->isEnabled());
        EXPECT_EQ (instance.getTotalNumInputChannels(), 4);
        EXPECT_EQ (instance.getTotalNumOutputChannels(), 2);

        // The side chain carries something else entirely; with the reference switch off (its
        // state in a new instance) the output is made from the main input alone.
        const auto sidechain = makeConstant (-0.7f, 0.9f, static_cast<int> (plugin->getSampleRate()));
        expectConstant (renderSettled (*plugin, inL, inR, &sidechain), inL, inR);

        setParameter (*plugin, sideIndex, "Off");
        setParameter (*plugin, gainIndex, "-6");
        expectConstant (renderSettled (*plugin, inL, inR, &sidechain), mid * minus6dB, mid * minus6dB);

        // After the side chain is disabled the inputs drop back to 2. The mid-only, -6 dB settings
        // must survive the layout change.
        ASSERT_TRUE (plugin->setSidechainEnabled (false));
        EXPECT_EQ (instance.getTotalNumInputChannels(), 2);
        expectConstant (renderSettled (*plugin, inL, inR), mid * minus6dB, mid * minus6dB);
    }

    TEST (HostedAudio, HostLayoutsThatThePluginAcceptsAndRefuses)
    {
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        auto& instance = plugin->getInstance();

        using Set = juce::AudioChannelSet;
        struct Case { const char* what; Set input, sidechain, output; bool supported; };

        // Only a stereo main pair with the side chain disabled or stereo is expected to be
        // accepted. Mono on any bus is refused.
        const Case cases[] = {
            { "stereo, side chain off",     Set::stereo(), Set::disabled(), Set::stereo(), true  },
            { "stereo, stereo side chain",  Set::stereo(), Set::stereo(),   Set::stereo(), true  },
            { "stereo, mono side chain",    Set::stereo(), Set::mono(),     Set::stereo(), false },
            { "mono main buses",            Set::mono(),   Set::disabled(), Set::mono(),   false },
            { "mono in, stereo out",        Set::mono(),   Set::disabled(), Set::stereo(), false },
        };

        // A host asks while the plug-in is not processing.
        instance.releaseResources();

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // Starting from the current layout keeps the bus counts right, so each case only swaps
            // the three channel sets it tests.
            auto layout = instance.getBusesLayout();
            layout.inputBuses.getReference (0) = c.input;
            layout.inputBuses.getReference (1) = c.sidechain;
            layout.outputBuses.getReference (0) = c.output;

            EXPECT_EQ (instance.checkBusesLayoutSupported (layout), c.supported);
        }

        // The instance is prepared again after releaseResources. The defaults must then still pass
        // the input unchanged after the layout queries.
        plugin->prepare (plugin->getSampleRate(), plugin->getBlockSize());
        expectConstant (renderSettled (*plugin, inL, inR), inL, inR);
    }
}
