#pragma once

#include <utility>
#include <vector>

/** How the spectrum is smoothed: for every FFT bin, the inclusive range of bins whose mean
    replaces it. */
struct ISmoothingStrategy
{
    virtual ~ISmoothingStrategy() = default;

    /** Fills ranges (which already holds numBins entries) for the given analysis. */
    virtual void computeBinRanges (int numBins, double sampleRate, int fftSize,
                                   std::vector<std::pair<int, int>>& ranges) const = 0;

    /** Replaces every value by the mean over its range; prefixSums (values + 1 entries) and
        scratch (as many entries as values) are work space, and scratch ends up holding the
        old values. */
    virtual void smooth (std::vector<float>& values, const std::vector<std::pair<int, int>>& ranges,
                         std::vector<float>& prefixSums, std::vector<float>& scratch) const = 0;
};
