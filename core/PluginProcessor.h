#pragma once

#include "AudioDataSinkRegistry.h"
#include "IPeakLevelSource.h"
#include "ParameterListener.h"
#include "PerformanceStats.h"
#include "qVextrelDSP.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <mutex>

/** The plug-in's audio processor: identity, buses, the six parameters, the order of work of
    each block, and the few cross-thread values that the editor polls. */
class qVextrelAudioProcessor final : public juce::AudioProcessor,
                                     public IPeakLevelSource
{
public:
    qVextrelAudioProcessor();
    ~qVextrelAudioProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void reset() override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    /** Defined beside the editor (ui/CreateEditor.cpp): the core includes nothing of it. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    float getMidPeakDb() const override;
    float getSidePeakDb() const override;

    //==============================================================================
    /** Message thread: register views that receive the input blocks. */
    void addAudioSink (IAudioDataSink* sink);
    void removeAudioSink (IAudioDataSink* sink);
    void setGhostSink (IGhostDataSink* sink);

    /** What the registry holds now: the editor leaves it empty when it closes. */
    int getNumAudioSinks() const                 { return sinkRegistry.getNumSinks(); }
    bool hasGhostSink() const                    { return sinkRegistry.hasGhostSink(); }

    //==============================================================================
    /** The display settings kept in the plug-in state. The editor writes them on the message
        thread while the host may save or restore the state on another, so every access holds a
        lock (never taken on the audio thread) and readers get a copy of the whole tree. */
    juce::ValueTree getDisplaySettings() const;
    void replaceDisplaySettings (const juce::ValueTree& newSettings);

    /** Replaces the display settings only while no restore beyond the given count has come
        (checked and replaced under the lock): a closing window hands back what it shows
        without overwriting a restore that it never applied. */
    void replaceDisplaySettingsUnlessRestoredSince (const juce::ValueTree& newSettings, int restoreCount);

    void setDisplaySetting (const juce::Identifier& key, const juce::var& value);

    /** Counts the state restores that replaced the display settings. An open window compares
        it with the count it has applied, so that it shows what the host restored. */
    int getDisplaySettingsRestoreCount() const noexcept    { return displaySettingsRestores.load (std::memory_order_acquire); }

    /** Message thread: a window is applying the display settings of the restore with this
        count (-1: none). Meanwhile the keys that it writes back are dropped once a later restore
        has replaced the tree, so that values of replaced settings never land in newer ones. */
    void setDisplaySettingsRestoreBeingApplied (int restoreCount);

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;

private:
    juce::ValueTree displaySettings { "DisplaySettings" };
    mutable std::mutex displaySettingsLock;
    std::atomic<int> displaySettingsRestores { 0 };   // changed only under the lock
    int restoreBeingApplied = -1;                     // guarded by the lock

public:
    qVextrelDSP dsp;

private:
    std::unique_ptr<ParameterListener> parameterListener;
    AudioDataSinkRegistry sinkRegistry;

public:
    PerformanceStats performanceStats;
    std::atomic<bool> referenceMode { false };
    std::atomic<bool> sidechainConnected { false };
    std::atomic<double> hostBpm { 120.0 };

private:
    struct BlockTransport
    {
        double endPpq = 0.0;
        bool isPlaying = false;
    };

    BlockTransport readPlayHead (int numSamples);

    /** A view of a bus's channels, limited to those the buffer really has: a direct caller may
        enable the side chain and still pass a buffer with fewer channels than the layout. */
    juce::AudioBuffer<float> getAvailableBusBuffer (juce::AudioBuffer<float>& buffer, bool isInput, int busIndex) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (qVextrelAudioProcessor)
};
