#include "core/ChannelMode.h"
#include "views/OscilloscopeView.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 768;   // 16 ms at 48 kHz: what one timer tick brings

    enum class Sweep { freeRunning = 0, tempoLocked = 1, held = 2 };

    /** An oscilloscope of the editor's size that a host feeds, one tick per block. At 88 bpm
        eight bars last 21.8 s: the longest window that the history holds at 48 kHz, so the
        tempo-locked sweep crosses all of it in every cycle. */
    struct Rig
    {
        explicit Rig (int division, int channelMode, bool colouring, int width = 1100, int height = 600)
            : block (2, blockSize)
        {
            view.setSize (width, height);
            view.setVisible (true);
            view.setSampleRate (rate);
            view.setBpm (bpm);
            view.setTimeDivision (division);
            view.setChannelMode (channelMode);
            view.setSpectralColoring (colouring);
            view.timerCallback();
        }

        void fillBlock()
        {
            for (int i = 0; i < blockSize; ++i, ++counter)
            {
                const auto t = (float) counter / (float) rate;
                block.setSample (0, i, 0.5f * std::sin (t * 2.0f * juce::MathConstants<float>::pi * 220.0f)
                                           + 0.2f * std::sin (t * 2.0f * juce::MathConstants<float>::pi * 3100.0f));
                block.setSample (1, i, 0.4f * std::sin (t * 2.0f * juce::MathConstants<float>::pi * 330.0f));
            }
        }

        /** One block as the host delivers it, then the tick that analyses it. */
        void pass (bool playing)
        {
            fillBlock();
            view.pushSamples (block);
            ppq += (double) blockSize * bpm / (60.0 * rate);
            view.setTransport (ppq, playing);
            view.timerCallback();
        }

        static constexpr double bpm = 88.0;
        OscilloscopeView view;
        juce::AudioBuffer<float> block;
        juce::int64 counter = 0;
        double ppq = 0.0;
    };

}

// One analysis pass of 768 new samples at 48 kHz with spectral colouring on, in each sweep,
// for a window of range(1) (7: eight bars, about a million samples; 0: a sixteenth, 8182). range(2) is the channel mode. The window is filled before the timing starts.
static void oscilloscopePass (benchmark::State& state)
{
    const auto sweep = (Sweep) state.range (0);
    Rig rig ((int) state.range (1), (int) state.range (2), true);

    // Before the first playback the sweep runs free; a stop after playing holds the picture.
    for (int i = 0; i < 1500; ++i)
        rig.pass (sweep != Sweep::freeRunning);

    if (sweep == Sweep::held)
        rig.pass (false);

    // A pass draws its new columns into the waveform image that the last paint left; when a
    // pass marks the image for a rebuild (a new TRN cycle), the paint that follows is not timed.
    juce::Image image (juce::Image::RGB, rig.view.getWidth(), rig.view.getHeight(), true);
    juce::Graphics g (image);
    rig.view.paintEntireComponent (g, false);

    for (auto _ : state)
    {
        rig.pass (sweep == Sweep::tempoLocked);

        if (rig.view.needsWaveformRebuild())
        {
            state.PauseTiming();
            rig.view.paintEntireComponent (g, false);
            state.ResumeTiming();
        }
    }

    state.counters["window_s"] = rig.view.getWindowLength() / rate;
}

BENCHMARK (oscilloscopePass)
    ->ArgNames ({ "sweep", "division", "mode" })
    ->Args ({ (int) Sweep::freeRunning, 7, ChannelMode::midSide })
    ->Args ({ (int) Sweep::tempoLocked, 7, ChannelMode::midSide })
    ->Args ({ (int) Sweep::tempoLocked, 7, ChannelMode::tonalTransient })
    ->Args ({ (int) Sweep::held,        7, ChannelMode::midSide })
    ->Args ({ (int) Sweep::freeRunning, 0, ChannelMode::midSide })
    ->Args ({ (int) Sweep::tempoLocked, 0, ChannelMode::midSide })
    ->Unit (benchmark::kMillisecond);

// One paint at 1100 x 600 of a full eight-bar window while the host plays. range(0) = 1 makes
// every paint rebuild the waveform image (what a zoom, pan, theme change or resize costs).
static void oscilloscopePaint (benchmark::State& state)
{
    const auto rebuild = state.range (0) != 0;
    Rig rig (7, ChannelMode::midSide, true);

    for (int i = 0; i < 1500; ++i)
        rig.pass (true);

    juce::Image image (juce::Image::RGB, 1100, 600, true);
    juce::Graphics g (image);
    rig.view.paintEntireComponent (g, false);

    bool reference = false;

    for (auto _ : state)
    {
        if (rebuild)
        {
            reference = ! reference;
            rig.view.setReferenceMode (reference);
        }

        rig.view.paintEntireComponent (g, false);
    }
}

BENCHMARK (oscilloscopePaint)->ArgNames ({ "rebuild" })->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
