// The processor's order of work per block: sinks before the engine, reference replacement,
// the ghost sink, the play head and the timing statistics; and its bus layouts.

#include "AudioTestHelpers.h"
#include "RecordingSinks.h"
#include "core/ParameterIDs.h"
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace testing_helpers;

namespace
{
    // Converts the plain value through the parameter's own range to the 0..1 form that
    // setValueNotifyingHost takes, so -20 means -20 dB for gain and 4 means 4 ms for transient
    // length; the id must name a parameter of the tree.
    void setParameter (qVextrelAudioProcessor& p, const char* id, float plainValue)
    {
        auto* parameter = p.parameters.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    // The side chain is input bus 1. It is set to stereo or disabled, the only two side-chain
    // layouts the bus test accepts, and a refused layout fails the test.
    void enableSidechain (qVextrelAudioProcessor& p, bool enabled)
    {
        auto layout = p.getBusesLayout();
        layout.inputBuses.getReference (1) = enabled ? juce::AudioChannelSet::stereo()
                                                     : juce::AudioChannelSet::disabled();
        ASSERT_TRUE (p.setBusesLayout (layout));
    }

    // What a host does: tell the processor its rate and block size, then prepare it.
    void prepare (qVextrelAudioProcessor& p)
    {
        // Setting the rate and block size first lets the processor read them back while it
        // prepares; tests prepare again after enabling the side chain so the engine is prepared
        // with the new channel count.
        p.setRateAndBufferSizeDetails (sampleRate, blockSize);
        p.prepareToPlay (sampleRate, blockSize);
    }

    // Hands back whatever position the test last stored; an empty Optional acts as a host that
    // gives no position at all.
    struct FakePlayHead : public juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override    { return position; }
        juce::Optional<PositionInfo> position;
    };

    // Each value in channels fills one channel for the whole block, so the buffer has as many
    // channels as values; the block is processed in place with an empty MIDI buffer and returned
    // for inspection.
    juce::AudioBuffer<float> runBlock (qVextrelAudioProcessor& p, std::vector<float> channels, int numSamples = blockSize)
    {
        auto buffer = makeConstantBuffer (channels, numSamples);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        return buffer;
    }

    // The sink is added before prepare so that it receives the sample rate the first test checks.
    struct ProcessorFixture : public ::testing::Test
    {
        void SetUp() override
        {
            processor.addAudioSink (&sink);
            prepare (processor);
        }

        // Both pointers are dropped before the members are destroyed: sink is declared after
        // processor, so it is destroyed first and the processor would otherwise keep a pointer to
        // it.
        void TearDown() override
        {
            processor.setGhostSink (nullptr);
            processor.removeAudioSink (&sink);
        }

        qVextrelAudioProcessor processor;
        RecordingSink sink;
    };
}

TEST_F (ProcessorFixture, SinksSeeTheInputBeforeTheEngineChangesIt)
{
    // -20 dB is a factor of 0.1, so the inputs 0.5 and 0.25 must come out as 0.05 and 0.025.
    setParameter (processor, ParameterIDs::gain, -20.0f);
    prepare (processor);   // no 50 ms ramp to wait for
    const auto out = runBlock (processor, { 0.5f, 0.25f });

    EXPECT_EQ (sink.sampleRate.load(), sampleRate);
    // The sinks hold the unscaled 0.5 and 0.25 while the output is scaled, so they are fed before
    // the engine applies the gain.
    EXPECT_FLOAT_EQ (sink.firstSamples[0], 0.5f);
    EXPECT_FLOAT_EQ (sink.firstSamples[1], 0.25f);
    EXPECT_NEAR (out.getSample (0, 0), 0.05f, 1.0e-6f);
    EXPECT_NEAR (out.getSample (1, 0), 0.025f, 1.0e-6f);
}

TEST_F (ProcessorFixture, EmptyBlockChangesNothing)
{
    enableSidechain (processor, true);
    prepare (processor);
    runBlock (processor, { 0.1f, 0.1f, 0.2f, 0.2f });
    // One full four-channel block has marked the side chain connected and counted one block; both
    // are the baseline for the empty block.
    ASSERT_TRUE (processor.sidechainConnected.load());
    const auto count = processor.performanceStats.blockCount.load();

    // With the side chain disabled, the zero-sample block is the first that could clear the flag;
    // it must leave the flag, the block count and the sink's block count as they were.
    enableSidechain (processor, false);
    runBlock (processor, { 0.1f, 0.1f }, 0);

    EXPECT_TRUE (processor.sidechainConnected.load());
    EXPECT_EQ (processor.performanceStats.blockCount.load(), count);
    EXPECT_EQ (sink.blocks.load(), 1);
}

TEST (ProcessorSideChain, ReferenceModeAndGhostSinkFollowTheSideChain)
{
    struct Case
    {
        const char* name;
        bool sidechain, reference;
        float expectedMainSink;     // left channel seen by the sinks and by the engine
        int expectedGhostBlocks;
    };

    // Only a connected side chain with reference on lets the side chain's left 0.7 replace the
    // main left 0.1; reference mode alone changes nothing, and the ghost sink gets one block
    // exactly when a side chain is connected.
    const Case cases[] = {
        { "no side chain",                    false, false, 0.1f, 0 },
        { "no side chain, reference is moot", false, true,  0.1f, 0 },
        { "side chain, reference off",        true,  false, 0.1f, 1 },
        { "side chain, reference on",         true,  true,  0.7f, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        qVextrelAudioProcessor processor;
        RecordingSink sink;
        processor.addAudioSink (&sink);
        processor.setGhostSink (&sink);
        enableSidechain (processor, c.sidechain);
        prepare (processor);
        // Set after prepare as a plain member store; the block that follows reads it.
        processor.referenceMode = c.reference;

        // The four values are main left and right (0.1, 0.2), then side-chain left and right (0.7,
        // 0.3); without a side chain only the main pair is passed.
        const auto out = c.sidechain ? runBlock (processor, { 0.1f, 0.2f, 0.7f, 0.3f })
                                     : runBlock (processor, { 0.1f, 0.2f });

        EXPECT_EQ (processor.sidechainConnected.load(), c.sidechain);
        EXPECT_FLOAT_EQ (sink.firstSamples[0], c.expectedMainSink);
        EXPECT_FLOAT_EQ (out.getSample (0, 0), c.expectedMainSink);   // the default engine passes audio
        EXPECT_EQ (sink.ghostBlocks.load(), c.expectedGhostBlocks);

        if (c.sidechain)
        {
            // The ghost sink always receives the side-chain content.
            EXPECT_FLOAT_EQ (sink.ghostFirstSamples[0], 0.7f);
            EXPECT_FLOAT_EQ (sink.ghostFirstSamples[1], 0.3f);
        }

        // Detached before the iteration ends, since sink is declared after processor and is
        // destroyed first.
        processor.setGhostSink (nullptr);
        processor.removeAudioSink (&sink);
    }
}

// A direct caller may enable the side chain and then pass fewer channels than the layout has:
// only the channels the buffer holds are taken (before, the bus views pointed past the buffer's
// channel list and the reference copy crashed).
TEST (ProcessorSideChain, BufferWithFewerChannelsThanTheLayoutIsReadOnlyWhereItHasThem)
{
    struct Case
    {
        std::vector<float> channels;
        bool connected;
        int mainChannels;
        std::vector<float> expectedOutput;
        int ghostBlocks;
    };

    // Traced: with four channels both main channels take the side chain's 0.7 and 0.3 and the
    // side-chain channels pass through. With three, main right gets 0.0 for the missing side-chain
    // right, yet the side chain counts as connected. With two or one there is no side chain, the
    // audio passes unchanged and the sinks see only the channels the buffer holds.
    const Case cases[] = {
        { { 0.1f, 0.2f, 0.7f, 0.3f }, true,  2, { 0.7f, 0.3f, 0.7f, 0.3f }, 1 },
        { { 0.1f, 0.2f, 0.7f },       true,  2, { 0.7f, 0.0f, 0.7f },       1 },   // a second side-chain channel is missing
        { { 0.1f, 0.2f },             false, 2, { 0.1f, 0.2f },             0 },
        { { 0.1f },                   false, 1, { 0.1f },                   0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels.size());
        qVextrelAudioProcessor processor;
        RecordingSink sink;
        processor.addAudioSink (&sink);
        processor.setGhostSink (&sink);
        enableSidechain (processor, true);
        prepare (processor);
        processor.referenceMode = true;

        const auto out = runBlock (processor, c.channels);

        EXPECT_EQ (processor.sidechainConnected.load(), c.connected);
        EXPECT_EQ (sink.lastNumChannels, c.mainChannels);
        EXPECT_EQ (sink.ghostBlocks.load(), c.ghostBlocks);

        // The last sample of the block is checked, so the replacement must cover the whole block,
        // not only its start; only the buffer's own channels are read.
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            EXPECT_FLOAT_EQ (out.getSample (ch, blockSize - 1), c.expectedOutput[(size_t) ch]) << "channel " << ch;

        processor.setGhostSink (nullptr);
        processor.removeAudioSink (&sink);
    }
}

TEST_F (ProcessorFixture, ReferenceOutputIsWhatTheEngineMakesOfTheSideChain)
{
    enableSidechain (processor, true);
    prepare (processor);
    processor.referenceMode = true;
    // Each output channel must then carry 0.5, the mean of the side chain's 0.7 and 0.3, where the
    // main input would give 0.15.
    setParameter (processor, ParameterIDs::outputSecondaryEnable, 0.0f);   // mid only

    const auto out = runBlock (processor, { 0.1f, 0.2f, 0.7f, 0.3f });
    EXPECT_NEAR (out.getSample (0, 5), 0.5f, 1.0e-6f);
    EXPECT_NEAR (out.getSample (1, 5), 0.5f, 1.0e-6f);
}

TEST_F (ProcessorFixture, ClearingTheGhostSinkStopsGhostCalls)
{
    enableSidechain (processor, true);
    prepare (processor);
    processor.setGhostSink (&sink);
    runBlock (processor, { 0.1f, 0.2f, 0.7f, 0.3f });
    // Clearing takes effect from the next block: of the two blocks only the first reaches the
    // ghost sink.
    processor.setGhostSink (nullptr);
    runBlock (processor, { 0.1f, 0.2f, 0.7f, 0.3f });

    EXPECT_EQ (sink.ghostBlocks.load(), 1);
}

TEST_F (ProcessorFixture, EngineIsPreparedWithTheSideChainChannels)
{
    enableSidechain (processor, true);
    // The side chain is enabled and the gain set before prepare; channels 2 and 3 then come out as
    // 0.7 × 0.1 and 0.3 × 0.1.
    setParameter (processor, ParameterIDs::gain, -20.0f);
    prepare (processor);

    const auto out = runBlock (processor, { 0.5f, 0.5f, 0.7f, 0.3f });
    EXPECT_NEAR (out.getSample (2, 0), 0.07f, 1.0e-6f);   // gain reaches all four channels
    EXPECT_NEAR (out.getSample (3, 0), 0.03f, 1.0e-6f);
}

TEST_F (ProcessorFixture, PlayHeadGivesTheTempoAndThePositionAtTheBlockEnd)
{
    using PositionInfo = juce::AudioPlayHead::PositionInfo;

    struct Case
    {
        const char* name;
        juce::Optional<double> bpm, ppq;
        bool playing;
        double expectedBpm, expectedPpq;
    };

    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // The cases run in order on one processor and depend on it: the 90 kept in the third and
    // fourth cases is the tempo of the second. In these cases a position is reported only where
    // both tempo and position are finite, else 0, while the play state passes through in each. In
    // the first, 512 samples at 140 bpm and 48000 Hz move the head 512 × 140 / 2880000 ≈ 0.0249
    // beats past 4.
    const Case cases[] = {
        { "tempo and position",    140.0, 4.0,  true,  140.0, 4.0 + 512.0 * 140.0 / (48000.0 * 60.0) },
        { "tempo without position", 90.0, {},   true,  90.0,  0.0 },
        { "position without tempo", {},   8.0,  false, 90.0,  0.0 },   // tempo kept from before
        { "non-finite tempo",       nan,  8.0,  true,  90.0,  0.0 },
        { "non-finite position",    100.0, nan, false, 100.0, 0.0 },
    };

    FakePlayHead head;
    processor.setPlayHead (&head);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PositionInfo info;
        info.setBpm (c.bpm);
        info.setPpqPosition (c.ppq);
        info.setIsPlaying (c.playing);
        head.position = info;

        runBlock (processor, { 0.1f, 0.1f });
        EXPECT_DOUBLE_EQ (processor.hostBpm.load(), c.expectedBpm);
        EXPECT_DOUBLE_EQ (sink.lastPpq.load(), c.expectedPpq);
        EXPECT_EQ (sink.lastPlaying.load(), c.playing);
    }

    // An empty position gives ppq 0 and not playing.
    head.position = {};
    runBlock (processor, { 0.1f, 0.1f });
    EXPECT_DOUBLE_EQ (sink.lastPpq.load(), 0.0);
    EXPECT_FALSE (sink.lastPlaying.load());

    // Without a play head the tempo is not reset: it stays at the last valid 100.
    processor.setPlayHead (nullptr);
    runBlock (processor, { 0.1f, 0.1f });
    EXPECT_DOUBLE_EQ (processor.hostBpm.load(), 100.0);
}

TEST_F (ProcessorFixture, StatisticsAreRunningAveragesFromZero)
{
    auto& stats = processor.performanceStats;
    // The average starts from zero and takes 0.01 of each block's time, so after one block it is a
    // hundredth of what the peak holds whole.
    runBlock (processor, { 0.1f, 0.1f });

    // The first block: the average is 1 % of its time, which is also the peak.
    const auto first = stats.peakMs.load();
    EXPECT_GT (first, 0.0);
    EXPECT_DOUBLE_EQ (stats.averageMs.load(), 0.01 * first);
    // The load is that average over the block's duration, 512 × 1000 / 48000 ≈ 10.67 ms, as a
    // percentage.
    EXPECT_DOUBLE_EQ (stats.cpuLoadPercent.load(), 0.01 * first / (512.0 * 1000.0 / 48000.0) * 100.0);
    EXPECT_EQ (stats.blockCount.load(), 1);

    // Reset brings the count and the average back to zero, so averaging restarts from nothing.
    stats.reset();
    EXPECT_EQ (stats.blockCount.load(), 0);
    EXPECT_EQ (stats.averageMs.load(), 0.0);
}

TEST (PerformanceStatsUpdate, AveragesPeakAndLoadByHand)
{
    PerformanceStats stats;
    stats.update (2.0, 48000.0, 480);    // 10 ms block: load 20 %
    stats.update (1.0, 48000.0, 480);    // load 10 %

    EXPECT_DOUBLE_EQ (stats.peakMs.load(), 2.0);
    // Traced: the first update gives 0.01 × 2 = 0.02 ms and a load of 0.01 × 20 = 0.2 %. The
    // second weighs those by 0.99 and adds 0.01 of 1 ms and of 10 %, giving 0.0298 ms and 0.298 %,
    // while the peak keeps the larger 2 ms.
    EXPECT_DOUBLE_EQ (stats.averageMs.load(), 0.99 * 0.02 + 0.01 * 1.0);
    EXPECT_DOUBLE_EQ (stats.cpuLoadPercent.load(), 0.99 * 0.2 + 0.01 * 10.0);
    EXPECT_EQ (stats.blockCount.load(), 2);

    // Before any prepare there is no block duration: the load stays finite.
    stats.update (1.0, 0.0, 480);
    EXPECT_TRUE (std::isfinite (stats.cpuLoadPercent.load()));
}

TEST (ProcessorBuses, SupportedLayouts)
{
    using Set = juce::AudioChannelSet;

    // The main input and output must both be stereo and the side chain stereo or disabled; each
    // refused case breaks that rule in one way.
    struct Case { const char* name; Set input, sidechain, output; bool supported; };

    const Case cases[] = {
        { "stereo, side chain off",  Set::stereo(), Set::disabled(), Set::stereo(), true  },
        { "stereo, side chain on",   Set::stereo(), Set::stereo(),   Set::stereo(), true  },
        { "mono main bus",           Set::mono(),   Set::disabled(), Set::mono(),   false },
        { "input differs",           Set::mono(),   Set::disabled(), Set::stereo(), false },
        { "mono side chain",         Set::stereo(), Set::mono(),     Set::stereo(), false },
        { "surround output",         Set::create5point1(), Set::disabled(), Set::create5point1(), false },
    };

    qVextrelAudioProcessor processor;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Buses are added in the processor's order: input 0 is the main input, input 1 the side
        // chain.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.input);
        layout.inputBuses.add (c.sidechain);
        layout.outputBuses.add (c.output);
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout), c.supported);
    }
}

TEST (ProcessorIdentity, NameParametersAndBuses)
{
    qVextrelAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "qVextrel");
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (true, 1)->getName(), "Sidechain");
    // The side chain starts disabled, which is why tests call enableSidechain before they rely on
    // it.
    EXPECT_FALSE (processor.getBus (true, 1)->isEnabled());
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");

    struct Expected { const char* id; const char* name; float defaultValue; const char* label; };
    const Expected expected[] = {
        { "gain", "Gain", 0.0f, " dB" }, { "dryWet", "Dry/Wet", 100.0f, "%" }, { "bypass", "Bypass", 0.0f, "" },
        { "outputPrimaryEnable", "mid", 1.0f, "" }, { "outputSecondaryEnable", "Side", 1.0f, "" },
        { "transientLength", "Transient Length", 1.0f, " ms" },
    };

    const auto& params = processor.getParameters();
    // The loop indexes expected by position, so the parameters must also come in this order.
    ASSERT_EQ (params.size(), 6);

    for (int i = 0; i < 6; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), expected[i].id);
        EXPECT_EQ (p->getName (100), expected[i].name);
        EXPECT_EQ (p->getLabel(), expected[i].label);
        // getDefaultValue is in 0..1; converting it back through the range compares the plain
        // default, for example 100 for dryWet.
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), expected[i].defaultValue);
    }
}

TEST (ProcessorParameters, TransientLengthSetBeforePrepareReachesTheEngine)
{
    qVextrelAudioProcessor processor;
    setParameter (processor, ParameterIDs::transientLength, 4.0f);
    prepare (processor);

    // The parameter is changed before any prepare, and the engine's coefficient must then equal
    // the one computed for 4 ms at 48000 Hz.
    EXPECT_FLOAT_EQ (processor.dsp.getFastCoefficient(), qVextrelDSP::fastCoefficientFor (48000.0, 4.0f));
}
