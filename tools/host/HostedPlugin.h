#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/** One instance of a VST3 plug-in, loaded from its bundle through JUCE's VST3 hosting the way a
    DAW loads it: module, factory, instance, buses, parameters, processing and state.

    All calls belong to the message thread, which here is also the thread that processes. */
class HostedPlugin
{
public:
    ~HostedPlugin();

    /** Loads the first audio effect of the bundle and prepares it; returns null and fills
        error when the bundle cannot be loaded. */
    static std::unique_ptr<HostedPlugin> load (const juce::File& bundle, double sampleRate,
                                               int blockSize, juce::String& error);

    const juce::PluginDescription& getDescription() const noexcept     { return description; }
    juce::AudioPluginInstance& getInstance() noexcept                  { return *instance; }

    double getSampleRate() const noexcept                              { return sampleRate; }
    int getBlockSize() const noexcept                                  { return blockSize; }

    //==============================================================================
    /** The parameter at this index of the host's list, or null. */
    juce::AudioProcessorParameter* getParameter (int index) const;

    /** Sets a parameter from a text in its own units ("-6", "50", "off"), as the plug-in itself
        converts it; the plug-in sees the change from the next processed block. */
    static void setParameterText (juce::AudioProcessorParameter& parameter, const juce::String& text);

    /** The parameter's ID as the host knows it (the VST3 parameter ID), or "-". */
    static juce::String getParameterID (const juce::AudioProcessorParameter& parameter);

    /** The parameter's current value as the plug-in shows it, with its unit label. */
    static juce::String getParameterText (const juce::AudioProcessorParameter& parameter);

    //==============================================================================
    /** Activates or deactivates the second input bus (the side chain) and prepares again;
        returns false when the plug-in refuses the layout. */
    bool setSidechainEnabled (bool shouldBeEnabled);
    bool isSidechainEnabled() const;

    /** Prepares the plug-in for processing at this rate and maximum block size. */
    void prepare (double newSampleRate, int newBlockSize);

    /** Runs a signal through the plug-in block by block and returns the main output. A mono
        signal feeds both channels of a stereo bus. The side-chain signal, when given and the
        side chain is enabled, feeds the side-chain bus; otherwise that bus receives silence. */
    juce::AudioBuffer<float> render (const juce::AudioBuffer<float>& input,
                                     const juce::AudioBuffer<float>* sidechain = nullptr);

    /** Runs one block of numSamples frames (at most the block size), the first frames of the
        input and the side-chain signal, through the plug-in as render() does, and writes the
        main output into the first frames of output (which has the main bus's channels). */
    void renderBlock (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>* sidechain,
                      int numSamples, juce::AudioBuffer<float>& output);

    //==============================================================================
    juce::MemoryBlock saveState();
    void restoreState (const juce::MemoryBlock& state);

private:
    HostedPlugin (const juce::PluginDescription&, std::unique_ptr<juce::AudioPluginInstance>);

    /** Why a bundle whose name differs from its library's cannot be loaded; empty otherwise. */
    static juce::String describeMisnamedLibrary (const juce::File& bundle);

    /** Why the bundle's library cannot be loaded (out of memory, a missing dependency); empty
        when it loads. */
    static juce::String describeUnloadableLibrary (const juce::File& bundle);

    /** Processes numSamples frames of the sources from these positions in the work buffer. */
    void processBlock (const juce::AudioBuffer<float>* input, const juce::AudioBuffer<float>* sidechain,
                       int sourceStart, int numSamples);

    static void copyIntoBus (const juce::AudioBuffer<float>* source, int sourceStart,
                             juce::AudioBuffer<float>& destination, int firstChannel,
                             int numChannels, int numSamples);

    juce::PluginDescription description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    juce::AudioBuffer<float> workBuffer;
    juce::MidiBuffer midi;
    double sampleRate = 0.0;
    int blockSize = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HostedPlugin)
};
