/*
 * Wraps one VST3 effect, loaded through JUCE's VST3PluginFormat, and drives it offline. load()
 * takes the bundle's first non-instrument type. When there is none, it asks
 * describeMisnamedLibrary and then describeUnloadableLibrary for a reason before falling back to a
 * plain message. prepare() stores the rate and block size that every processing call relies on and
 * sizes workBuffer. render() and renderBlock() both go through processBlock(), which fills
 * workBuffer's main and side-chain channels with copyIntoBus and runs the plug-in in place. The
 * output is left in workBuffer's first channels for the caller to copy.
 */
#include "HostedPlugin.h"

#include <cerrno>
#include <dlfcn.h>
#include <sys/mman.h>

HostedPlugin::HostedPlugin (const juce::PluginDescription& desc, std::unique_ptr<juce::AudioPluginInstance> pluginInstance)
    : description (desc), instance (std::move (pluginInstance))
{
}

HostedPlugin::~HostedPlugin()
{
    // Pairs with the prepareToPlay that prepare() leaves in force.
    if (instance != nullptr)
        instance->releaseResources();
}

juce::String HostedPlugin::describeMisnamedLibrary (const juce::File& bundle)
{
    // Hosts look for Contents/<architecture>-linux/<bundle's name>.so, so a bundle renamed, or
    // linked under another name, hides its library.
    const auto expected = bundle.getFileNameWithoutExtension() + ".so";

    // Only the direct "*-linux" folders under Contents are searched, one architecture folder each.
    for (const auto& folder : bundle.getChildFile ("Contents").findChildFiles (juce::File::findDirectories, false, "*-linux"))
    {
        const auto libraries = folder.findChildFiles (juce::File::findFiles, false, "*.so");

        // A folder that already holds the expected name is fine. One with no .so or several gives
        // no single library to name, so it is skipped too.
        if (folder.getChildFile (expected).existsAsFile() || libraries.size() != 1)
            continue;

        const auto library = libraries.getFirst();
        return "the bundle " + bundle.getFullPathName() + " holds the library " + library.getRelativePathFrom (bundle)
             + ", not " + folder.getChildFile (expected).getRelativePathFrom (bundle) + ": a host finds the library by the "
               "bundle's name, so a bundle renamed or linked under another name cannot be loaded; name it "
             + library.getFileNameWithoutExtension() + ".vst3";
    }

    return {};
}

namespace
{
    /** True when memory of this size cannot be had: the address space is spent (a limit such as
        ulimit -v). The loader says only that it could not map a segment, which a file system
        mounted noexec says too. */
    bool lacksMemoryFor (juce::int64 numBytes)
    {
        // PROT_NONE with MAP_NORESERVE only reserves address space and touches no pages, so the
        // probe is cheap and is released at once.
        auto* block = ::mmap (nullptr, static_cast<size_t> (numBytes), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);

        // Errors other than ENOMEM do not count as lacking memory; a zero size, for instance,
        // fails with EINVAL and so yields false.
        if (block == MAP_FAILED)
            return errno == ENOMEM;

        ::munmap (block, static_cast<size_t> (numBytes));
        return false;
    }
}

juce::String HostedPlugin::describeUnloadableLibrary (const juce::File& bundle)
{
    // JUCE's hosting says only that it found no plug-in when the library does not load; the
    // loader's own message tells why.
    const auto name = bundle.getFileNameWithoutExtension() + ".so";

    for (const auto& folder : bundle.getChildFile ("Contents").findChildFiles (juce::File::findDirectories, false, "*-linux"))
    {
        const auto library = folder.getChildFile (name);
        const auto path = library.getFullPathName();

        if (! library.existsAsFile())
            continue;

        // RTLD_NOW resolves every symbol now, so a missing dependency fails here rather than
        // later. A library that loads is closed again, and the result stays empty if every
        // folder's library loads.
        if (auto* handle = ::dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL))
        {
            ::dlclose (handle);
            continue;
        }

        auto reason = juce::String::fromUTF8 (::dlerror());

        // Strips the leading "path: " from the loader's message, since the returned text names the
        // path itself.
        if (reason.startsWith (path + ": "))
            reason = reason.substring (path.length() + 2);

        // A failed segment mapping means either no address space or a noexec mount; the probe with
        // the library's size tells which.
        if (reason.contains ("failed to map segment") && lacksMemoryFor (library.getSize()))
            return "out of memory: the plug-in's library " + path + " could not be loaded (" + reason + ")";

        return "cannot load the plug-in's library " + path + ": " + reason;
    }

    return {};
}

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& bundle, double rate, int maxBlockSize,
                                                  juce::String& error)
{
    if (! bundle.exists())
    {
        error = "no such bundle: " + bundle.getFullPathName();
        return {};
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, bundle.getFullPathName());

    const juce::PluginDescription* effect = nullptr;

    for (auto* type : types)
    {
        if (! type->isInstrument)
        {
            effect = type;
            break;
        }
    }

    // The more specific diagnoses are tried first; the generic message is used only when neither
    // finds a cause.
    if (effect == nullptr)
    {
        error = describeMisnamedLibrary (bundle);

        if (error.isEmpty())
            error = describeUnloadableLibrary (bundle);

        if (error.isEmpty())
            error = "no audio effect found in " + bundle.getFullPathName();

        return {};
    }

    auto pluginInstance = format.createInstanceFromDescription (*effect, rate, maxBlockSize, error);

    if (pluginInstance == nullptr)
    {
        // The hosting call can fail without filling error, hence the default text.
        if (error.isEmpty())
            error = "the plug-in could not be instantiated";

        return {};
    }

    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<HostedPlugin> hosted (new HostedPlugin (*effect, std::move (pluginInstance)));
    // Sizes workBuffer and prepares the instance, so render can be called straight after load.
    hosted->prepare (rate, maxBlockSize);
    return hosted;
}

//==============================================================================
juce::AudioProcessorParameter* HostedPlugin::getParameter (int index) const
{
    // juce::Array's operator[] returns null for an index out of range, which gives the null this
    // promises.
    return instance->getParameters()[index];
}

void HostedPlugin::setParameterText (juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    // A host writes the parameter's value; the hosting layer passes it to the plug-in's
    // processor with the next block and to its controller.
    parameter.setValue (parameter.getValueForText (text));
}

juce::String HostedPlugin::getParameterID (const juce::AudioProcessorParameter& parameter)
{
    // Parameters of a hosted VST3 are of this type. Any other parameter has no host ID and gets
    // "-".
    if (auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
        return hosted->getParameterID();

    return "-";
}

juce::String HostedPlugin::getParameterText (const juce::AudioProcessorParameter& parameter)
{
    // The label is appended without a space, so "-6.0" with label "dB" becomes "-6.0dB".
    return parameter.getText (parameter.getValue(), 256) + parameter.getLabel();
}

//==============================================================================
bool HostedPlugin::setSidechainEnabled (bool shouldBeEnabled)
{
    // With no second input bus there is no side chain: enabling fails, while disabling already
    // holds.
    if (instance->getBusCount (true) < 2)
        return ! shouldBeEnabled;

    // The layout may only change while the plug-in is released. prepare() then restores it with
    // the stored rate and size and resizes workBuffer for the new channel count.
    instance->releaseResources();

    auto layout = instance->getBusesLayout();
    auto* sidechainBus = instance->getBus (true, 1);
    // Enabling brings back the bus's last enabled channel set rather than choosing one.
    layout.inputBuses.getReference (1) = shouldBeEnabled ? sidechainBus->getLastEnabledLayout()
                                                         : juce::AudioChannelSet::disabled();
    const auto applied = instance->setBusesLayout (layout);

    prepare (sampleRate, blockSize);
    // A layout call can succeed without the bus ending up in the requested state, so both are
    // checked.
    return applied && isSidechainEnabled() == shouldBeEnabled;
}

bool HostedPlugin::isSidechainEnabled() const
{
    const auto* sidechainBus = instance->getBus (true, 1);
    return sidechainBus != nullptr && sidechainBus->isEnabled();
}

void HostedPlugin::prepare (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate;
    // Kept at least 1 so render's loop, which steps by blockSize, always advances.
    blockSize = juce::jmax (1, newBlockSize);

    instance->releaseResources();
    instance->setRateAndBufferSizeDetails (sampleRate, blockSize);
    instance->prepareToPlay (sampleRate, blockSize);

    // Processing is in place, so the buffer must hold the wider of the input and output sides.
    const auto numChannels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    workBuffer.setSize (numChannels, blockSize);
}

juce::AudioBuffer<float> HostedPlugin::render (const juce::AudioBuffer<float>& input,
                                               const juce::AudioBuffer<float>* sidechain)
{
    const auto numSamples = input.getNumSamples();
    const auto mainOutputs = instance->getMainBusNumOutputChannels();

    juce::AudioBuffer<float> output (mainOutputs, numSamples);

    // For example, 1000 samples at a block size of 512 run as blocks of 512 and 488.
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const auto length = juce::jmin (blockSize, numSamples - start);
        processBlock (&input, sidechain, start, length);

        for (int ch = 0; ch < mainOutputs; ++ch)
            output.copyFrom (ch, start, workBuffer, ch, 0, length);
    }

    return output;
}

void HostedPlugin::renderBlock (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>* sidechain,
                                int numSamples, juce::AudioBuffer<float>& output)
{
    // Precondition: workBuffer holds only blockSize frames.
    jassert (numSamples <= blockSize && numSamples <= output.getNumSamples());
    processBlock (&input, sidechain, 0, numSamples);

    // Copies only channels that both output and the main bus have.
    for (int ch = 0; ch < juce::jmin (output.getNumChannels(), instance->getMainBusNumOutputChannels()); ++ch)
        output.copyFrom (ch, 0, workBuffer, ch, 0, numSamples);
}

void HostedPlugin::processBlock (const juce::AudioBuffer<float>* input, const juce::AudioBuffer<float>* sidechain,
                                 int sourceStart, int numSamples)
{
    const auto mainInputs = instance->getMainBusNumInputChannels();
    // A disabled side chain gets no channels, so the sidechain signal is then ignored.
    const auto sidechainInputs = isSidechainEnabled() ? instance->getChannelCountOfBus (true, 1) : 0;

    // Refers to workBuffer's memory, so no block allocates. Clearing keeps channels without a
    // source silent and drops the previous block's output.
    juce::AudioBuffer<float> block (workBuffer.getArrayOfWritePointers(), workBuffer.getNumChannels(), numSamples);
    block.clear();

    copyIntoBus (input, sourceStart, block, 0, mainInputs, numSamples);
    // Side-chain channels follow directly after the main inputs.
    copyIntoBus (sidechain, sourceStart, block, mainInputs, sidechainInputs, numSamples);

    // The plug-in may have left events in the buffer on the previous call.
    midi.clear();
    instance->processBlock (block, midi);
}

void HostedPlugin::copyIntoBus (const juce::AudioBuffer<float>* source, int sourceStart,
                                juce::AudioBuffer<float>& destination, int firstChannel,
                                int numChannels, int numSamples)
{
    // The bus was cleared beforehand, so returning early leaves it silent.
    if (source == nullptr || source->getNumChannels() == 0)
        return;

    // A source shorter than the signal leaves the rest of the bus silent.
    const auto available = juce::jmin (numSamples, source->getNumSamples() - sourceStart);

    // Happens once sourceStart is past the source's end.
    if (available <= 0)
        return;

    // Bus channels beyond the source repeat its last channel, so a mono source feeds both channels
    // of a stereo bus.
    for (int ch = 0; ch < numChannels; ++ch)
        destination.copyFrom (firstChannel + ch, 0, *source,
                              juce::jmin (ch, source->getNumChannels() - 1), sourceStart, available);
}

//==============================================================================
juce::MemoryBlock HostedPlugin::saveState()
{
    juce::MemoryBlock state;
    // These are the host's state bytes, the wrapper that HostState reads, not the plug-in's bare
    // data.
    instance->getStateInformation (state);
    return state;
}

void HostedPlugin::restoreState (const juce::MemoryBlock& state)
{
    instance->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}
