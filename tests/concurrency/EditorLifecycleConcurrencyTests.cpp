// The editor opened and closed again and again while the audio thread processes with a
// side-chain: registration, the ghost sink, the views' queues and the closing order meet the
// audio thread here. Meant to run under ThreadSanitizer and AddressSanitizer.

#include "AudioTestHelpers.h"
#include "core/PluginProcessor.h"
#include "ui/PluginEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using namespace testing_helpers;

namespace
{
    /** Runs processBlock on its own thread with a main input and a side-chain until stopped. */
    class SidechainAudioThread
    {
    public:
        explicit SidechainAudioThread (qVextrelAudioProcessor& p) : processor (p), buffer (4, blockSize)
        {
            thread = std::thread ([this]
            {
                juce::MidiBuffer midi;
                long position = 0;

                while (! stopRequested.load())
                {
                    fillSine (buffer, 330.0, 0.5f, sampleRate, position);

                    for (int i = 0; i < blockSize; ++i)
                    {
                        buffer.setSample (2, i, 0.25f * buffer.getSample (0, i));
                        buffer.setSample (3, i, -0.25f * buffer.getSample (1, i));
                    }

                    position += blockSize;
                    processor.processBlock (buffer, midi);
                    blocks.fetch_add (1);

                    // A few times faster than real time, like a host rendering ahead: fast
                    // enough to meet every step of the window's life, without burying the
                    // views' analysis (slow under the sanitizers) in queued audio.
                    std::this_thread::sleep_for (std::chrono::milliseconds (2));
                }
            });
        }

        ~SidechainAudioThread()    { stop(); }

        void stop()
        {
            stopRequested = true;

            if (thread.joinable())
                thread.join();
        }

        int getBlocks() const noexcept    { return blocks.load(); }

    private:
        qVextrelAudioProcessor& processor;
        juce::AudioBuffer<float> buffer;
        std::atomic<bool> stopRequested { false };
        std::atomic<int> blocks { 0 };
        std::thread thread;
    };

    void prepareWithSidechain (qVextrelAudioProcessor& p)
    {
        auto layout = p.getBusesLayout();
        layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
        p.setBusesLayout (layout);
        p.setRateAndBufferSizeDetails (sampleRate, blockSize);
        p.prepareToPlay (sampleRate, blockSize);
    }

    void pumpFor (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }

    /** Points HOME at a folder of the test's own, so the settings file is not the user's. */
    struct TemporaryHome
    {
        TemporaryHome()
        {
            if (const char* old = std::getenv ("HOME"))
                oldHome = old;

            folder.createDirectory();
            ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        }

        ~TemporaryHome()
        {
            ::setenv ("HOME", oldHome.toRawUTF8(), 1);
            folder.deleteRecursively();
        }

        juce::File folder { juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("qvextrel-editor-home", "", false) };
        juce::String oldHome;
    };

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
        prepareWithSidechain (processor);

        SidechainAudioThread audio (processor);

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
