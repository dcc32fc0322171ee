// "process": a signal through the plug-in into a WAV file.
#include "CommandSupport.h"
#include "ParameterSettings.h"

#include "host/SignalGenerator.h"
#include "host/WavFiles.h"

namespace HostCommands
{
    namespace
    {
        constexpr double defaultSeconds = 2.0;
        constexpr double maximumSeconds = 3600.0;
        constexpr double maximumSampleRate = 768000.0;

        /** A signal from "--<prefix>signal NAME" or "--<prefix>input FILE"; an empty buffer when
            neither is given. */
        bool loadSignal (const CommandOptions& options, const juce::String& prefix, double& sampleRate,
                         juce::AudioBuffer<float>& buffer, juce::String& error)
        {
            const auto signalKey = prefix + "signal", inputKey = prefix + "input";

            if (options.has (inputKey))
                return WavFiles::read (fileOption (options, inputKey), buffer, sampleRate, error);

            if (options.has (signalKey))
            {
                auto seconds = defaultSeconds;

                if (options.has ("seconds") && (! ParameterSettings::parseNumber (options.get ("seconds"), seconds)
                                                || seconds <= 0.0 || seconds > maximumSeconds))
                {
                    error = "--seconds must be a duration above 0 and at most " + juce::String (maximumSeconds)
                          + " seconds, got \"" + options.get ("seconds") + "\"";
                    return false;
                }

                const auto numSamples = juce::jmax (1, static_cast<int> (seconds * sampleRate));

                if (! SignalGenerator::generate (options.get (signalKey), sampleRate, numSamples, buffer))
                {
                    error = "unknown signal \"" + options.get (signalKey) + "\" (known: "
                          + SignalGenerator::getNames().joinIntoString (", ") + ")";
                    return false;
                }
            }

            return true;
        }

        /** What becomes of a file's channels on a bus of busChannels channels; empty when they
            match. The host feeds a mono file to every channel and drops channels beyond the bus's. */
        juce::String describeChannelUse (const juce::String& what, int fileChannels, int busChannels)
        {
            if (fileChannels == 1 && busChannels == 2)
                return what + " is mono: it feeds both channels\n";

            if (fileChannels == 1 && busChannels > 2)
                return what + " is mono: it feeds all " + juce::String (busChannels) + " channels\n";

            if (fileChannels > busChannels && busChannels > 0)
                return what + " has " + juce::String (fileChannels) + " channels: only the first "
                     + juce::String (busChannels) + " are used\n";

            return {};
        }

        // Silence reads 0 (not "-0.000000", as a negative zero would print).
        juce::String level (float value)
        {
            return value == 0.0f ? juce::String ("0") : juce::String (value, 6);
        }

        juce::String levels (const juce::AudioBuffer<float>& buffer)
        {
            juce::String text;

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                text << "  ch " << ch << ": peak " << level (buffer.getMagnitude (ch, 0, buffer.getNumSamples()))
                     << ", rms " << level (buffer.getRMSLevel (ch, 0, buffer.getNumSamples())) << "\n";

            return text;
        }
    }

    int runProcess (const CommandOptions& options)
    {
        juce::String error;

        if (! options.checkAllowed ({ "signal", "input", "sidechain-signal", "sidechain-input", "seconds",
                                      "rate", "block", "state", "mode", "output" }, error)
            || ! options.checkExclusive ("signal", "input", error)
            || ! options.checkExclusive ("sidechain-signal", "sidechain-input", error))
            return fail (error);

        if (! options.has ("output"))
            return fail ("process needs --output <file.wav>");

        const auto outputFile = fileOption (options, "output");

        if (! checkOutputFolder (outputFile, error))
            return fail (error);

        if (! outputFile.hasFileExtension ("wav"))
            return fail ("cannot write " + outputFile.getFullPathName() + ": give it the extension .wav (the tool writes WAV files only)");

        if (! options.has ("signal") && ! options.has ("input"))
            return fail ("process needs --signal <name> or --input <file.wav>");

        if (options.has ("input") && options.has ("rate"))
            return fail ("--rate applies to generated signals only; an input file brings its own");

        if (options.has ("seconds") && ! options.has ("signal") && ! options.has ("sidechain-signal"))
            return fail ("--seconds applies to generated signals only");

        if (! checkChannelMode (options, error))
            return fail (error);

        auto sampleRate = defaultSampleRate;

        if (options.has ("rate") && (! ParameterSettings::parseNumber (options.get ("rate"), sampleRate)
                                     || sampleRate < 1.0 || sampleRate > maximumSampleRate))
            return fail ("--rate must be a sample rate in Hz from 1 to " + juce::String (maximumSampleRate)
                         + ", got \"" + options.get ("rate") + "\"");

        juce::AudioBuffer<float> input, sidechain;

        if (! loadSignal (options, {}, sampleRate, input, error))
            return fail (error);

        auto sidechainRate = sampleRate;

        if (! loadSignal (options, "sidechain-", sidechainRate, sidechain, error))
            return fail (error);

        if (sidechainRate != sampleRate)
            return fail ("the side-chain input's sample rate differs from the main input's");

        auto plugin = loadPlugin (options, sampleRate, error);

        if (plugin == nullptr)
            return fail (error);

        const auto useSidechain = options.has ("sidechain-signal") || options.has ("sidechain-input");

        if (useSidechain && ! plugin->setSidechainEnabled (true))
            return fail ("the plug-in refused to enable its side-chain bus");

        if (options.has ("state"))
        {
            juce::MemoryBlock state;

            if (! readState (*plugin, fileOption (options, "state"), state, "nothing was processed", error))
                return fail (error);

            plugin->restoreState (state);
        }

        juce::StringArray roundings;

        if (! applyChannelMode (*plugin, options, error)
            || ! ParameterSettings::apply (*plugin, options.parameterSettings, error, &roundings))
            return fail (error);

        settle (*plugin);
        const auto output = plugin->render (input, useSidechain ? &sidechain : nullptr);

        if (! WavFiles::write (outputFile, output, sampleRate, error))
            return fail (error);

        auto& instance = plugin->getInstance();
        const auto channelUse = describeChannelUse ("The input", input.getNumChannels(), instance.getMainBusNumInputChannels())
                              + (useSidechain ? describeChannelUse ("The side-chain input", sidechain.getNumChannels(),
                                                                    instance.getChannelCountOfBus (true, 1))
                                              : juce::String());

        print (channelUse
               + "Processed " + juce::String (input.getNumSamples()) + " samples at " + juce::String (sampleRate)
               + " Hz in blocks of " + juce::String (plugin->getBlockSize())
               + (useSidechain ? " with the side chain" : " without side chain") + "\n"
               + describeSettings (*plugin, roundings)
               + "Input:\n" + levels (input) + "Output:\n" + levels (output)
               + "Wrote " + outputFile.getFullPathName() + "\n");
        return 0;
    }
}
