#pragma once

#include "AudioDataSinkRegistry.h"
#include "IPeakLevelSource.h"
#include "ParameterListener.h"
#include "PerformanceStats.h"
#include "qVextrelDSP.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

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

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters;
    juce::ValueTree displaySettings { "DisplaySettings" };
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (qVextrelAudioProcessor)
};
