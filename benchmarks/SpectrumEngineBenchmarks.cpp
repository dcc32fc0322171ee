#include "views/SpectrumEngine.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
    std::vector<float> noise (int size)
    {
        juce::Random random (42);
        std::vector<float> samples (static_cast<size_t> (size));

        for (auto& s : samples)
            s = random.nextFloat() * 2.0f - 1.0f;

        return samples;
    }

    // The bare transform of the engine's size: refill the buffer with the same frame, transform it.
    struct BareTransform
    {
        explicit BareTransform (int order) : fft (order), input (noise (1 << order)), work (input.size() * 2) {}

        void run()
        {
            std::copy (input.begin(), input.end(), work.begin());
            fft.performFrequencyOnlyForwardTransform (work.data(), true);
            benchmark::DoNotOptimize (work.data());
        }

        juce::dsp::FFT fft;
        std::vector<float> input, work;
    };

    double bareFftMicroseconds (int order, int repetitions)
    {
        BareTransform transform (order);
        const auto start = std::chrono::steady_clock::now();

        for (int i = 0; i < repetitions; ++i)
            transform.run();

        const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
        return elapsed.count() / repetitions;
    }
}

// One frame as the spectrum view computes it: window, two transforms (primary and secondary),
// dB with floor, decay and one-third-octave smoothing of both arrays. The counters give the
// frame time, the bare single transform of the same size and their ratio.
static void spectrumEngineFrame (benchmark::State& state)
{
    const auto order = static_cast<int> (state.range (0));

    SpectrumEngine engine;
    engine.prepare (order, -90.0f);
    engine.setSampleRate (48000.0);
    engine.setSmoothingMode (1);

    const auto fftSize = engine.getFftSize();
    const auto historyL = noise (2 * fftSize);
    const auto historyR = noise (2 * fftSize);
    std::vector<float> primary (static_cast<size_t> (engine.getNumBins()), -90.0f), secondary (primary);
    int endIndex = 0;

    const auto start = std::chrono::steady_clock::now();

    for (auto _ : state)
    {
        engine.process (historyL, historyR, endIndex, primary, secondary);
        endIndex = (endIndex + fftSize / 4) % (2 * fftSize);
        benchmark::DoNotOptimize (primary.data());
        benchmark::DoNotOptimize (secondary.data());
    }

    const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
    const auto frameUs = elapsed.count() / static_cast<double> (state.iterations());
    const auto fftUs = bareFftMicroseconds (order, static_cast<int> (std::min<benchmark::IterationCount> (state.iterations(), 2000)));

    state.counters["frame_us"] = frameUs;
    state.counters["bare_fft_us"] = fftUs;
    state.counters["ratio_to_fft"] = frameUs / fftUs;
}

static void bareFft (benchmark::State& state)
{
    BareTransform transform (static_cast<int> (state.range (0)));

    for (auto _ : state)
        transform.run();
}

BENCHMARK (bareFft)->Arg (11)->Arg (14)->Unit (benchmark::kMicrosecond);
BENCHMARK (spectrumEngineFrame)->Arg (11)->Arg (14)->Unit (benchmark::kMicrosecond);
