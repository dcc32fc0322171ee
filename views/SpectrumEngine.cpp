/*
 * Turns a window of a stereo history into two dB spectra per frame. prepare sizes the FFT, the
 * window, the work buffers, the TRN averages, the bin ranges and the slope gains, then reinstalls
 * the smoothing strategy. process runs fillFrame, transforms the buffers, applies the slope tilt
 * and in TRN mode the split, then calls toDecibels. toDecibels applies the floor and the decay
 * against the caller's previous values, and the result is optionally smoothed. Smoothing reads
 * binRanges through smoothInPlace.
 */
#include "SpectrumEngine.h"

#include "SmoothingStrategies.h"
#include "core/ChannelMode.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr size_t toSize (int n) noexcept  { return static_cast<size_t> (n); }

    // The TRN split's running average keeps this much of its old value per frame.
    constexpr float trnKeep = 0.85f;
}

SpectrumEngine::SpectrumEngine()
    : strategy (std::make_unique<NoSmoothingStrategy>())
{
    prepare (13, -90.0f);
}

void SpectrumEngine::prepare (int order, float newFloorDb)
{
    // Order 13 gives fftSize 8192 and numBins 4097, from bin 0 up to the Nyquist bin.
    fftOrder = juce::jlimit (minOrder, maxOrder, order);
    fftSize = 1 << fftOrder;
    numBins = fftSize / 2 + 1;
    floorDb = newFloorDb;

    fft = std::make_unique<juce::dsp::FFT> (fftOrder);

    // Periodic Hann: a bin-centred sine leaks into its two neighbours only.
    window.resize (toSize (fftSize));

    for (int i = 0; i < fftSize; ++i)
        window[toSize (i)] = (1.0f - std::cos (6.2831855f * static_cast<float> (i) / static_cast<float> (fftSize))) * 0.5f;

    // Twice fftSize, because JUCE's frequency-only transform works in place over 2 * size floats.
    workA.assign (toSize (2 * fftSize), 0.0f);
    workB.assign (toSize (2 * fftSize), 0.0f);
    binRanges.resize (toSize (numBins));
    smoothScratch.resize (toSize (numBins));
    prefixSums.resize (toSize (numBins + 1));

    for (auto& average : trnAverages)
        average.assign (toSize (numBins), 0.0f);

    computeBinRanges();
    updateSlopeGains();
    // Puts the strategy's ranges in place for the new bin count.
    setSmoothingMode (smoothingMode);
}

void SpectrumEngine::setSampleRate (double rate)
{
    sampleRate = rate;
    strategy->computeBinRanges (numBins, sampleRate, fftSize, binRanges);
    updateSlopeGains();
}

void SpectrumEngine::setSmoothingMode (int mode)
{
    smoothingMode = mode;

    // Any other mode keeps the current strategy, but its ranges are still recomputed below.
    if (mode == 0)
        strategy = std::make_unique<NoSmoothingStrategy>();
    else if (mode >= 1 && mode <= 3)
        strategy = std::make_unique<OctaveSmoothingStrategy> (OctaveSmoothingStrategy::factorForMode (mode));

    strategy->computeBinRanges (numBins, sampleRate, fftSize, binRanges);
}

void SpectrumEngine::updateSlopeGains()
{
    slopeGains.assign (toSize (numBins), 1.0f);

    if (std::abs (slopeDb) < 0.001f)
        return;

    const auto binHz = static_cast<float> (sampleRate) / static_cast<float> (fftSize);

    for (int k = 1; k < numBins; ++k)
    {
        // Bin 0 keeps gain 1, avoiding log2 of 0. For a 3 dB/octave slope at 4 kHz, exponent = 3 x
        // 2 = 6 dB, giving a gain of 10^0.3, about 2.
        const auto exponent = slopeDb * std::log2 (static_cast<float> (k) * binHz / 1000.0f);
        // Levels below -100 dB, and NaN, become gain 0.
        slopeGains[toSize (k)] = exponent > -100.0f ? std::pow (10.0f, exponent * 0.05f) : 0.0f;
    }
}

void SpectrumEngine::computeBinRanges() noexcept
{
    OctaveSmoothingStrategy::computeRanges (OctaveSmoothingStrategy::factorForMode (smoothingMode),
                                            numBins, sampleRate, fftSize, binRanges);
}

void SpectrumEngine::smoothInPlace (std::vector<float>& values) noexcept
{
    OctaveSmoothingStrategy::smoothOverRanges (values, binRanges, prefixSums, smoothScratch);
}

//==============================================================================
void SpectrumEngine::process (const std::vector<float>& historyL, const std::vector<float>& historyR, int endIndex,
                              std::vector<float>& primaryDb, std::vector<float>& secondaryDb,
                              Stream stream) noexcept
{
    if (historyL.size() < toSize (fftSize) || historyR.size() != historyL.size()
        || primaryDb.size() != toSize (numBins) || secondaryDb.size() != toSize (numBins))
        return;

    fillFrame (historyL, historyR, endIndex);

    const auto tonalTransient = channelMode == ChannelMode::tonalTransient;
    // The upper half of workA is overwritten by the transform, which is why fillFrame zeroes it on
    // every frame.
    fft->performFrequencyOnlyForwardTransform (workA.data(), true);

    // The TRN split takes both parts from the mid spectrum; the second transform would be lost.
    if (! tonalTransient)
        fft->performFrequencyOnlyForwardTransform (workB.data(), true);

    auto* a = workA.data();
    auto* b = workB.data();

    if (std::abs (slopeDb) > 0.001f)
    {
        for (int k = 1; k < numBins; ++k)
        {
            a[k] *= slopeGains[toSize (k)];
            b[k] *= slopeGains[toSize (k)];
        }
    }

    if (tonalTransient)
    {
        // Each stream has its own average, so analysing the ghost leaves the main split
        // undisturbed.
        auto& average = trnAverages[stream == Stream::ghost ? 1 : 0];

        for (int k = 0; k < numBins; ++k)
        {
            // A frame with an infinite or NaN sample must not enter the running average, which
            // would keep it for good.
            auto& avg = average[toSize (k)];
            avg = avg * trnKeep + (std::isfinite (a[k]) ? a[k] : 0.0f) * (1.0f - trnKeep);
            // Transient gets only what exceeds the average; tonal gets the average itself.
            a[k] = std::max (a[k] - avg, 0.0f);   // transient: what rises above the average
            b[k] = avg;                           // tonal: the average itself
        }
    }

    toDecibels (a, primaryDb);
    toDecibels (b, secondaryDb);

    if (smoothingMode != 0)
    {
        smoothInPlace (primaryDb);
        smoothInPlace (secondaryDb);
    }
}

void SpectrumEngine::fillFrame (const std::vector<float>& historyL, const std::vector<float>& historyR,
                                int endIndex) noexcept
{
    const auto historySize = static_cast<int> (historyL.size());
    // Brings any endIndex into range: with 16384 slots, -3 becomes 16381.
    const auto end = (endIndex % historySize + historySize) % historySize;
    auto j = (end - fftSize + historySize) % historySize;   // the frame's oldest sample

    for (int i = 0; i < fftSize; ++i)
    {
        const auto left = historyL[toSize (j)];
        const auto right = historyR[toSize (j)];
        const auto w = window[toSize (i)];
        float a, b;

        if (channelMode == ChannelMode::leftRight)
        {
            a = left;
            b = right;
        }
        else if (channelMode == ChannelMode::tonalTransient)
        {
            // In TRN mode workB is filled but never transformed; the split later overwrites b.
            a = b = (left + right) * 0.5f;
        }
        else
        {
            a = (left + right) * 0.5f;
            b = (left - right) * 0.5f;
        }

        workA[toSize (i)] = a * w;
        workB[toSize (i)] = b * w;

        if (++j == historySize)
            j = 0;
    }

    // The zero-padding halves are cleared, because the previous transform overwrote them.
    std::fill (workA.begin() + fftSize, workA.end(), 0.0f);
    std::fill (workB.begin() + fftSize, workB.end(), 0.0f);
}

void SpectrumEngine::toDecibels (const float* magnitudes, std::vector<float>& levelsDb) const noexcept
{
    // A full-scale sine at a bin centre has a Hann-windowed magnitude of fftSize / 4: 0 dB.
    const auto scale = 4.0f / static_cast<float> (fftSize);

    for (int k = 0; k < numBins; ++k)
    {
        const auto x = scale * magnitudes[k];
        // NaN, zero and negative magnitudes fall to floorDb.
        const auto d = x > 0.0f ? std::max (20.0f * std::log10 (x), floorDb) : floorDb;
        auto& level = levelsDb[toSize (k)];
        // A rise is taken at once, while a fall eases down. With decay 0.95, a level of -20 and a
        // new value of -60, the result is 0.05 x -60 + 0.95 x -20 = -22.
        level = d > level ? d : (1.0f - decay) * d + decay * level;
    }
}
