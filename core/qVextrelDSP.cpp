/*
 * Runs the plug-in's in-place audio chain: the mid/side peak meters, a smoothed output gain inside
 * a dry/wet mix, two audition filters and the current channel-mode strategy. Setters store
 * atomics, and process applies them at the start of each block through applyPostedSettings.
 * setChannelMode builds and prepares a strategy under a mutex and posts it to pendingStrategy. The
 * audio thread swaps it in through adoptPendingStrategy, parking the old strategy in a retired
 * slot for later writers or the destructor to delete. prepare must run before process or reset do
 * anything.
 */
#include "qVextrelDSP.h"
#include "ChannelModeStrategies.h"

#include <cmath>

namespace
{
    constexpr double partRampSeconds = 0.01;
    constexpr double outputGainRampSeconds = 0.05;
    constexpr float silentDb = -100.0f;

    // A peak of 0.5 gives about -6.02 dB. A peak of 1e-6 would give -120 dB and is clamped to
    // -100. Zero, negative or NaN peaks fail the test and also give -100.
    float peakToDb (float peak) noexcept
    {
        return peak > 0.0f ? juce::jmax (silentDb, 20.0f * std::log10 (peak)) : silentDb;
    }
}

qVextrelDSP::qVextrelDSP()
{
    frequencyAudition.setRequest (false, 1000.0f, 1.0f);
    bandAudition.setRequest (false, 1000.0f, 1.0f);
}

qVextrelDSP::~qVextrelDSP()
{
    // currentStrategy is owned by its unique_ptr. Only the pending and retired pointers need
    // deleting here.
    deleteStrategy (pendingStrategy);
    freeRetiredStrategies();
}

float qVextrelDSP::fastCoefficientFor (double sampleRate, float milliseconds) noexcept
{
    // At 48000 Hz and 1 ms the time constant is 48 samples, so the result is 1 - exp(-1/48), about
    // 0.0206. setTransientLength only posts positive finite lengths.
    return 1.0f - std::exp (-1.0f / (static_cast<float> (sampleRate) * milliseconds * 0.001f));
}

//==============================================================================
void qVextrelDSP::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    // A block size of 0 would make process's slice length 0, and its slicing loop would never
    // advance.
    spec.maximumBlockSize = juce::jmax (1u, spec.maximumBlockSize);
    // Copies readable from other threads, so that setChannelMode can prepare a new strategy
    // without touching spec.
    preparedSampleRate.store (spec.sampleRate);
    preparedBlockSize.store (spec.maximumBlockSize);
    preparedNumChannels.store (spec.numChannels);

    const auto currentGain = targetGain.load();
    gain.prepare (spec);
    gain.setGainLinear (currentGain);

    // Set before preparing, so that the mixer starts at the proportion instead of gliding to it.
    appliedMix = juce::jlimit (0.0f, 1.0f, mix.load());
    mixer.setWetMixProportion (appliedMix);
    mixer.prepare (spec);

    primaryGain.reset (spec.sampleRate, partRampSeconds);
    // The part gains start settled at their enabled state instead of fading in after a prepare.
    primaryGain.setCurrentAndTargetValue (primaryEnabled.load() ? 1.0f : 0.0f);
    secondaryGain.reset (spec.sampleRate, partRampSeconds);
    secondaryGain.setCurrentAndTargetValue (secondaryEnabled.load() ? 1.0f : 0.0f);

    // The ramp starts from the gain already in force, so the first change after a prepare
    // glides from where the output is instead of jumping to unity first.
    outputGain.reset (spec.sampleRate, outputGainRampSeconds);
    outputGain.setCurrentAndTargetValue (currentGain);
    appliedGain = currentGain;

    frequencyAudition.prepare (spec);
    bandAudition.prepare (spec);

    {
        // Any pending or retired strategy was prepared for the old spec, so all are dropped and a
        // fresh one is built from the stored mode.
        const std::lock_guard<std::mutex> lock (strategyWriterLock);
        deleteStrategy (pendingStrategy);
        freeRetiredStrategies();
        currentStrategy = createChannelModeStrategy (channelMode.load());
        currentStrategy->prepare (spec);
    }

    // Until a length has been posted, fastCoefficient keeps its current value, which starts at
    // defaultFastCoefficient.
    if (transientLengthSet.load())
    {
        appliedTransientLengthMs = transientLengthMs.load();
        fastCoefficient = fastCoefficientFor (spec.sampleRate, appliedTransientLengthMs);
    }

    // Set last, so that process and reset only run once currentStrategy and the smoothers exist.
    prepared.store (true);
}

void qVextrelDSP::reset()
{
    // currentStrategy exists only after prepare, so reset does nothing before then.
    if (! prepared.load())
        return;

    fastEnvelope = 0.0f;
    slowEnvelope = 0.0f;
    gain.reset();
    mixer.reset();
    frequencyAudition.reset();
    bandAudition.reset();
    currentStrategy->reset();
}

//==============================================================================
void qVextrelDSP::process (juce::AudioBuffer<float>& buffer)
{
    if (! prepared.load() || bypassed.load())
        return;

    // The strategy and settings are brought up to date once per block, before any sample is
    // touched.
    adoptPendingStrategy();
    applyPostedSettings();

    // A host may enable the side chain without preparing again: only the channels that
    // were prepared are processed.
    const auto numChannels = juce::jmin (buffer.getNumChannels(), static_cast<int> (spec.numChannels));
    const auto numSamples = buffer.getNumSamples();

    if (numChannels <= 0 || numSamples <= 0)
        return;

    // Mid and side need two channels. With one channel the meters keep their last values.
    if (numChannels >= 2)
        measurePeaks (buffer, numSamples);

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(),
                                        static_cast<size_t> (numChannels),
                                        static_cast<size_t> (numSamples));

    // The dry/wet mixer holds at most one prepared block: larger host blocks go in slices.
    const auto sliceLength = static_cast<size_t> (spec.maximumBlockSize);

    // With a prepared maximum of 512, a host block of 1200 goes in slices of 512, 512 and 176.
    for (size_t start = 0; start < block.getNumSamples(); start += sliceLength)
        processChunk (block.getSubBlock (start, juce::jmin (sliceLength, block.getNumSamples() - start)));
}

void qVextrelDSP::processChunk (juce::dsp::AudioBlock<float> block) noexcept
{
    juce::dsp::ProcessContextReplacing<float> context (block);

    // The dry copy is taken before the gain, so the gain acts only on the wet part of the mix.
    mixer.pushDrySamples (block);

    // While the ramp runs, each sample gets its own gain. Once it ends, gain already holds the
    // same target (see applyPostedSettings) and applies it to the block.
    if (outputGain.isSmoothing())
    {
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto g = outputGain.getNextValue();

            for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
                block.getChannelPointer (ch)[i] *= g;
        }
    }
    else
    {
        gain.process (context);
    }

    mixer.mixWetSamples (block);

    // The auditions and the strategy work on the mixed signal.
    frequencyAudition.process (context);
    bandAudition.process (context);

    const bool primary = primaryEnabled.load();
    const bool secondary = secondaryEnabled.load();
    currentStrategy->process (context, primary, secondary, primaryGain, secondaryGain,
                              fastCoefficient, slowCoefficient, fastEnvelope, slowEnvelope);
}

void qVextrelDSP::measurePeaks (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto* left = buffer.getReadPointer (0);
    const auto* right = buffer.getReadPointer (1);

    // Eight independent maxima, so that the compiler can keep them in one vector register.
    std::array<float, 8> midMax {}, sideMax {};
    int i = 0;

    // Full groups of eight. For example, with 13 samples, 8 are handled here and the remaining 5
    // by the tail loop below.
    for (; i + 8 <= numSamples; i += 8)
    {
        for (size_t k = 0; k < 8; ++k)
        {
            const auto l = left[(size_t) i + k];
            const auto r = right[(size_t) i + k];
            // Mid and side are halved sums and differences: l = r = 0.5 gives a mid of 0.5 and a
            // side of 0.
            const auto m = std::abs (l + r) * 0.5f;
            const auto s = std::abs (l - r) * 0.5f;
            midMax[k] = midMax[k] > m ? midMax[k] : m;
            sideMax[k] = sideMax[k] > s ? sideMax[k] : s;
        }
    }

    auto mid = 0.0f, side = 0.0f;

    for (size_t k = 0; k < 8; ++k)
    {
        mid = juce::jmax (mid, midMax[k]);
        side = juce::jmax (side, sideMax[k]);
    }

    for (; i < numSamples; ++i)
    {
        mid = juce::jmax (mid, std::abs (left[i] + right[i]) * 0.5f);
        side = juce::jmax (side, std::abs (left[i] - right[i]) * 0.5f);
    }

    // Relaxed order suffices because each value is read on its own as a meter reading.
    midPeakDb.store (peakToDb (mid), std::memory_order_relaxed);
    sidePeakDb.store (peakToDb (side), std::memory_order_relaxed);
}

void qVextrelDSP::applyPostedSettings() noexcept
{
    const auto newGain = targetGain.load();

    // Comparing with the applied value keeps an unchanged gain from restarting the ramp every
    // block.
    if (newGain != appliedGain)
    {
        outputGain.setTargetValue (newGain);
        gain.setGainLinear (newGain);
        appliedGain = newGain;
    }

    const auto newMix = mix.load();

    if (newMix != appliedMix)
    {
        mixer.setWetMixProportion (newMix);
        appliedMix = newMix;
    }

    // appliedTransientLengthMs starts at -1, so the first posted length always computes a
    // coefficient.
    if (transientLengthSet.load())
    {
        const auto newLength = transientLengthMs.load();

        if (newLength != appliedTransientLengthMs)
        {
            fastCoefficient = fastCoefficientFor (spec.sampleRate, newLength);
            appliedTransientLengthMs = newLength;
        }
    }
}

//==============================================================================
void qVextrelDSP::adoptPendingStrategy() noexcept
{
    if (pendingStrategy.load() == nullptr)
        return;

    // Only the first empty slot is used. If none is empty, nothing is adopted this block.
    for (auto& slot : retiredStrategies)
    {
        if (slot.load() != nullptr)
            continue;

        // Only the message thread empties a slot, so this one stays free until we fill it.
        if (auto* next = pendingStrategy.exchange (nullptr))
        {
            slot.store (currentStrategy.release());
            currentStrategy.reset (next);
        }

        return;
    }

    // Both slots still hold strategies that the message thread has not freed yet: the new
    // strategy is adopted at a later block.
}

void qVextrelDSP::deleteStrategy (std::atomic<IChannelModeStrategy*>& slot) noexcept
{
    // Deleting the null pointer left by an empty slot does nothing.
    delete slot.exchange (nullptr);
}

void qVextrelDSP::freeRetiredStrategies() noexcept
{
    for (auto& slot : retiredStrategies)
        deleteStrategy (slot);
}

//==============================================================================
void qVextrelDSP::setChannelMode (int mode)
{
    const std::lock_guard<std::mutex> lock (strategyWriterLock);
    // Runs under the writer lock, never on the audio thread, so freeing here does not overlap
    // prepare's freeing.
    freeRetiredStrategies();
    channelMode.store (mode);

    auto strategy = createChannelModeStrategy (mode);

    // Before the first prepare the strategy is posted unprepared. prepare then discards it and
    // builds one from channelMode.
    if (prepared.load())
        strategy->prepare ({ preparedSampleRate.load(), preparedBlockSize.load(), preparedNumChannels.load() });

    // A strategy still waiting to be adopted is deleted and replaced, so only the latest mode
    // reaches the audio thread.
    delete pendingStrategy.exchange (strategy.release());
}

void qVextrelDSP::setGainDb (float gainDb)
{
    if (! std::isfinite (gainDb))
        return;

    // For example, -6 dB gives about 0.501 and 0 dB gives 1. A value at or below -100 dB gives
    // exact silence rather than a tiny gain.
    targetGain.store (gainDb > silentDb ? std::pow (10.0f, gainDb * 0.05f) : 0.0f);
}

void qVextrelDSP::setDryWet (float wetProportion)
{
    // NaN and infinities are ignored. A value of 1.5 is stored as 1.
    if (std::isfinite (wetProportion))
        mix.store (juce::jlimit (0.0f, 1.0f, wetProportion));
}

void qVextrelDSP::setBypass (bool shouldBypass)              { bypassed.store (shouldBypass); }
void qVextrelDSP::setOutputPrimaryEnabled (bool enabled)     { primaryEnabled.store (enabled); }
void qVextrelDSP::setOutputSecondaryEnabled (bool enabled)   { secondaryEnabled.store (enabled); }

void qVextrelDSP::setTransientLength (float milliseconds)
{
    // Rejecting zero and negative lengths keeps fastCoefficientFor from dividing by zero.
    if (! std::isfinite (milliseconds) || milliseconds <= 0.0f)
        return;

    transientLengthMs.store (milliseconds);
    transientLengthSet.store (true);
}

void qVextrelDSP::setFrequencyAudition (bool enabled, float frequencyHz, float q) noexcept
{
    // Only records the request. The filter itself runs inside processChunk on the audio thread.
    frequencyAudition.setRequest (enabled, frequencyHz, q);
}

void qVextrelDSP::setBandAudition (bool enabled, float frequencyHz, float q) noexcept
{
    bandAudition.setRequest (enabled, frequencyHz, q);
}
