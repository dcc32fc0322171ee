/*
 * Implements the plug-in's processor: a stereo main bus with an optional stereo side chain, six
 * parameters whose changes a ParameterListener hands to the engine, and per-block work that feeds
 * the sink registry before the engine runs. In reference mode the side chain overwrites the main
 * input in place, so the views, the ghost sink and the engine all get the reference signal. The
 * display-settings tree is guarded by a mutex, and a restore counter lets editor windows avoid
 * writing stale settings over a newer host restore. Saving and restoring go through PluginState.
 */
#include "PluginProcessor.h"
#include "ParameterIDs.h"
#include "PluginState.h"
#include "SwitchParameter.h"

#include <cmath>

qVextrelAudioProcessor::qVextrelAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "Parameters", createParameterLayout())
{
    // The listener is created only after the parameter tree, which the initialiser list builds
    // first. The immediate sync gives the engine every default value before any block is
    // processed.
    parameterListener = std::make_unique<ParameterListener> (parameters, dsp);
    parameterListener->syncAllParameters();
}

qVextrelAudioProcessor::~qVextrelAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout qVextrelAudioProcessor::createParameterLayout()
{
    using Attributes = juce::AudioParameterFloatAttributes;

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParameterIDs::gain, 1 }, "Gain",
                                                             juce::NormalisableRange<float> (-60.0f, 12.0f, 0.1f), 0.0f,
                                                             Attributes().withLabel (" dB")));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParameterIDs::dryWet, 1 }, "Dry/Wet",
                                                             juce::NormalisableRange<float> (0.0f, 100.0f, 1.0f), 100.0f,
                                                             Attributes().withLabel ("%")));
    layout.add (std::make_unique<SwitchParameter> (juce::ParameterID { ParameterIDs::bypass, 1 }, "Bypass", false));
    // The mid and side output switches both start enabled.
    layout.add (std::make_unique<SwitchParameter> (juce::ParameterID { ParameterIDs::outputPrimaryEnable, 1 }, "mid", true));
    layout.add (std::make_unique<SwitchParameter> (juce::ParameterID { ParameterIDs::outputSecondaryEnable, 1 }, "Side", true));
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { ParameterIDs::transientLength, 1 }, "Transient Length",
                                                             juce::NormalisableRange<float> (0.1f, 10.0f, 0.1f), 1.0f,
                                                             Attributes().withLabel (" ms")));
    return layout;
}

//==============================================================================
const juce::String qVextrelAudioProcessor::getName() const    { return "qVextrel"; }

void qVextrelAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // The block size is clamped at zero before the unsigned cast, so a negative size from a host
    // cannot wrap to a huge value. The channel count covers all input buses, the side chain
    // included when it is enabled.
    const juce::dsp::ProcessSpec spec { sampleRate,
                                        static_cast<juce::uint32> (juce::jmax (0, samplesPerBlock)),
                                        static_cast<juce::uint32> (getTotalNumInputChannels()) };
    dsp.prepare (spec);
    // Sinks learn the rate here, before any block reaches them.
    sinkRegistry.broadcastSampleRate (sampleRate);
}

void qVextrelAudioProcessor::releaseResources() {}

void qVextrelAudioProcessor::reset()    { dsp.reset(); }

void qVextrelAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const auto numSamples = buffer.getNumSamples();

    // An empty block returns before timing starts, so the statistics count only blocks that hold
    // samples.
    if (numSamples == 0)
        return;

    const auto startTicks = juce::Time::getHighResolutionTicks();
    const juce::ScopedNoDenormals noDenormals;

    // Only output channels beyond the inputs are cleared, capped by the channels the buffer really
    // has. With a main input, a side chain and a stereo output (4 inputs, 2 outputs) the loop does
    // nothing.
    for (auto ch = getTotalNumInputChannels(); ch < juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels()); ++ch)
        buffer.clear (ch, 0, numSamples);

    const auto sidechain = getAvailableBusBuffer (buffer, true, 1);
    const auto connected = sidechain.getNumChannels() > 0;
    // Stored for the editor to poll on every block, whether or not reference mode is on.
    sidechainConnected.store (connected);

    const auto useReference = referenceMode.load();

    if (useReference && connected)
    {
        // The view points at the buffer's own channel arrays, so the copy changes what the engine
        // processes later. A main channel with no side-chain counterpart is silenced rather than
        // left with the original input.
        auto mainInput = getAvailableBusBuffer (buffer, true, 0);

        for (int ch = 0; ch < mainInput.getNumChannels(); ++ch)
        {
            if (ch < sidechain.getNumChannels())
                mainInput.copyFrom (ch, 0, sidechain, ch, 0, numSamples);
            else
                mainInput.clear (ch, 0, numSamples);
        }
    }

    const auto transport = readPlayHead (numSamples);
    // This is taken again after any copy, so the sinks get the reference signal when it replaced
    // the input.
    const auto mainInput = getAvailableBusBuffer (buffer, true, 0);

    sinkRegistry.broadcastBlock (mainInput);
    sinkRegistry.broadcastTransport (transport.endPpq, transport.isPlaying);
    sinkRegistry.pushGhost (connected, useReference, mainInput, sidechain);

    // The whole buffer is processed, side-chain channels included.
    dsp.process (buffer);

    // The measured time covers the sink broadcasts as well as the engine.
    const auto elapsedTicks = juce::Time::getHighResolutionTicks() - startTicks;
    const auto blockMs = juce::Time::highResolutionTicksToSeconds (elapsedTicks) * 1000.0;
    // Before prepareToPlay the sample rate can be 0, and update then leaves the CPU load
    // unchanged.
    performanceStats.update (blockMs, getSampleRate(), numSamples);
}

qVextrelAudioProcessor::BlockTransport qVextrelAudioProcessor::readPlayHead (int numSamples)
{
    BlockTransport transport;
    auto* head = getPlayHead();

    // Without a play head or a position, the transport stays at its defaults: position 0, not
    // playing.
    if (head == nullptr)
        return transport;

    const auto position = head->getPosition();

    if (! position.hasValue())
        return transport;

    // Values a host reports that are not finite, or a tempo that is not positive, are ignored.
    const auto bpm = position->getBpm();
    const auto ppq = position->getPpqPosition();
    const auto hasTempo = bpm.hasValue() && std::isfinite (*bpm) && *bpm > 0.0;

    // hostBpm keeps the last valid tempo and starts at 120 until a host reports one.
    if (hasTempo)
        hostBpm.store (*bpm);

    const auto sampleRate = getSampleRate();

    // The position at the block's end is the start position plus numSamples * bpm / (rate * 60).
    // For example, 512 samples at 48000 Hz and 120 bpm add 61440 / 2880000 ≈ 0.0213 quarter notes.
    if (hasTempo && ppq.hasValue() && std::isfinite (*ppq) && sampleRate > 0.0)
        transport.endPpq = *ppq + numSamples * *bpm / (sampleRate * 60.0);

    // The playing flag is read even when no usable tempo or position was reported.
    transport.isPlaying = position->getIsPlaying();
    return transport;
}

juce::AudioBuffer<float> qVextrelAudioProcessor::getAvailableBusBuffer (juce::AudioBuffer<float>& buffer,
                                                                        bool isInput, int busIndex) const
{
    // The offset is the bus's first channel in the combined buffer.
    const auto offset = getChannelIndexInProcessBlockBuffer (isInput, busIndex, 0);
    // The channel count is the bus's channels, capped by what the buffer holds past the offset.
    // Example: for a side chain at offset 2 with 2 channels, a 3-channel buffer gives 1 channel
    // and a 2-channel buffer gives 0.
    const auto available = juce::jlimit (0, getChannelCountOfBus (isInput, busIndex), buffer.getNumChannels() - offset);

    // With no channel to refer to, the view must not point past the buffer's channel array.
    return { available > 0 ? buffer.getArrayOfWritePointers() + offset : buffer.getArrayOfWritePointers(),
             available, buffer.getNumSamples() };
}

bool qVextrelAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainOutput = layouts.getMainOutputChannelSet();

    if (mainOutput != juce::AudioChannelSet::stereo())
        return false;

    if (layouts.getMainInputChannelSet() != mainOutput)
        return false;

    // The side chain is checked only when the layout offers a second input bus. It may be disabled
    // or stereo, but nothing else.
    if (layouts.inputBuses.size() > 1)
    {
        const auto sidechain = layouts.getChannelSet (true, 1);

        if (! sidechain.isDisabled() && sidechain != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

//==============================================================================
double qVextrelAudioProcessor::getTailLengthSeconds() const    { return 0.0; }
bool qVextrelAudioProcessor::acceptsMidi() const               { return false; }
bool qVextrelAudioProcessor::producesMidi() const              { return false; }
bool qVextrelAudioProcessor::isMidiEffect() const              { return false; }

bool qVextrelAudioProcessor::hasEditor() const    { return true; }

// There is a single unnamed program, and selecting or renaming it does nothing.
int qVextrelAudioProcessor::getNumPrograms()                                   { return 1; }
int qVextrelAudioProcessor::getCurrentProgram()                                { return 0; }
void qVextrelAudioProcessor::setCurrentProgram (int)                           {}
const juce::String qVextrelAudioProcessor::getProgramName (int)                { return {}; }
void qVextrelAudioProcessor::changeProgramName (int, const juce::String&)      {}

//==============================================================================
void qVextrelAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // getDisplaySettings takes the lock, so the state saves a consistent copy of the tree.
    PluginState::save (parameters, getDisplaySettings(), destData);
}

void qVextrelAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto restored = PluginState::restore (parameters, data, sizeInBytes);

    if (restored.displaySettings.isValid())
    {
        // The copy is made before the lock is taken, so the lock covers only the swap and the
        // count.
        auto copy = restored.displaySettings.createCopy();
        {
            const std::lock_guard<std::mutex> lock (displaySettingsLock);
            displaySettings = std::move (copy);
            // The count rises under the same lock that replaces the tree, so the two checks that
            // compare it always see the count and the tree agree. Release pairs with the acquire
            // in getDisplaySettingsRestoreCount.
            displaySettingsRestores.fetch_add (1, std::memory_order_release);
        }

        // The engine plays the project's channel mode even while no editor is open to set it.
        if (const auto mode = PluginState::channelModeOf (restored.displaySettings); mode >= 0)
            dsp.setChannelMode (mode);
    }

    // After a parameter state is applied, the engine is given every current value.
    if (restored.parametersApplied)
        parameterListener->syncAllParameters();
}

//==============================================================================
juce::ValueTree qVextrelAudioProcessor::getDisplaySettings() const
{
    const std::lock_guard<std::mutex> lock (displaySettingsLock);
    return displaySettings.createCopy();
}

void qVextrelAudioProcessor::replaceDisplaySettings (const juce::ValueTree& newSettings)
{
    auto copy = newSettings.createCopy();
    const std::lock_guard<std::mutex> lock (displaySettingsLock);
    displaySettings = std::move (copy);
}

void qVextrelAudioProcessor::replaceDisplaySettingsUnlessRestoredSince (const juce::ValueTree& newSettings, int restoreCount)
{
    auto copy = newSettings.createCopy();
    const std::lock_guard<std::mutex> lock (displaySettingsLock);

    // Example: a window applied restore 3, then the host restored again and the count became 4.
    // When that window closes and passes 3, its tree is dropped.
    if (displaySettingsRestores.load() == restoreCount)
        displaySettings = std::move (copy);
}

void qVextrelAudioProcessor::setDisplaySetting (const juce::Identifier& key, const juce::var& value)
{
    const std::lock_guard<std::mutex> lock (displaySettingsLock);

    // With -1 no restore is being applied and every key is written. Otherwise a key is dropped
    // once the count has moved past the restore being applied, for example applying 2 while the
    // count is already 3.
    if (restoreBeingApplied >= 0 && restoreBeingApplied != displaySettingsRestores.load())
        return;

    displaySettings.setProperty (key, value, nullptr);
}

void qVextrelAudioProcessor::setDisplaySettingsRestoreBeingApplied (int restoreCount)
{
    const std::lock_guard<std::mutex> lock (displaySettingsLock);
    restoreBeingApplied = restoreCount;
}

float qVextrelAudioProcessor::getMidPeakDb() const     { return dsp.getMidPeakDb(); }
float qVextrelAudioProcessor::getSidePeakDb() const    { return dsp.getSidePeakDb(); }

//==============================================================================
void qVextrelAudioProcessor::addAudioSink (IAudioDataSink* sink)       { sinkRegistry.add (sink); }
void qVextrelAudioProcessor::removeAudioSink (IAudioDataSink* sink)    { sinkRegistry.remove (sink); }
void qVextrelAudioProcessor::setGhostSink (IGhostDataSink* sink)       { sinkRegistry.setGhostSink (sink); }

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // This is the host's entry point; the caller takes ownership of the new processor.
    return new qVextrelAudioProcessor();
}
