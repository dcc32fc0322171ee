#include "core/ChannelMode.h"
#include "views/OscilloscopeView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

TEST (OscilloscopeConcurrency, AudioThreadFeedsWhileTheMessageThreadAnalysesPaintsAndSwitches)
{
    // The audio thread pushes blocks and posts the transport (a host that plays, stops, loops
    // and sometimes reports nonsense) and now and then a sample rate, as the processor does;
    // the message thread ticks, paints and works the controls at the same time. The sanitizers
    // watch the accesses; the view must come out with a consistent window.
    OscilloscopeView view;
    view.setSize (600, 300);
    view.setVisible (true);
    view.setSampleRate (48000.0);
    view.timerCallback();

    std::atomic<bool> audioDone { false };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> block (2, 512);
        double ppq = 0.0;

        for (int i = 0; i < 3000; ++i)
        {
            for (int s = 0; s < 512; ++s)
            {
                const auto phase = (float) (i * 512 + s) * 0.03f;
                block.setSample (0, s, std::sin (phase));
                block.setSample (1, s, std::cos (phase * 1.3f));
            }

            view.pushSamples (block);
            ppq = (i % 700 == 699) ? 0.0 : ppq + 512.0 / 24000.0;
            const auto reported = (i % 97 == 0) ? std::numeric_limits<double>::quiet_NaN() : ppq;
            view.setTransport (reported, (i / 400) % 3 != 2);

            if (i % 1000 == 500)
                view.setSampleRate (i % 2000 == 500 ? 44100.0 : 48000.0);

            std::this_thread::sleep_for (std::chrono::microseconds (100));
        }

        audioDone = true;
    });

    juce::Image image (juce::Image::RGB, 600, 300, true);
    juce::Random random (7);

    for (int tick = 0; ! audioDone.load(); ++tick)
    {
        view.timerCallback();

        switch (random.nextInt (8))
        {
            case 0:  view.setChannelMode (random.nextInt (3)); break;
            case 1:  view.setTimeDivision (random.nextInt (4)); break;
            case 2:  view.setSpectralColoring (random.nextBool()); break;
            case 3:  view.setBpm (90.0 + random.nextInt (60)); break;
            case 4:  view.setFrozen (random.nextInt (4) == 0); break;
            default: break;
        }

        if (tick % 4 == 0)
        {
            juce::Graphics g (image);
            view.paintEntireComponent (g, false);
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    audio.join();
    view.setFrozen (false);
    view.timerCallback();

    const auto length = view.getWindowLength();
    EXPECT_GT (length, 0);
    EXPECT_EQ ((int) view.getPrimaryBuffer().size(), length);
    EXPECT_GE (view.getWriteIndex(), 0);
    EXPECT_LE (view.getWriteIndex(), length);
    EXPECT_LE (view.getDrawnLength(), length);
}
