#pragma once

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

/** Maps a stretch of samples to a colour hue by its spectral centroid: 2048 Hann-windowed
    samples around a position, their magnitude spectrum, the magnitude-weighted mean frequency,
    and that frequency mapped logarithmically from 20 Hz .. 20 kHz to a hue of 0 .. 0.83.

    All buffers are made at construction: a call allocates nothing. Calls must not overlap
    (one scratch buffer); the oscilloscope calls it on the message thread.
*/
class SpectralCentroidTracker
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;

    static constexpr float minFrequency = 20.0f;
    static constexpr float maxFrequency = 20000.0f;
    static constexpr float maxHue = 0.83f;

    SpectralCentroidTracker();
    ~SpectralCentroidTracker();

    /** The hue (0 .. 0.83) of data[centre - 1024 .. centre + 1023]; samples outside
        data[0 .. count - 1] count as silence. Silence, and input that is not finite, give 0. */
    float computeHue (const float* data, int count, int centre, double sampleRate);

    /** The centroid in Hz of the magnitudes that the last transform left in the buffer, over the
        bins 1 .. fftSize / 2 (DC left out); 20 Hz when they are all but silent. */
    float computeCentroid (double sampleRate);

private:
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> window;
    std::vector<float> fftBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectralCentroidTracker)
};
