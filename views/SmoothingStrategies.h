#pragma once

#include "ISmoothingStrategy.h"

/** Smoothing off: keeps the ranges and the values as they are. */
class NoSmoothingStrategy final : public ISmoothingStrategy
{
public:
    void computeBinRanges (int, double, int, std::vector<std::pair<int, int>>&) const override {}

    void smooth (std::vector<float>&, const std::vector<std::pair<int, int>>&,
                 std::vector<float>&, std::vector<float>&) const override {}
};

/** Fractional-octave smoothing: each bin k averages the bins from k / factor to k * factor,
    a range 2 * log2 (factor) octaves wide. */
class OctaveSmoothingStrategy final : public ISmoothingStrategy
{
public:
    explicit OctaveSmoothingStrategy (float rangeFactor) noexcept  : factor (rangeFactor) {}

    void computeBinRanges (int numBins, double sampleRate, int fftSize,
                           std::vector<std::pair<int, int>>& ranges) const override;

    void smooth (std::vector<float>& values, const std::vector<std::pair<int, int>>& ranges,
                 std::vector<float>& prefixSums, std::vector<float>& scratch) const override;

    float getFactor() const noexcept  { return factor; }

    // The range factors of the three smoothing modes: 2^(1/6), 2^(1/12), 2^(1/24).
    static constexpr float thirdOctaveFactor   = 1.1224620f;
    static constexpr float sixthOctaveFactor   = 1.0594631f;
    static constexpr float twelfthOctaveFactor = 1.0293022f;

    /** The factor of smoothing mode 1, 2 or 3; 1 (every bin alone) for any other mode. */
    static float factorForMode (int mode) noexcept;

    /** range[0] = (0, 0); range[k] = (max (1, k / factor), min (numBins - 1, k * factor)),
        both rounded down, computed in single precision from the bin frequency. Writes at most
        ranges.size() entries. */
    static void computeRanges (float factor, int numBins, double sampleRate, int fftSize,
                               std::vector<std::pair<int, int>>& ranges) noexcept;

    /** The mean of each range through running sums (O(n) whatever the widths); bin 0 and
        bins without a valid range keep their value. The result is swapped into values. Does
        nothing when the work space does not match the values. */
    static void smoothOverRanges (std::vector<float>& values, const std::vector<std::pair<int, int>>& ranges,
                                  std::vector<float>& prefixSums, std::vector<float>& scratch) noexcept;

private:
    float factor;
};
