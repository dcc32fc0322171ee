// processBlock at 48 kHz, 512 frames, stereo, in each channel mode with and without an active
// audition, next to a plain copy of the same buffer. Reports ns per stereo frame and the ratio
// to the copy.

#include "core/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int numFrames = 512;

    double copyNsPerFrame = 0.0;   // set by the copy benchmark, which runs first

    juce::AudioBuffer<float> makeInput()
    {
        juce::AudioBuffer<float> buffer (2, numFrames);
        juce::Random random (1);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numFrames; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.05f * (float) i + (float) ch) + 0.01f * random.nextFloat());

        return buffer;
    }

    template <typename Body>
    double nsPerFrame (benchmark::State& state, Body&& body)
    {
        const auto start = std::chrono::steady_clock::now();

        for (auto _ : state)
            body();

        const auto elapsed = std::chrono::duration<double, std::nano> (std::chrono::steady_clock::now() - start).count();
        return elapsed / (double (state.iterations()) * numFrames);
    }

    void BM_PlainCopy (benchmark::State& state)
    {
        const auto input = makeInput();
        juce::AudioBuffer<float> output (2, numFrames);

        copyNsPerFrame = nsPerFrame (state, [&]
        {
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, 0, input, ch, 0, numFrames);

            benchmark::DoNotOptimize (output.getWritePointer (0));
            benchmark::ClobberMemory();
        });

        state.counters["ns_per_frame"] = copyNsPerFrame;
    }

    void BM_ProcessBlock (benchmark::State& state)
    {
        const auto mode = static_cast<int> (state.range (0));
        const auto audition = state.range (1) != 0;

        qVextrelAudioProcessor processor;
        processor.dsp.setChannelMode (mode);
        processor.setRateAndBufferSizeDetails (sampleRate, numFrames);
        processor.prepareToPlay (sampleRate, numFrames);

        if (audition)
        {
            processor.dsp.setFrequencyAudition (true, 1000.0f, 2.0f);
            processor.dsp.setBandAudition (true, 4000.0f, 1.5f);
        }

        auto buffer = makeInput();
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);   // adopts the strategy, builds the coefficients

        const auto ns = nsPerFrame (state, [&]
        {
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getWritePointer (0));
        });

        state.counters["ns_per_frame"] = ns;
        state.counters["ratio_to_copy"] = copyNsPerFrame > 0.0 ? ns / copyNsPerFrame : 0.0;
        state.SetLabel (std::string (mode == 0 ? "M/S" : mode == 1 ? "L/R" : "TRN") + (audition ? " + audition" : ""));
    }
}

BENCHMARK (BM_PlainCopy);
BENCHMARK (BM_ProcessBlock)->ArgsProduct ({ { 0, 1, 2 }, { 0, 1 } })->ArgNames ({ "mode", "audition" });
