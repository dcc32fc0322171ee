#include "views/SpectrumAnalyzer.h"
#include "views/TargetCurveFile.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
    constexpr double rate = 48000.0;
    constexpr int tickSamples = 768;   // what a 16 ms tick brings at 48 kHz

    // Falling noise with a few tones on each channel: curves with detail all along the axis.
    struct Signal
    {
        explicit Signal (int seed) : random (seed) {}

        juce::AudioBuffer<float> next (int numSamples)
        {
            juce::AudioBuffer<float> block (2, numSamples);

            for (int i = 0; i < numSamples; ++i)
            {
                const auto t = (double) (position + i) / rate;
                low = 0.98f * low + 0.02f * (random.nextFloat() - 0.5f);
                const auto tones = 0.2f * (float) (std::sin (juce::MathConstants<double>::twoPi * 110.0 * t)
                                                   + std::sin (juce::MathConstants<double>::twoPi * 2500.0 * t));
                block.setSample (0, i, 3.0f * low + tones + 0.01f * random.nextFloat());
                block.setSample (1, i, 2.0f * low - tones + 0.01f * random.nextFloat());
            }

            position += numSamples;
            return block;
        }

        juce::Random random;
        long position = 0;
        float low = 0.0f;
    };

    juce::MouseEvent pointerAt (SpectrumAnalyzer& analyzer, float x, float y)
    {
        const juce::Point<float> position (x, y);
        return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &analyzer, &analyzer, juce::Time(), position, juce::Time(), 0, false };
    }

    struct AnalyzerSetup
    {
        AnalyzerSetup (int width, int height, bool everyLayer)
        {
            analyzer.setVisible (true);
            analyzer.setSize (width, height);
            analyzer.setSampleRate (rate);
            analyzer.setFftOrder (13);
            analyzer.setOverlapFactor (4);
            analyzer.setSmoothingMode (everyLayer ? 1 : 0);

            if (everyLayer)
            {
                analyzer.setPeakHold (true);
                analyzer.setShowGhost (true);
            }

            for (int i = 0; i < 200; ++i)
                tick();

            if (everyLayer)
            {
                // A target made from the hold so far, and the readout under the pointer.
                TargetCurveFile::Settings settings;
                settings.sampleRate = rate;
                analyzer.getTargetCurve().loadFromText (TargetCurveFile::createText (settings, analyzer.getPeakHold().getPrimaryHold(),
                                                                                     analyzer.getPeakHold().getSecondaryHold()));
                analyzer.mouseMove (pointerAt (analyzer, (float) width * 0.4f, (float) height * 0.5f));
            }
        }

        void tick (int numSamples = tickSamples)
        {
            analyzer.pushSamples (main.next (numSamples));
            analyzer.pushGhostSamples (side.next (numSamples));
            analyzer.timerCallback();
        }

        SpectrumAnalyzer analyzer;
        Signal main { 1 }, side { 2 };
    };

    double paintMilliseconds (SpectrumAnalyzer& analyzer, juce::Image& image)
    {
        juce::Graphics g (image);
        const auto start = std::chrono::steady_clock::now();
        analyzer.paintEntireComponent (g, false);
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
        return elapsed.count();
    }
}

// One timer tick at 48 kHz: 768 new samples of the main signal and the side chain, order 13,
// overlap 4 (a frame on three of eight ticks), 1/3-octave smoothing, ghost and hold on.
static void spectrumTick (benchmark::State& state)
{
    AnalyzerSetup setup (1100, 600, true);

    for (auto _ : state)
        setup.tick();
}

// A paint that follows a new frame (every curve layer is drawn again), at the given size,
// with every layer on (1) or the defaults (0). Only the paint is timed.
static void spectrumPaintAfterFrame (benchmark::State& state)
{
    const auto width = (int) state.range (0);
    const auto height = (int) state.range (1);
    AnalyzerSetup setup (width, height, state.range (2) != 0);
    juce::Image image (juce::Image::RGB, width, height, true);   // an opaque window's back buffer
    double total = 0.0;

    for (auto _ : state)
    {
        setup.tick (setup.analyzer.getHopSize());   // exactly one frame
        const auto ms = paintMilliseconds (setup.analyzer, image);
        state.SetIterationTime (ms * 1.0e-3);
        total += ms;
    }

    state.counters["paint_ms"] = total / (double) state.iterations();
}

// A paint with no new frame in between (the pointer moved): the cached curve layer is reused.
static void spectrumPaintCached (benchmark::State& state)
{
    const auto width = (int) state.range (0);
    const auto height = (int) state.range (1);
    AnalyzerSetup setup (width, height, state.range (2) != 0);
    juce::Image image (juce::Image::RGB, width, height, true);   // an opaque window's back buffer
    paintMilliseconds (setup.analyzer, image);
    double total = 0.0;
    int step = 0;

    for (auto _ : state)
    {
        if (state.range (2) != 0)
            setup.analyzer.mouseMove (pointerAt (setup.analyzer, (float) width * 0.3f + (float) (step++ % 100), (float) height * 0.5f));

        const auto ms = paintMilliseconds (setup.analyzer, image);
        state.SetIterationTime (ms * 1.0e-3);
        total += ms;
    }

    state.counters["paint_ms"] = total / (double) state.iterations();
}

BENCHMARK (spectrumTick)->Unit (benchmark::kMillisecond);
BENCHMARK (spectrumPaintAfterFrame)->Args ({ 1100, 600, 0 })->Args ({ 1100, 600, 1 })
                                   ->Args ({ 2200, 1200, 0 })->Args ({ 2200, 1200, 1 })
                                   ->UseManualTime()->Unit (benchmark::kMillisecond);
BENCHMARK (spectrumPaintCached)->Args ({ 1100, 600, 0 })->Args ({ 1100, 600, 1 })
                               ->Args ({ 2200, 1200, 0 })->Args ({ 2200, 1200, 1 })
                               ->UseManualTime()->Unit (benchmark::kMillisecond);
