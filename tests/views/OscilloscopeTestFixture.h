#pragma once

#include "RepaintCounter.h"
#include "views/OscilloscopeView.h"

#include <gtest/gtest.h>

#include <functional>

/** An oscilloscope of the editor's size, shown, at a known rate, fed and stepped by hand. */
namespace OscilloscopeTesting
{
    constexpr double rate = 48000.0;
    constexpr int chunkSize = 4096;   // below the view's queue capacity

    struct Scope
    {
        explicit Scope (double sampleRate = rate, int width = 1100, int height = 600)
        {
            view.setSize (width, height);
            view.setVisible (true);
            view.setSampleRate (sampleRate);
            view.timerCallback();
        }

        /** Queues count samples of signal (left, right as functions of a running sample
            counter) and steps the view after every chunk, or once for the whole of them
            when count fits the queue and oneTick is set. */
        void feed (int count, const std::function<float (juce::int64)>& left,
                   const std::function<float (juce::int64)>& right, bool oneTick = false)
        {
            for (int done = 0; done < count;)
            {
                const auto n = juce::jmin (oneTick ? OscilloscopeView::fifoCapacity - 1 : chunkSize, count - done);
                juce::AudioBuffer<float> block (2, n);

                for (int i = 0; i < n; ++i)
                {
                    block.setSample (0, i, left (counter + i));
                    block.setSample (1, i, right (counter + i));
                }

                counter += n;
                done += n;
                view.pushSamples (block);
                view.timerCallback();
            }
        }

        void feedConstant (int count, float left, float right)
        {
            feed (count, [=] (juce::int64) { return left; }, [=] (juce::int64) { return right; });
        }

        /** Mono ramp: each sample is its counter times 1e-6 (exact in float below 2^24). */
        void feedRamp (int count, bool oneTick = false)
        {
            const auto ramp = [] (juce::int64 k) { return (float) k * 1.0e-6f; };
            feed (count, ramp, ramp, oneTick);
        }

        void play (double ppq)   { view.setTransport (ppq, true); }
        void stop (double ppq)   { view.setTransport (ppq, false); }

        OscilloscopeView view;
        juce::int64 counter = 0;
    };

    inline float rampValue (juce::int64 k)   { return (float) k * 1.0e-6f; }
}
