/*
 * computeHue fills the transform buffer with a Hann-windowed frame centred on a sample position,
 * runs a magnitude-only FFT in place, and maps the centroid to a hue. computeCentroid reads the
 * magnitudes left in that same buffer, so its result depends on the preceding transform. Right
 * after construction it sees zeros and returns minFrequency.
 */
#include "SpectralCentroidTracker.h"

#include <cmath>

SpectralCentroidTracker::SpectralCentroidTracker()
    : fft (std::make_unique<juce::dsp::FFT> (fftOrder)),
      window ((size_t) fftSize),
      fftBuffer ((size_t) fftSize * 2, 0.0f)
{
    // Any scaling of the window cancels out of the centroid, which is a ratio of magnitude sums.
    juce::dsp::WindowingFunction<float>::fillWindowingTables (window.data(), (size_t) fftSize,
                                                              juce::dsp::WindowingFunction<float>::hann, true);
}

SpectralCentroidTracker::~SpectralCentroidTracker() = default;

float SpectralCentroidTracker::computeHue (const float* data, int count, int centre, double sampleRate)
{
    // The start is computed in 64 bits. For example, centre 100 gives first = -924, so the first
    // 924 slots are silence.
    const auto first = (juce::int64) centre - fftSize / 2;

    for (int k = 0; k < fftSize; ++k)
    {
        const auto s = first + k;
        fftBuffer[(size_t) k] = (s >= 0 && s < count) ? data[s] * window[(size_t) k] : 0.0f;
    }

    // The transform works on all 2 * fftSize floats, and the upper half still holds the previous
    // call's output.
    std::fill (fftBuffer.begin() + fftSize, fftBuffer.end(), 0.0f);
    fft->performFrequencyOnlyForwardTransform (fftBuffer.data());

    const auto centroid = computeCentroid (sampleRate);

    // A non-finite sample turns the whole spectrum into NaN or infinity: no meaningful colour.
    if (! std::isfinite (centroid))
        return 0.0f;

    const auto clamped = juce::jlimit (minFrequency, maxFrequency, centroid);
    // Logarithmic mapping: 20 Hz gives 0, 20 kHz gives 0.83, and their geometric middle, about 632
    // Hz, gives about 0.415.
    return (std::log2 (clamped) - std::log2 (minFrequency))
         / (std::log2 (maxFrequency) - std::log2 (minFrequency)) * maxHue;
}

float SpectralCentroidTracker::computeCentroid (double sampleRate)
{
    // Bin k stands for k * binHz. At 48 kHz, binHz = 23.4375, so a lone peak at bin 64 gives a
    // centroid of 1500 Hz.
    const auto binHz = (float) sampleRate / (float) fftSize;

    float weighted = 0.0f;
    float total = 0.0f;

    for (int k = 1; k <= fftSize / 2; ++k)
    {
        const auto magnitude = fftBuffer[(size_t) k];
        weighted += (float) k * binHz * magnitude;
        total += magnitude;
    }

    // Near-silence reads as 20 Hz, which computeHue turns into hue 0.
    if (total < 1.0e-10f)
        return minFrequency;

    return weighted / total;
}
