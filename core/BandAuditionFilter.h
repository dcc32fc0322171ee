#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>

/** A fourth-order band-pass (the same second-order band-pass twice) that the spectrum view
    switches on while the user auditions a frequency or a band.

    The request (enabled, frequency, Q) is written on the message thread and read by the audio
    thread at its next block: frequency and Q are stored before the enabled flag, which
    publishes them. The stages and the coefficients belong to the audio thread; the
    coefficients are rebuilt in place, so a moving request never allocates.
*/
class BandAuditionFilter
{
public:
    BandAuditionFilter();

    /** Message thread: stores frequency and Q, then the enabled flag. */
    void setRequest (bool shouldBeEnabled, float frequencyHz, float qualityFactor) noexcept;

    void prepare (const juce::dsp::ProcessSpec& spec);
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    /** Clears the stages and forgets the coefficients, so that the next enabled block rebuilds them. */
    void reset() noexcept;

    bool isEnabled() const noexcept             { return enabled.load (std::memory_order_acquire); }
    float getRequestedFrequency() const noexcept { return frequency.load (std::memory_order_relaxed); }
    float getRequestedQ() const noexcept         { return q.load (std::memory_order_relaxed); }

    /** Frequency and Q of the coefficients in use, -1 when there are none (audio thread's view). */
    float getLastFrequency() const noexcept      { return lastFrequency; }
    float getLastQ() const noexcept              { return lastQ; }

    /** The frequency and Q that would be applied for a request at this sample rate: the
        frequency stays inside (0, Nyquist) and Q above 0. Returns false for a request that
        cannot be applied at all (a non-finite value); the filter then stays off. */
    static bool limitRequest (double sampleRate, float& frequencyHz, float& qualityFactor) noexcept;

private:
    using Stage = juce::dsp::ProcessorDuplicator<juce::dsp::IIR::Filter<float>,
                                                 juce::dsp::IIR::Coefficients<float>>;

    void resetIfRunning() noexcept;

    std::atomic<bool> enabled { false };
    std::atomic<float> frequency { 1000.0f };
    std::atomic<float> q { 1.0f };

    Stage stage1, stage2;
    double sampleRate = 44100.0;
    float lastFrequency = -1.0f;
    float lastQ = -1.0f;
};
