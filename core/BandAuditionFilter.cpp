/*
 * Applies a switchable band-pass in place: two identical IIR stages run in series over one shared
 * coefficient set. setRequest publishes the wanted frequency and Q. Each block, process reads
 * them, clamps them with limitRequest, and rebuilds the coefficients only when either value moved
 * by more than 0.01. reset sets the remembered values to -1, which forces a rebuild on the next
 * enabled block and lets resetIfRunning tell a running filter from an idle one.
 */
#include "BandAuditionFilter.h"

#include <cmath>

namespace
{
    constexpr float lowestFrequencyHz = 1.0f;
    // At 48000 Hz the highest allowed centre frequency is 0.49 × 48000 = 23520 Hz.
    constexpr double highestFrequencyShareOfRate = 0.49;   // just below Nyquist
    constexpr float lowestQ = 0.01f;
    constexpr float rebuildThreshold = 0.01f;
}

BandAuditionFilter::BandAuditionFilter()
{
    // Both stages share one coefficient set; it is second order from the start, so the
    // filters' state memory never needs to grow when real coefficients arrive.
    stage2.state = stage1.state;
}

void BandAuditionFilter::setRequest (bool shouldBeEnabled, float frequencyHz, float qualityFactor) noexcept
{
    frequency.store (frequencyHz, std::memory_order_relaxed);
    q.store (qualityFactor, std::memory_order_relaxed);
    enabled.store (shouldBeEnabled, std::memory_order_release);
}

bool BandAuditionFilter::limitRequest (double rate, float& frequencyHz, float& qualityFactor) noexcept
{
    // Written as !(rate > 0.0) so that a NaN rate is refused as well as zero or negative ones.
    if (! std::isfinite (frequencyHz) || ! std::isfinite (qualityFactor) || ! (rate > 0.0))
        return false;

    const auto highest = static_cast<float> (rate * highestFrequencyShareOfRate);
    frequencyHz = juce::jlimit (lowestFrequencyHz, highest, frequencyHz);
    // Q is only floored, with no upper limit: a Q of 0 becomes 0.01.
    qualityFactor = juce::jmax (lowestQ, qualityFactor);
    return true;
}

void BandAuditionFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    stage1.prepare (spec);
    stage2.prepare (spec);
    reset();
}

void BandAuditionFilter::reset() noexcept
{
    stage1.reset();
    stage2.reset();
    lastFrequency = -1.0f;
    lastQ = -1.0f;
}

void BandAuditionFilter::resetIfRunning() noexcept
{
    // lastFrequency is positive only after a rebuild, because reset stores -1 and limitRequest
    // keeps frequencies at 1 Hz or more. Disabled blocks after the first one therefore skip the
    // reset.
    if (lastFrequency > 0.0f)
        reset();
}

void BandAuditionFilter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (! enabled.load (std::memory_order_acquire))
    {
        resetIfRunning();
        return;
    }

    auto f = frequency.load (std::memory_order_relaxed);
    auto qq = q.load (std::memory_order_relaxed);

    if (! limitRequest (sampleRate, f, qq))
    {
        resetIfRunning();
        return;
    }

    // On the first enabled block after a reset, |1000 − (−1)| > 0.01 holds, so the coefficients
    // are always built before the stages run.
    if (std::abs (f - lastFrequency) > rebuildThreshold || std::abs (qq - lastQ) > rebuildThreshold)
    {
        // Assigning an array rebuilds the shared coefficient set in place, without allocating.
        *stage1.state = juce::dsp::IIR::ArrayCoefficients<float>::makeBandPass (sampleRate, f, qq);
        lastFrequency = f;
        lastQ = qq;
    }

    stage1.process (context);
    stage2.process (context);
}
