#include "views/SpectralCentroidTracker.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
    /** count samples of amplitude × sin (2π f (n - centre) / rate): zero phase at the centre.
        A frequency of 0 gives a constant amplitude. */
    std::vector<float> sine (double frequency, double sampleRate, int count, int centre, float amplitude = 1.0f)
    {
        std::vector<float> samples ((size_t) count);

        for (int n = 0; n < count; ++n)
            samples[(size_t) n] = frequency == 0.0 ? amplitude
                                                   : amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency
                                                                                   * (double) (n - centre) / sampleRate);

        return samples;
    }
}

TEST (SpectralCentroidTrackerTest, CentroidAndHueOfSteadySignals)
{
    // Reference centroids: the Hann window and the magnitude-weighted mean over bins 1..1024
    // computed in double precision with a direct DFT; hue = 0.83 × log2 (c / 20) / log2 (1000).
    const struct { double frequency, sampleRate; float amplitude; double centroid, hue; } cases[] {
        {  1000.0, 48000.0, 1.0f,    1000.533,  0.470112 },   // leakage into the neighbour bins of 42.7
        {  1000.0, 48000.0, 0.001f,  1000.533,  0.470112 },   // the level does not matter
        {  1000.0, 44100.0, 1.0f,     999.928,  0.470040 },
        {  5000.0, 48000.0, 1.0f,    4999.581,  0.663420 },
        { 12000.0, 48000.0, 1.0f,   12000.000,  0.768622 },
        {   100.0, 48000.0, 1.0f,     100.402,  0.193863 },
        {     0.0, 48000.0, 1.0f,      23.568,  0.019722 },   // DC is left out: what leaks into bin 1 (23.4 Hz) and up
        { 22000.0, 48000.0, 1.0f,   22000.392,  0.83 },       // above 20 kHz: the top of the hue range
    };

    SpectralCentroidTracker tracker;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frequency) + " Hz at " + juce::String (c.sampleRate) + " Hz, amplitude " + juce::String (c.amplitude));

        const auto samples = sine (c.frequency, c.sampleRate, 8192, 4096, c.amplitude);
        const auto hue = tracker.computeHue (samples.data(), (int) samples.size(), 4096, c.sampleRate);

        // The transform's magnitudes stay in the tracker's buffer.
        EXPECT_NEAR (tracker.computeCentroid (c.sampleRate), c.centroid, 0.05);
        EXPECT_NEAR (hue, c.hue, 2.0e-4);   // the DC case rests on round-off in the far bins
    }
}

TEST (SpectralCentroidTrackerTest, SilenceAndFramesOutsideTheDataGiveHueZero)
{
    SpectralCentroidTracker tracker;
    const int count = 4096;
    const auto loud = sine (1000.0, 48000.0, count, 0);
    const std::vector<float> silent ((size_t) count, 0.0f);

    EXPECT_EQ (tracker.computeHue (silent.data(), count, count / 2, 48000.0), 0.0f);
    EXPECT_EQ (tracker.computeCentroid (48000.0), 20.0f) << "silence reads as the low end";

    EXPECT_EQ (tracker.computeHue (nullptr, 0, 0, 48000.0), 0.0f) << "no data at all";

    for (const auto centre : { -1024, -5000, count + 1024, count + 100000, INT_MIN, INT_MAX })
        EXPECT_EQ (tracker.computeHue (loud.data(), count, centre, 48000.0), 0.0f) << "centre " << centre;

    // A rate of 0 puts every bin at 0 Hz; a negative one below it: both clamp to 20 Hz.
    for (const auto rate : { 0.0, -48000.0 })
        EXPECT_EQ (tracker.computeHue (loud.data(), count, count / 2, rate), 0.0f) << "rate " << rate;
}

TEST (SpectralCentroidTrackerTest, NonFiniteInputGivesHueZero)
{
    SpectralCentroidTracker tracker;

    const float values[] { std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::max() };   // finite, but its spectrum overflows

    for (const auto value : values)
    {
        auto samples = sine (1000.0, 48000.0, 4096, 2048);
        samples[2000] = value;

        const auto hue = tracker.computeHue (samples.data(), (int) samples.size(), 2048, 48000.0);
        EXPECT_EQ (hue, 0.0f) << value;

        // The next call starts afresh.
        samples[2000] = 0.0f;
        EXPECT_NEAR (tracker.computeHue (samples.data(), (int) samples.size(), 2048, 48000.0), 0.47, 0.01);
    }
}

TEST (SpectralCentroidTrackerTest, FrameAtTheEdgesReadsOnlyTheData)
{
    // Exactly sized buffers: under AddressSanitizer a read past either end fails the run. A frame
    // that reaches past the data must give what the same data padded with silence gives.
    const int count = 3000;
    const int pad = 1024;
    std::mt19937 random (7);
    std::normal_distribution<float> noise (0.0f, 0.3f);

    std::vector<float> data ((size_t) count);
    for (auto& s : data)
        s = noise (random);

    std::vector<float> padded ((size_t) (count + 2 * pad), 0.0f);
    std::copy (data.begin(), data.end(), padded.begin() + pad);

    SpectralCentroidTracker tracker;

    for (const auto centre : { 0, 1, 500, 1023, 1024, count / 2, count - 1025, count - 1, count, count + 1000 })
    {
        const auto hue = tracker.computeHue (data.data(), count, centre, 48000.0);
        EXPECT_EQ (hue, tracker.computeHue (padded.data(), (int) padded.size(), centre + pad, 48000.0)) << "centre " << centre;
    }
}

TEST (SpectralCentroidTrackerTest, HueStaysWithinItsRange)
{
    SpectralCentroidTracker tracker;
    std::mt19937 random (11);
    std::uniform_real_distribution<float> level (-1.0f, 1.0f);
    std::uniform_int_distribution<int> centres (-1200, 5000);
    const double rates[] { 1.0, 8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 1.0e7 };

    std::vector<float> samples (4096);

    for (int trial = 0; trial < 200; ++trial)
    {
        // Noise, sometimes clipped to a square-ish wave, sometimes scaled far down.
        const auto shape = trial % 3;
        for (auto& s : samples)
        {
            s = level (random);
            s = shape == 1 ? (s < 0.0f ? -1.0f : 1.0f) : (shape == 2 ? s * 1.0e-6f : s);
        }

        const auto rate = rates[trial % (int) std::size (rates)];
        const auto hue = tracker.computeHue (samples.data(), (int) samples.size(), centres (random), rate);

        ASSERT_TRUE (std::isfinite (hue));
        ASSERT_GE (hue, 0.0f);
        ASSERT_LE (hue, 0.83f);
    }
}
