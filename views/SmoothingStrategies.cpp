/*
 * Fractional-octave smoothing in two steps: computeRanges turns a factor into one inclusive bin
 * range per bin, and smoothOverRanges replaces each bin with the mean of its range, read from a
 * running-sum array. The instance methods only forward the stored factor to these static helpers.
 * Ranges must be recomputed whenever the bin count, sample rate or FFT size changes. The caller
 * preallocates ranges, prefixSums (at least values.size() + 1) and scratch (exactly
 * values.size()).
 */
#include "SmoothingStrategies.h"

#include <algorithm>
#include <cmath>

void OctaveSmoothingStrategy::computeBinRanges (int numBins, double sampleRate, int fftSize,
                                                std::vector<std::pair<int, int>>& ranges) const
{
    computeRanges (factor, numBins, sampleRate, fftSize, ranges);
}

void OctaveSmoothingStrategy::smooth (std::vector<float>& values, const std::vector<std::pair<int, int>>& ranges,
                                      std::vector<float>& prefixSums, std::vector<float>& scratch) const
{
    smoothOverRanges (values, ranges, prefixSums, scratch);
}

// With factor 1, each range is k / 1 .. k * 1, so smoothing leaves the bins as they are.
float OctaveSmoothingStrategy::factorForMode (int mode) noexcept
{
    switch (mode)
    {
        case 1:  return thirdOctaveFactor;
        case 2:  return sixthOctaveFactor;
        case 3:  return twelfthOctaveFactor;
        default: return 1.0f;
    }
}

void OctaveSmoothingStrategy::computeRanges (float factor, int numBins, double sampleRate, int fftSize,
                                             std::vector<std::pair<int, int>>& ranges) noexcept
{
    // Only min (numBins, ranges.size()) entries are written, so a short ranges vector is never
    // overrun. Entries past that count keep their old contents.
    const auto count = std::min (numBins, static_cast<int> (ranges.size()));

    if (count < 1)
        return;

    ranges[0] = { 0, 0 };

    auto binHz = static_cast<float> (sampleRate) / static_cast<float> (fftSize);

    if (! (binHz > 0.0f) || ! std::isfinite (binHz))
        binHz = 1.0f;   // the ranges depend only on the bin index then

    const auto lastBin = static_cast<float> (numBins - 1);

    for (int k = 1; k < count; ++k)
    {
        // The frequency is multiplied by binHz and divided by it again, so low is about k / factor
        // and high is about k * factor. For example, factor 1.1225 with k = 100 gives low 89.09 →
        // 89 and high 112.25 → 112.
        const auto binFrequency = static_cast<float> (k) * binHz;
        const auto low = binFrequency / factor / binHz;
        const auto high = std::min (binFrequency * factor / binHz, lastBin);

        // A low below 2 becomes 1, so bin 0 (DC) never enters an average. For example, k = 1 gives
        // low 0.89 → (1, 1). Low is also capped at lastBin.
        ranges[static_cast<size_t> (k)] = { low < 2.0f ? 1 : static_cast<int> (std::min (low, lastBin)),
                                            static_cast<int> (high) };
    }
}

void OctaveSmoothingStrategy::smoothOverRanges (std::vector<float>& values, const std::vector<std::pair<int, int>>& ranges,
                                                std::vector<float>& prefixSums, std::vector<float>& scratch) noexcept
{
    const auto n = values.size();

    // When the work buffers don't match, values is left as it was. prefixSums may be longer than n
    // + 1.
    if (n == 0 || scratch.size() != n || prefixSums.size() < n + 1)
        return;

    prefixSums[0] = 0.0f;

    // prefixSums[k] is the sum of values[0 .. k - 1], so a range sum is prefixSums[hi + 1] -
    // prefixSums[lo]. For example, values 1, 2, 3, 4 give 0, 1, 3, 6, 10, and range (1, 3)
    // averages (10 - 1) / 3 = 3.
    for (size_t k = 0; k < n; ++k)
        prefixSums[k + 1] = prefixSums[k] + values[k];

    scratch[0] = values[0];

    for (size_t k = 1; k < n; ++k)
    {
        scratch[k] = values[k];

        if (k >= ranges.size())
            continue;

        const auto [lo, hi] = ranges[k];

        if (lo >= 0 && lo <= hi && static_cast<size_t> (hi) < n)
            scratch[k] = (prefixSums[static_cast<size_t> (hi) + 1] - prefixSums[static_cast<size_t> (lo)])
                         / static_cast<float> (hi - lo + 1);
    }

    // Swapping exchanges the buffers without a copy. The old values vector becomes the next call's
    // scratch, still n long.
    std::swap (values, scratch);
}
