// processBlock at 48 kHz, 512 frames, stereo, in each channel mode with and without the two
// auditions, next to a plain copy. Every iteration processes fresh input: the next block of a
// one-second source signal is copied into the host buffer first, and the plain-copy baseline
// makes the same copy. Each benchmark measures its own baseline, so the ratios do not depend
// on which benchmarks run or in what order. Reported: ns per stereo frame and the ratio to the copy.

#include "core/ChannelMode.h"
#include "core/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int numFrames = 512;
    constexpr int sourceBlocks = 94;   // about one second

    /** One second of a stereo signal: two tones with a slow level swell and a little noise,
        different in each channel so that every part of every split carries signal. */
    const juce::AudioBuffer<float>& getSource()
    {
        static const auto source = []
        {
            juce::AudioBuffer<float> buffer (2, numFrames * sourceBlocks);
            juce::Random random (1);

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto t = static_cast<float> (i / sampleRate);
                const auto swell = 0.5f + 0.4f * std::sin (juce::MathConstants<float>::twoPi * 1.5f * t);
                buffer.setSample (0, i, swell * 0.6f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * t) + 0.02f * random.nextFloat());
                buffer.setSample (1, i, swell * 0.4f * std::sin (juce::MathConstants<float>::twoPi * 330.0f * t) + 0.02f * random.nextFloat());
            }

            return buffer;
        }();

        return source;
    }

    /** Copies the next block of the source into the host buffer, as a host fills it. */
    struct BlockFeeder
    {
        void fill (juce::AudioBuffer<float>& buffer)
        {
            const auto& source = getSource();

            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, source, ch, block * numFrames, numFrames);

            block = (block + 1) % sourceBlocks;
        }

        int block = 0;
    };

    using Clock = std::chrono::steady_clock;

    double nsPerFrameSince (Clock::time_point start, benchmark::IterationCount iterations)
    {
        const auto elapsed = std::chrono::duration<double, std::nano> (Clock::now() - start).count();
        return elapsed / (static_cast<double> (iterations) * numFrames);
    }

    /** The host's share of the work alone: the copy into the buffer, as many times as given. */
    double measureCopy (benchmark::IterationCount iterations)
    {
        juce::AudioBuffer<float> buffer (2, numFrames);
        BlockFeeder feeder;
        const auto start = Clock::now();

        for (benchmark::IterationCount i = 0; i < iterations; ++i)
        {
            feeder.fill (buffer);
            benchmark::DoNotOptimize (buffer.getWritePointer (0));
            benchmark::ClobberMemory();
        }

        return nsPerFrameSince (start, iterations);
    }

    void BM_PlainCopy (benchmark::State& state)
    {
        juce::AudioBuffer<float> buffer (2, numFrames);
        BlockFeeder feeder;
        const auto start = Clock::now();

        for (auto _ : state)
        {
            feeder.fill (buffer);
            benchmark::DoNotOptimize (buffer.getWritePointer (0));
            benchmark::ClobberMemory();
        }

        state.counters["ns_per_frame"] = nsPerFrameSince (start, state.iterations());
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

        juce::AudioBuffer<float> buffer (2, numFrames);
        juce::MidiBuffer midi;
        BlockFeeder feeder;

        // One warm-up pass over the source: adopts the strategy, builds the filter coefficients
        // and lets every ramp settle.
        for (int i = 0; i < sourceBlocks; ++i)
        {
            feeder.fill (buffer);
            processor.processBlock (buffer, midi);
        }

        const auto start = Clock::now();

        for (auto _ : state)
        {
            feeder.fill (buffer);
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getWritePointer (0));
            benchmark::ClobberMemory();
        }

        const auto ns = nsPerFrameSince (start, state.iterations());
        const auto copyNs = measureCopy (state.iterations());

        state.counters["ns_per_frame"] = ns;
        state.counters["copy_ns_per_frame"] = copyNs;
        state.counters["ratio_to_copy"] = copyNs > 0.0 ? ns / copyNs : 0.0;
        state.SetLabel (std::string (mode == ChannelMode::midSide ? "M/S" : mode == ChannelMode::leftRight ? "L/R" : "TRN")
                        + (audition ? " + auditions" : ""));
    }
}

BENCHMARK (BM_PlainCopy);
BENCHMARK (BM_ProcessBlock)->ArgsProduct ({ { ChannelMode::midSide, ChannelMode::leftRight, ChannelMode::tonalTransient }, { 0, 1 } })
                           ->ArgNames ({ "mode", "audition" });
