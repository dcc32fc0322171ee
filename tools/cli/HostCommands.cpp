#include "HostCommands.h"

#include "host/EditorSnapshot.h"
#include "host/HostedPlugin.h"
#include "host/PluginReport.h"
#include "host/SignalGenerator.h"
#include "host/WavFiles.h"

#include <iostream>

namespace HostCommands
{
    namespace
    {
        constexpr double defaultSampleRate = 48000.0;
        constexpr int defaultBlockSize = 512;
        constexpr double defaultSeconds = 2.0;
        constexpr int editorTimeoutMs = 10000;

        int fail (const juce::String& message)
        {
            std::cerr << "qvextrel-host: " << message << std::endl;
            return 1;
        }

        void print (const juce::String& text)
        {
            std::cout << text << std::flush;
        }

        std::unique_ptr<HostedPlugin> loadPlugin (const CommandOptions& options, double sampleRate, juce::String& error)
        {
            const auto blockSize = options.has ("block") ? options.get ("block").getIntValue() : defaultBlockSize;

            if (blockSize <= 0)
            {
                error = "--block must be a positive number of samples";
                return {};
            }

            return HostedPlugin::load (juce::File::getCurrentWorkingDirectory().getChildFile (options.bundlePath),
                                       sampleRate, blockSize, error);
        }

        bool applyParameters (HostedPlugin& plugin, const juce::StringArray& settings, juce::String& error)
        {
            for (const auto& setting : settings)
            {
                const auto name = setting.upToFirstOccurrenceOf ("=", false, false).trim();
                const auto value = setting.fromFirstOccurrenceOf ("=", false, false).trim();
                auto* parameter = plugin.findParameter (name);

                if (parameter == nullptr)
                {
                    error = "no parameter \"" + name + "\"";
                    return false;
                }

                HostedPlugin::setParameterText (*parameter, value);
            }

            return true;
        }

        // Lets the plug-in take in its new settings, then prepares it again, as a host does when
        // it opens a project and starts playing: the rendered signal starts in steady state.
        void settle (HostedPlugin& plugin)
        {
            plugin.render (juce::AudioBuffer<float> (2, plugin.getBlockSize()));
            plugin.prepare (plugin.getSampleRate(), plugin.getBlockSize());
        }

        bool readFile (const juce::File& file, juce::MemoryBlock& data, juce::String& error)
        {
            if (! file.loadFileAsData (data))
            {
                error = "cannot read " + file.getFullPathName();
                return false;
            }

            return true;
        }

        juce::File fileOption (const CommandOptions& options, const juce::String& name)
        {
            return juce::File::getCurrentWorkingDirectory().getChildFile (options.get (name));
        }

        /** A signal from "--<prefix>signal NAME" or "--<prefix>input FILE"; an empty buffer when
            neither is given. */
        bool loadSignal (const CommandOptions& options, const juce::String& prefix, double& sampleRate,
                         juce::AudioBuffer<float>& buffer, juce::String& error)
        {
            const auto signalKey = prefix + "signal", inputKey = prefix + "input";

            if (options.has (signalKey) && options.has (inputKey))
            {
                error = "give --" + signalKey + " or --" + inputKey + ", not both";
                return false;
            }

            if (options.has (inputKey))
                return WavFiles::read (fileOption (options, inputKey), buffer, sampleRate, error);

            if (options.has (signalKey))
            {
                const auto seconds = options.has ("seconds") ? options.get ("seconds").getDoubleValue() : defaultSeconds;
                const auto numSamples = static_cast<int> (juce::jlimit (0.0, 3600.0, seconds) * sampleRate);

                if (! SignalGenerator::generate (options.get (signalKey), sampleRate, numSamples, buffer))
                {
                    error = "unknown signal \"" + options.get (signalKey) + "\" (known: "
                          + SignalGenerator::getNames().joinIntoString (", ") + ")";
                    return false;
                }
            }

            return true;
        }

        juce::String levels (const juce::AudioBuffer<float>& buffer)
        {
            juce::String text;

            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                text << "  ch " << ch << ": peak " << juce::String (buffer.getMagnitude (ch, 0, buffer.getNumSamples()), 6)
                     << ", rms " << juce::String (buffer.getRMSLevel (ch, 0, buffer.getNumSamples()), 6) << "\n";

            return text;
        }

        //==============================================================================
        int runInfo (const CommandOptions& options)
        {
            juce::String error;

            if (! options.checkAllowed ({}, error) || ! options.parameterSettings.isEmpty())
                return fail (error.isNotEmpty() ? error : "info takes no parameters");

            auto plugin = loadPlugin (options, defaultSampleRate, error);

            if (plugin == nullptr)
                return fail (error);

            print (PluginReport::describe (*plugin));
            return 0;
        }

        int runProcess (const CommandOptions& options)
        {
            juce::String error;

            if (! options.checkAllowed ({ "signal", "input", "sidechain-signal", "sidechain-input", "seconds",
                                          "rate", "block", "state", "output" }, error))
                return fail (error);

            if (! options.has ("output"))
                return fail ("process needs --output <file.wav>");

            if (options.has ("signal") == options.has ("input"))
                return fail ("process needs --signal <name> or --input <file.wav>");

            if (options.has ("input") && options.has ("rate"))
                return fail ("--rate applies to generated signals only; an input file brings its own");

            if (options.has ("seconds") && ! options.has ("signal") && ! options.has ("sidechain-signal"))
                return fail ("--seconds applies to generated signals only");

            auto sampleRate = options.has ("rate") ? options.get ("rate").getDoubleValue() : defaultSampleRate;

            if (sampleRate <= 0.0)
                return fail ("--rate must be positive");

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

                if (! readFile (fileOption (options, "state"), state, error))
                    return fail (error);

                plugin->restoreState (state);
            }

            if (! applyParameters (*plugin, options.parameterSettings, error))
                return fail (error);

            settle (*plugin);
            const auto output = plugin->render (input, useSidechain ? &sidechain : nullptr);
            const auto outputFile = fileOption (options, "output");

            if (! WavFiles::write (outputFile, output, sampleRate, error))
                return fail (error);

            print ("Processed " + juce::String (input.getNumSamples()) + " samples at " + juce::String (sampleRate)
                   + " Hz in blocks of " + juce::String (plugin->getBlockSize())
                   + (useSidechain ? " with the side chain" : " without side chain") + "\n"
                   + "Input:\n" + levels (input) + "Output:\n" + levels (output)
                   + "Wrote " + outputFile.getFullPathName() + "\n");
            return 0;
        }

        int runState (const CommandOptions& options)
        {
            juce::String error;

            if (! options.checkAllowed ({ "save", "restore" }, error))
                return fail (error);

            if (options.has ("save") == options.has ("restore"))
                return fail ("state needs --save <file> or --restore <file>");

            if (options.has ("restore") && ! options.parameterSettings.isEmpty())
                return fail ("--param applies to --save only");

            auto plugin = loadPlugin (options, defaultSampleRate, error);

            if (plugin == nullptr)
                return fail (error);

            if (options.has ("save"))
            {
                if (! applyParameters (*plugin, options.parameterSettings, error))
                    return fail (error);

                settle (*plugin);
                const auto file = fileOption (options, "save");
                const auto state = plugin->saveState();

                if (! file.replaceWithData (state.getData(), state.getSize()))
                    return fail ("cannot write " + file.getFullPathName());

                print ("Saved the state to " + file.getFullPathName() + "\n" + PluginReport::describeParameters (*plugin));
                return 0;
            }

            juce::MemoryBlock state;

            if (! readFile (fileOption (options, "restore"), state, error))
                return fail (error);

            plugin->restoreState (state);
            print ("Restored the state from " + fileOption (options, "restore").getFullPathName() + "\n"
                   + PluginReport::describeParameters (*plugin));
            return 0;
        }

        int runEditor (const CommandOptions& options)
        {
            juce::String error;

            if (! options.checkAllowed ({ "output" }, error))
                return fail (error);

            if (! options.has ("output"))
                return fail ("editor needs --output <file.png>");

            auto plugin = loadPlugin (options, defaultSampleRate, error);

            if (plugin == nullptr)
                return fail (error);

            if (! applyParameters (*plugin, options.parameterSettings, error))
                return fail (error);

            settle (*plugin);
            const auto image = EditorSnapshot::capture (plugin->getInstance(), editorTimeoutMs, error);
            const auto file = fileOption (options, "output");

            if (! image.isValid() || ! EditorSnapshot::writePng (image, file, error))
                return fail (error);

            print ("Wrote a " + juce::String (image.getWidth()) + " x " + juce::String (image.getHeight())
                   + " snapshot of the editor to " + file.getFullPathName() + "\n");
            return 0;
        }
    }

    juce::String getUsage()
    {
        return "usage:\n"
               "  qvextrel-host info <bundle>\n"
               "  qvextrel-host process <bundle> (--signal demo|sine | --input <file.wav>)\n"
               "                [--sidechain-signal demo|sine | --sidechain-input <file.wav>]\n"
               "                [--seconds <s>] [--rate <Hz>] [--block <samples>] [--state <file>]\n"
               "                [--param <name>=<value>]... --output <file.wav>\n"
               "  qvextrel-host state <bundle> --save <file> [--param <name>=<value>]...\n"
               "  qvextrel-host state <bundle> --restore <file>\n"
               "  qvextrel-host editor <bundle> --output <file.png> [--param <name>=<value>]...\n"
               "A parameter is named as the plug-in names it (\"Gain\") or by its index; its value is\n"
               "text in the parameter's own units (\"-6\", \"50\", \"off\").\n";
    }

    int run (const CommandOptions& options)
    {
        if (options.command == "info")      return runInfo (options);
        if (options.command == "process")   return runProcess (options);
        if (options.command == "state")     return runState (options);
        if (options.command == "editor")    return runEditor (options);

        return fail ("unknown command \"" + options.command + "\"\n" + getUsage());
    }
}
