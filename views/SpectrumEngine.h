#pragma once

#include "ISmoothingStrategy.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <utility>
#include <vector>

/** Turns one analysis frame of a stereo history into two spectra in dB, one value per FFT bin:
    the primary and secondary part of the channel mode (mid and side, left and right, or
    transient and tonal).

    A frame is windowed (periodic Hann), transformed (magnitudes only), tilted by the slope
    about 1 kHz, split into transient and tonal parts in TRN mode, converted to dB with a
    floor, decayed against the previous values and optionally smoothed over fractional-octave
    bin ranges. Message thread only; process() allocates nothing.
*/
class SpectrumEngine
{
public:
    /** The signals the engine analyses; each keeps its own running average for the TRN split. */
    enum class Stream { main, ghost };

    SpectrumEngine();

    /** Resizes everything for 2^order points (order bounded to 11..14) and sets the floor.
        Restarts the TRN averages; leaves the owner's dB arrays alone. */
    void prepare (int order, float newFloorDb);

    /** Analyses the fftSize samples that end just before history slot endIndex (the frame's
        newest sample lies at endIndex - 1, its oldest at endIndex - fftSize, modulo the history
        length) and updates the two dB arrays, which hold the previous frame's values.

        The histories may be longer than one FFT; with a history exactly fftSize long,
        endIndex is also the slot of the frame's oldest sample. Nothing happens when the
        histories are shorter than fftSize or differ in length, or when an array does not
        hold numBins values. */
    void process (const std::vector<float>& historyL, const std::vector<float>& historyR, int endIndex,
                  std::vector<float>& primaryDb, std::vector<float>& secondaryDb,
                  Stream stream = Stream::main) noexcept;

    /** Stores the rate, lets the strategy recompute the bin ranges and updates the slope gains. */
    void setSampleRate (double rate);

    /** 0 none, 1 one-third, 2 one-sixth, 3 one-twelfth octave. Any other value is stored but
        keeps the current strategy (and so its ranges). */
    void setSmoothingMode (int mode);

    /** Recomputes the slope gains from slopeDb, sampleRate and the FFT size. */
    void updateSlopeGains();

    /** The engine's own ranges for the current mode (every bin alone outside 1..3). */
    void computeBinRanges() noexcept;

    /** The range mean over numBins values, swapped into values. */
    void smoothInPlace (std::vector<float>& values) noexcept;

    int getFftOrder() const noexcept                                    { return fftOrder; }
    int getFftSize() const noexcept                                     { return fftSize; }
    int getNumBins() const noexcept                                     { return numBins; }
    int getSmoothingMode() const noexcept                               { return smoothingMode; }
    const ISmoothingStrategy& getStrategy() const noexcept              { return *strategy; }
    const std::vector<std::pair<int, int>>& getBinRanges() const noexcept { return binRanges; }
    const std::vector<float>& getSlopeGains() const noexcept            { return slopeGains; }

    static constexpr int minOrder = 11;
    static constexpr int maxOrder = 14;

    // Set directly by the owner.
    int channelMode = 0;        // ChannelMode
    float slopeDb = 0.0f;       // dB per octave about 1 kHz; call updateSlopeGains() after a change
    float decay = 0.95f;        // share of the previous value a falling bin keeps per frame, 0..1
    float floorDb = -90.0f;     // the lowest level produced
    double sampleRate = 44100.0;

private:
    void fillFrame (const std::vector<float>& historyL, const std::vector<float>& historyR, int endIndex) noexcept;
    void toDecibels (const float* magnitudes, std::vector<float>& levelsDb) const noexcept;

    int fftOrder = 13;
    int fftSize = 8192;
    int numBins = 4097;
    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> window;
    std::vector<float> workA, workB;
    std::vector<std::pair<int, int>> binRanges;
    std::vector<float> smoothScratch;
    std::vector<float> prefixSums;
    std::unique_ptr<ISmoothingStrategy> strategy;
    std::vector<float> slopeGains;
    std::array<std::vector<float>, 2> trnAverages;   // one per Stream
    int smoothingMode = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumEngine)
};
