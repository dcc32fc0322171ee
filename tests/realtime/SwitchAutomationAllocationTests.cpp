// Host automation of the two output switches while the window is open: the footer's MID and
// SIDE buttons are bound to them, and the audio thread that carries the automation into
// processBlock must not reach the heap through those bindings (nor JUCE's message queue).

#include "AllocationCounter.h"
#include "MessageLoop.h"
#include "ProcessorTestHelpers.h"
#include "TemporaryHome.h"
#include "core/ParameterIDs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testing_helpers;

TEST (SwitchAutomationAllocations, NoneOnTheAudioThreadWithTheEditorOpen)
{
    const TemporaryHome home;
    qVextrelAudioProcessor processor;
    prepareProcessor (processor, false);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    editor->setVisible (true);

    auto& primary = *processor.parameters.getParameter (ParameterIDs::outputPrimaryEnable);
    auto& secondary = *processor.parameters.getParameter (ParameterIDs::outputSecondaryEnable);

    // The audio thread and the message thread take turns block by block, so that whatever a
    // block hands to the message thread has been dispatched, and JUCE's message queue emptied,
    // before the next block: a queue that must grow again allocates.
    constexpr int numBlocks = 64;
    std::atomic<int> blocksRequested { 0 }, blocksDone { 0 };
    std::size_t heapCalls = 0;

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (int block = 0; block < numBlocks; ++block)
        {
            while (blocksRequested.load() <= block)
                std::this_thread::yield();

            fillSine (buffer, 330.0, 0.5f, sampleRate, block * blockSize);
            const auto on = block % 2 == 0;

            {
                const ScopedAllocationCount allocations;
                primary.setValueNotifyingHost (on ? 1.0f : 0.0f);
                secondary.setValueNotifyingHost (on ? 0.0f : 1.0f);
                processor.processBlock (buffer, midi);
                heapCalls += allocations.getCount();
            }

            blocksDone.store (block + 1);
        }
    });

    for (int block = 0; block < numBlocks; ++block)
    {
        blocksRequested.store (block + 1);

        while (blocksDone.load() <= block)
            std::this_thread::yield();

        pumpMessages (2);
    }

    audio.join();
    EXPECT_EQ (heapCalls, 0u);

    processor.editorBeingDeleted (editor.get());
}
