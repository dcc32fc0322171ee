#pragma once

#include "AudioTestHelpers.h"
#include "core/PluginProcessor.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace testing_helpers
{
    /** Prepares the processor as a host does: the side-chain bus stereo (or disabled), then the
        rate and the largest block. */
    inline void prepareProcessor (qVextrelAudioProcessor& p, bool sidechain,
                                  double rate = sampleRate, int maxBlock = blockSize)
    {
        auto layout = p.getBusesLayout();
        layout.inputBuses.getReference (1) = sidechain ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
        p.setBusesLayout (layout);
        p.setRateAndBufferSizeDetails (rate, maxBlock);
        p.prepareToPlay (rate, maxBlock);
    }

    /** Runs processBlock on its own thread until stopped: a running 330 Hz sine on every
        channel (2: the main input, 4: with a side-chain), reshaped by an optional function
        before each block, with an optional pause after each. */
    class AudioThread
    {
    public:
        using BlockShaper = void (*) (juce::AudioBuffer<float>&);

        explicit AudioThread (qVextrelAudioProcessor& p, int numChannels = 2,
                              std::chrono::milliseconds pause = {}, BlockShaper shapeBlock = nullptr)
            : processor (p), buffer (numChannels, blockSize)
        {
            thread = std::thread ([this, pause, shapeBlock]
            {
                juce::MidiBuffer midi;
                long position = 0;

                while (! stopRequested.load())
                {
                    fillSine (buffer, 330.0, 0.5f, sampleRate, position);

                    if (shapeBlock != nullptr)
                        shapeBlock (buffer);

                    position += blockSize;
                    processor.processBlock (buffer, midi);
                    blocks.fetch_add (1);

                    if (pause.count() > 0)
                        std::this_thread::sleep_for (pause);
                }
            });
        }

        ~AudioThread()    { stop(); }

        void stop()
        {
            stopRequested = true;

            if (thread.joinable())
                thread.join();
        }

        int getBlocks() const noexcept    { return blocks.load(); }

        void waitForBlocks (int count) const
        {
            const auto target = blocks.load() + count;

            while (blocks.load() < target)
                std::this_thread::yield();
        }

    private:
        qVextrelAudioProcessor& processor;
        juce::AudioBuffer<float> buffer;
        std::atomic<bool> stopRequested { false };
        std::atomic<int> blocks { 0 };
        std::thread thread;

        JUCE_DECLARE_NON_COPYABLE (AudioThread)
    };
}
