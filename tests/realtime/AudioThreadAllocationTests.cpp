// The audio thread never touches the heap in steady state: every channel mode, with the side
// chain and reference switch, moving audition requests and automated parameters.

#include "AllocationCounter.h"
#include "AudioTestHelpers.h"
#include "RecordingSinks.h"
#include "core/ParameterIDs.h"
#include "core/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

using namespace testing_helpers;

namespace
{
    // A fixed tempo with the transport playing; the test moves ppq forward every block.
    struct PlayingHead : public juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (128.0);
            info.setPpqPosition (ppq);
            info.setIsPlaying (true);
            return info;
        }

        double ppq = 0.0;
    };

    void automate (qVextrelAudioProcessor& p, int block)
    {
        // Host automation arrives on the audio thread, parameter by parameter.
        const auto phase = static_cast<float> (block % 16) / 16.0f;

        // Every parameter gets the same normalised value: block 5 gives 5/16 = 0.3125, block 16
        // wraps back to 0.
        for (auto* id : ParameterIDs::all)
            p.parameters.getParameter (id)->setValueNotifyingHost (phase);
    }
}

TEST (AudioThreadAllocations, NoneInSteadyStateInAnyMode)
{
    qVextrelAudioProcessor processor;
    RecordingSink sink;
    PlayingHead head;

    auto layout = processor.getBusesLayout();
    // Turning on the second input bus as stereo makes each block carry four channels, matching the
    // buffer below.
    layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
    ASSERT_TRUE (processor.setBusesLayout (layout));

    processor.addAudioSink (&sink);
    processor.setGhostSink (&sink);
    processor.setPlayHead (&head);
    // Rate and block size are set before prepareToPlay, which prepares for exactly these values.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);

    juce::AudioBuffer<float> buffer (4, blockSize);
    juce::MidiBuffer midi;

    for (int mode : { ChannelMode::midSide, ChannelMode::leftRight, ChannelMode::tonalTransient })
    {
        SCOPED_TRACE (mode);
        processor.dsp.setChannelMode (mode);   // message thread: may allocate

        fillSine (buffer, 220.0, 0.5f, sampleRate);
        // Runs before the scope, so any allocation made while switching strategy is outside the
        // count.
        processor.processBlock (buffer, midi); // adopts the new strategy

        const ScopedAllocationCount allocations;

        for (int block = 0; block < 64; ++block)
        {
            automate (processor, block);
            // Reference mode toggles every 8 blocks: on for blocks 0 to 7, off for 8 to 15, and so
            // on.
            processor.referenceMode = (block / 8) % 2 == 0;

            // Requests move by more than the rebuild threshold every block.
            processor.dsp.setFrequencyAudition (block % 32 < 24, 200.0f + 37.0f * (float) block, 0.5f + 0.1f * (float) (block % 20));
            // Band audition is on for 6 of every 8 blocks, its frequency falling 150 per block,
            // e.g. 10550 at block 63.
            processor.dsp.setBandAudition (block % 8 < 6, 20000.0f - 150.0f * (float) block, 2.0f);

            // The start offset keeps the sine continuous from one block to the next.
            fillSine (buffer, 220.0, 0.5f, sampleRate, block * blockSize);
            head.ppq += 0.1;
            processor.processBlock (buffer, midi);
        }

        EXPECT_EQ (allocations.getCount(), 0u);
    }

    // Proves the sink was fed, so the loop really exercised the sink path.
    EXPECT_GT (sink.blocks.load(), 0);
    // The sink is destroyed before the processor, so it is detached first to leave the processor
    // no pointer to it.
    processor.setGhostSink (nullptr);
    processor.removeAudioSink (&sink);
}

// The counter must see what the audio thread could do wrong: JUCE's buffers allocate with malloc
// and free with free, not with operator new and delete.
TEST (AudioThreadAllocations, TheCounterSeesEveryKindOfHeapCall)
{
    static void* volatile escaped = nullptr;   // keeps each allocation observable

    struct Case
    {
        const char* what;
        std::function<void()> heapWork;
        std::size_t minimumAllocations, minimumFrees;
    };

    // Minimums are lower bounds because library code may make more calls; "new and delete" expects
    // 2 for the vector object and its element storage.
    const std::vector<Case> cases {
        { "AudioBuffer (2, 4096)", [] { juce::AudioBuffer<float> buffer (2, 4096); escaped = buffer.getWritePointer (0); }, 1, 1 },
        { "HeapBlock", [] { juce::HeapBlock<float> block (1024); escaped = block.get(); }, 1, 1 },
        { "new and delete", [] { auto* v = new std::vector<float> (128); escaped = v; delete v; }, 2, 2 },
        { "malloc", [] { escaped = std::malloc (64); }, 1, 0 },
        { "free", [] { std::free (escaped); }, 0, 1 },
        { "calloc", [] { escaped = std::calloc (16, 4); std::free (escaped); }, 1, 1 },
        { "realloc", [] { escaped = std::realloc (nullptr, 64); escaped = std::realloc (escaped, 4096); std::free (escaped); }, 2, 1 },
        { "posix_memalign", [] { void* p = nullptr; (void) posix_memalign (&p, 64, 256); escaped = p; std::free (p); }, 1, 1 },
        { "aligned_alloc", [] { escaped = aligned_alloc (64, 256); std::free (escaped); }, 1, 1 },
        { "free of null", [] { std::free (nullptr); }, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // One scope per case so counts never carry over; the "free" case releases the block the
        // "malloc" case left in escaped, so their order matters.
        const ScopedAllocationCount counter;
        c.heapWork();

        EXPECT_GE (counter.getAllocationCount(), c.minimumAllocations);
        EXPECT_GE (counter.getFreeCount(), c.minimumFrees);

        // Only "free of null" has both minimums at zero; there the total must be exactly zero.
        if (c.minimumAllocations + c.minimumFrees == 0)
        {
            EXPECT_EQ (counter.getCount(), 0u);
        }
    }
}
