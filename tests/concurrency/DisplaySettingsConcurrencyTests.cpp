#include "core/DisplayState.h"
#include "core/PluginProcessor.h"
#include "TemporaryHome.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    const juce::Identifier displayKeys[] { DisplayState::channelMode, DisplayState::fftOrder, DisplayState::curveDecay,
                                           DisplayState::slopeDb, DisplayState::overlapFactor, DisplayState::viewMode,
                                           DisplayState::vScale, DisplayState::timeDivision, DisplayState::spectralColoring };

    /** A display tree whose keys all hold the same number, so that a torn copy shows. */
    juce::ValueTree uniformDisplay (int number)
    {
        juce::ValueTree tree (DisplayState::type);

        for (const auto& key : displayKeys)
            tree.setProperty (key, number, nullptr);

        return tree;
    }

    bool isWhole (const juce::ValueTree& display)
    {
        if (! display.hasType (DisplayState::type))
            return false;

        for (const auto& key : displayKeys)
            if (! display.hasProperty (key) || display[key] != display[displayKeys[0]])
                return false;

        return true;
    }

    juce::ValueTree displayInState (const juce::MemoryBlock& block)
    {
        const auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
        return xml != nullptr ? juce::ValueTree::fromXml (*xml).getChildWithName (DisplayState::type) : juce::ValueTree();
    }
}

// The editor replaces and writes the display settings on its thread for as long as the host
// saves and restores the state on two others: every save and every read sees one whole tree.
TEST (DisplaySettingsConcurrency, StateCallsDuringEditorWritesSeeWholeTrees)
{
    constexpr int hostRounds = 300;

    qVextrelAudioProcessor processor;
    processor.replaceDisplaySettings (uniformDisplay (0));

    juce::MemoryBlock savedElsewhere;
    {
        qVextrelAudioProcessor other;
        other.replaceDisplaySettings (uniformDisplay (-1));
        other.getStateInformation (savedElsewhere);
    }

    std::atomic<int> hostThreadsDone { 0 }, editorRounds { 0 }, tornSaves { 0 }, tornReads { 0 };

    std::thread editor ([&]
    {
        for (int i = 1; hostThreadsDone < 2; ++i)
        {
            processor.replaceDisplaySettings (uniformDisplay (i));
            processor.setDisplaySetting ("uiTheme", i % 2 == 0 ? "Dark" : "Light");

            if (! isWhole (processor.getDisplaySettings()))
                ++tornReads;

            ++editorRounds;
        }
    });

    std::thread hostRestore ([&]
    {
        for (int i = 0; i < hostRounds; ++i)
            processor.setStateInformation (savedElsewhere.getData(), static_cast<int> (savedElsewhere.getSize()));

        ++hostThreadsDone;
    });

    std::thread hostSave ([&]
    {
        for (int i = 0; i < hostRounds; ++i)
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);

            if (! isWhole (displayInState (block)))
                ++tornSaves;
        }

        ++hostThreadsDone;
    });

    hostSave.join();
    hostRestore.join();
    editor.join();

    EXPECT_GT (editorRounds.load(), 0);
    EXPECT_EQ (tornSaves.load(), 0);
    EXPECT_EQ (tornReads.load(), 0);
}

// A host saves and restores the state on its own thread while the window is open and the user
// changes the analysis by key: every change goes into the tree at once and every restore
// reaches the window at its next tick. After the last restore the window shows that state.
TEST (DisplaySettingsConcurrency, OpenWindowFollowsRestoresFromAnotherThread)
{
    TemporaryHome home;
    qVextrelAudioProcessor processor;

    const auto stateWithChannelMode = [] (int mode)
    {
        qVextrelAudioProcessor other;
        juce::ValueTree display ("DisplaySettings");
        display.setProperty (DisplayState::channelMode, mode, nullptr);
        display.setProperty (DisplayState::viewMode, mode == 2 ? 1 : 0, nullptr);
        other.replaceDisplaySettings (display);

        juce::MemoryBlock block;
        other.getStateInformation (block);
        return block;
    };

    const juce::MemoryBlock states[] { stateWithChannelMode (1), stateWithChannelMode (2) };
    std::unique_ptr<qVextrelAudioProcessorEditor> editor (dynamic_cast<qVextrelAudioProcessorEditor*> (processor.createEditor()));
    ASSERT_NE (editor, nullptr);

    std::atomic<bool> hostDone { false };
    std::thread host ([&]
    {
        for (int i = 0; i < 200; ++i)
        {
            const auto& state = states[i % 2];
            processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));

            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
        }

        hostDone = true;
    });

    for (int round = 0; ! hostDone; ++round)
    {
        editor->keyPressed (juce::KeyPress (round % 2 == 0 ? 'f' : 'o'), editor.get());
        editor->timerCallback();
    }

    host.join();
    editor->timerCallback();

    // The last restore was the one with tonal/transient and the oscilloscope.
    EXPECT_EQ (editor->getFooterBar().channelPill.getSelectedIndex(), 2);
    EXPECT_EQ (editor->getViewMode(), 1);

    processor.editorBeingDeleted (editor.get());
    editor.reset();
    EXPECT_EQ ((int) processor.getDisplaySettings()[DisplayState::channelMode], 2);
}
