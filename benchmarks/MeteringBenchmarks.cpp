#include "core/PluginProcessor.h"
#include "views/PerformanceDisplay.h"
#include "views/StereoMeteringPanel.h"

#include <benchmark/benchmark.h>

namespace
{
    // A second of a plausible stereo mix: mostly common, partly independent noise.
    juce::AudioBuffer<float> stereoNoise (int numSamples)
    {
        juce::Random random (7);
        juce::AudioBuffer<float> buffer (2, numSamples);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto common = random.nextFloat() - 0.5f;
            buffer.setSample (0, i, common);
            buffer.setSample (1, i, 0.6f * common + 0.4f * (random.nextFloat() - 0.5f));
        }

        return buffer;
    }

    struct FedPanel
    {
        FedPanel()
        {
            panel.setSize (180, 484);
            panel.setSampleRate (48000.0);
        }

        /** Queues the next 1024 samples and runs one tick: the pop into the history, the
            goniometer, the correlation and the ten band widths. */
        void pass()
        {
            const juce::AudioBuffer<float> block (source.getArrayOfWritePointers(), 2, offset, StereoMeteringPanel::frameSize);
            panel.pushSamples (block);
            panel.timerCallback();
            offset = (offset + StereoMeteringPanel::frameSize) % (source.getNumSamples() - StereoMeteringPanel::frameSize);
        }

        juce::AudioBuffer<float> source = stereoNoise (48000);
        StereoMeteringPanel panel;
        int offset = 0;
    };
}

// One tick of the metering panel with 1024 new samples; it runs every 16 ms while the editor is
// open, shown or not.
static void meteringAnalysisPass (benchmark::State& state)
{
    FedPanel fed;

    for (auto _ : state)
        fed.pass();
}

// One paint of the panel at its usual size, after the analysis has settled.
static void meteringPaint (benchmark::State& state)
{
    FedPanel fed;

    for (int i = 0; i < 30; ++i)
        fed.pass();

    juce::Image image (juce::Image::ARGB, 180, 484, true);
    juce::Graphics g (image);

    for (auto _ : state)
    {
        fed.panel.paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (90, 90));
    }
}

// One paint of the performance overlay at its usual size; it repaints every 100 ms.
static void performanceOverlayPaint (benchmark::State& state)
{
    qVextrelAudioProcessor processor;
    processor.performanceStats.averageMs.store (0.42);
    processor.performanceStats.cpuLoadPercent.store (3.7);

    PerformanceDisplay display;
    display.setSize (120, 34);
    display.setProcessor (&processor);

    juce::Image image (juce::Image::ARGB, 120, 34, true);
    juce::Graphics g (image);

    for (auto _ : state)
    {
        display.paint (g);
        benchmark::DoNotOptimize (image.getPixelAt (10, 10));
    }
}

BENCHMARK (meteringAnalysisPass)->Unit (benchmark::kMillisecond);
BENCHMARK (meteringPaint)->Unit (benchmark::kMillisecond);
BENCHMARK (performanceOverlayPaint)->Unit (benchmark::kMillisecond);
