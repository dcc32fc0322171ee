// The editor opened and closed again and again while the audio thread processes with a
// side-chain: registration, the ghost sink, the views' queues and the closing order meet the
// audio thread here. Meant to run under ThreadSanitizer and AddressSanitizer.

#include "ProcessorTestHelpers.h"
#include "TemporaryHome.h"
#include "core/PluginProcessor.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <chrono>

namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace testing_helpers;

namespace
{
    /** The side-chain quieter than the main input and not a copy of it: a quarter of the left
        channel, and of the right one inverted. */
    void quieterSidechain (juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            buffer.setSample (2, i, 0.25f * buffer.getSample (0, i));
            buffer.setSample (3, i, -0.25f * buffer.getSample (1, i));
        }
    }

    void pumpFor (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    TEST (EditorLifecycleConcurrency, OpeningAndClosingWhileTheAudioThreadProcessesASidechain)
    {
        TemporaryHome home;

        // The smallest analysis (2048 points, overlap 2): the views' work on the message thread
        // is not what this test is about, and an 8192-point transform is slow under a sanitizer.
        const auto settings = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                                  .getChildFile ("KelmoAudio/qVextrel/qVextrel.settings");
        settings.getParentDirectory().createDirectory();
        settings.replaceWithText ("<PROPERTIES><VALUE name=\"fftOrder\" val=\"11\"/><VALUE name=\"overlapFactor\" val=\"2\"/></PROPERTIES>");

        qVextrelAudioProcessor processor;
        prepareProcessor (processor, true);

        // A few times faster than real time, like a host rendering ahead: fast enough to meet
        // every step of the window's life, without burying the views' analysis (slow under the
        // sanitizers) in queued audio.
        AudioThread audio (processor, 4, std::chrono::milliseconds (2), quieterSidechain);

        for (int cycle = 0; cycle < 100; ++cycle)
        {
            SCOPED_TRACE (cycle);
            std::unique_ptr<qVextrelAudioProcessorEditor> editor (dynamic_cast<qVextrelAudioProcessorEditor*> (processor.createEditor()));
            ASSERT_NE (editor, nullptr);
            editor->setVisible (true);    // as a host shows it: the views analyse only while shown

            // The window's own work while audio arrives: the side-chain poll, the reference
            // switch, an audition, the views' timers (every 20th cycle, to keep the run short).
            editor->timerCallback();
            editor->getUIController().keyPressed (juce::KeyPress ('r'));
            editor->getSpectrumAnalyzer().onBandAudition (true, 1000.0f, 1.5f);

            if (cycle % 20 == 0)
            {
                editor->getUIController().keyPressed (juce::KeyPress ('v'));
                editor->getFooterBar().stereoButton.setToggleState (true, juce::dontSendNotification);
                editor->getFooterBar().stereoButton.onClick();
                pumpFor (30);
            }

            EXPECT_EQ (processor.getNumAudioSinks(), 3);
            EXPECT_TRUE (processor.hasGhostSink());

            processor.editorBeingDeleted (editor.get());
            editor.reset();

            // Nothing of the window is left in the registry or running in the engine.
            EXPECT_EQ (processor.getNumAudioSinks(), 0);
            EXPECT_FALSE (processor.hasGhostSink());
            EXPECT_FALSE (processor.dsp.getBandAudition().isEnabled());
            EXPECT_FALSE (processor.dsp.getFrequencyAudition().isEnabled());
            EXPECT_EQ (processor.getDisplaySettings().getType().toString(), "Display");
        }

        const auto blocksAfterClosing = audio.getBlocks();
        pumpFor (20);
        audio.stop();

        EXPECT_GT (audio.getBlocks(), blocksAfterClosing) << "the audio thread went on processing";
        EXPECT_TRUE (processor.sidechainConnected.load());
    }
}
