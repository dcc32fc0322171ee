#pragma once

#include "BandAuditionFilter.h"
#include "IChannelModeStrategy.h"
#include "IDSPProcessor.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

/** The plug-in's audio path, processed in place on the audio thread: mid/side peak scan,
    output gain, dry/wet mix, the two audition band-passes and the channel-mode split.

    Settings are single atomic values that any thread may store; the audio thread applies
    them at the start of its next block, so the JUCE smoothing objects are only ever touched
    by the audio thread (and by prepare and reset, which hosts never run during processing).
    A new channel-mode strategy reaches the audio thread through an atomic pending slot; the
    audio thread parks the strategy it replaces and never allocates or frees one.
*/
class qVextrelDSP final : public IDSPProcessor
{
public:
    qVextrelDSP();
    ~qVextrelDSP() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (juce::AudioBuffer<float>& buffer) override;
    void reset() override;

    void setChannelMode (int mode) override;
    void setGainDb (float gainDb) override;
    void setDryWet (float wetProportion) override;
    void setBypass (bool shouldBypass) override;
    void setOutputPrimaryEnabled (bool enabled) override;
    void setOutputSecondaryEnabled (bool enabled) override;
    void setTransientLength (float milliseconds) override;

    float getMidPeakDb() const override    { return midPeakDb.load (std::memory_order_relaxed); }
    float getSidePeakDb() const override   { return sidePeakDb.load (std::memory_order_relaxed); }

    /** The spectrum view's audition requests (message thread). */
    void setFrequencyAudition (bool enabled, float frequencyHz, float q) noexcept;
    void setBandAudition (bool enabled, float frequencyHz, float q) noexcept;

    int getChannelMode() const noexcept             { return channelMode.load(); }
    bool isPrepared() const noexcept                { return prepared.load(); }
    float getTransientLength() const noexcept       { return transientLengthMs.load(); }

    /** Audio-thread state, for the thread that processes (and for tests between blocks). */
    float getFastCoefficient() const noexcept       { return fastCoefficient; }
    float getCurrentOutputGain() const noexcept     { return outputGain.getCurrentValue(); }
    bool hasPendingStrategy() const noexcept        { return pendingStrategy.load() != nullptr; }
    const IChannelModeStrategy* getCurrentStrategy() const noexcept { return currentStrategy.get(); }

    const BandAuditionFilter& getFrequencyAudition() const noexcept { return frequencyAudition; }
    const BandAuditionFilter& getBandAudition() const noexcept      { return bandAudition; }

    static constexpr float slowCoefficient = 0.0003f;
    static constexpr float defaultFastCoefficient = 0.02f;

    /** 1 - exp(-1 / (sampleRate * ms / 1000)), computed in float. */
    static float fastCoefficientFor (double sampleRate, float milliseconds) noexcept;

private:
    void applyPostedSettings() noexcept;
    void adoptPendingStrategy() noexcept;
    void measurePeaks (const juce::AudioBuffer<float>& buffer, int numSamples) noexcept;
    void processChunk (juce::dsp::AudioBlock<float> block) noexcept;
    void freeRetiredStrategies() noexcept;
    static void deleteStrategy (std::atomic<IChannelModeStrategy*>& slot) noexcept;

    juce::dsp::ProcessSpec spec { 0.0, 0, 0 };
    std::atomic<bool> prepared { false };
    std::atomic<double> preparedSampleRate { 0.0 };
    std::atomic<juce::uint32> preparedBlockSize { 0 }, preparedNumChannels { 0 };

    // Settings posted by any thread, applied by the audio thread at the start of a block.
    std::atomic<bool> bypassed { false };
    std::atomic<bool> primaryEnabled { true };
    std::atomic<bool> secondaryEnabled { true };
    std::atomic<int> channelMode { 0 };
    std::atomic<float> targetGain { 1.0f };
    std::atomic<float> mix { 1.0f };
    std::atomic<float> transientLengthMs { 1.0f };
    std::atomic<bool> transientLengthSet { false };

    // Strategy hand-over. The retired slots are emptied by the message thread only; two are
    // enough because every mode change frees them all before it posts a new strategy.
    std::unique_ptr<IChannelModeStrategy> currentStrategy;
    std::atomic<IChannelModeStrategy*> pendingStrategy { nullptr };
    std::array<std::atomic<IChannelModeStrategy*>, 2> retiredStrategies { { nullptr, nullptr } };

    // The mode is set by the editor on the message thread and by a state restore on whatever
    // thread the host chooses: their hand-overs (and prepare's) take turns. Never the audio thread.
    std::mutex strategyWriterLock;

    // Audio-thread state.
    juce::SmoothedValue<float> primaryGain { 0.0f }, secondaryGain { 0.0f };
    float fastEnvelope = 0.0f;
    float slowEnvelope = 0.0f;
    float fastCoefficient = defaultFastCoefficient;
    float appliedTransientLengthMs = -1.0f;
    float appliedGain = 1.0f;
    float appliedMix = 1.0f;

    juce::dsp::Gain<float> gain;
    juce::dsp::DryWetMixer<float> mixer;
    juce::SmoothedValue<float> outputGain { 1.0f };

    BandAuditionFilter frequencyAudition;
    BandAuditionFilter bandAudition;

    std::atomic<float> midPeakDb { -100.0f };
    std::atomic<float> sidePeakDb { -100.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (qVextrelDSP)
};
