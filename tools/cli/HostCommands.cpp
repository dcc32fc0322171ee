#include "HostCommands.h"
#include "ParameterSettings.h"

#include "host/EditorSession.h"
#include "host/EditorSnapshot.h"
#include "host/HostedPlugin.h"
#include "host/PluginReport.h"
#include "host/ScopedEditorSize.h"
#include "host/SignalGenerator.h"
#include "host/WavFiles.h"

#include <cmath>
#include <iostream>
#include <optional>

namespace HostCommands
{
    namespace
    {
        constexpr double defaultSampleRate = 48000.0;
        constexpr int defaultBlockSize = 512;
        constexpr double defaultSeconds = 2.0;
        constexpr double maximumSeconds = 3600.0;
        constexpr double maximumSampleRate = 768000.0;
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
            auto blockSize = defaultBlockSize;

            if (options.has ("block"))
            {
                double value = 0.0;

                if (! ParameterSettings::parseNumber (options.get ("block"), value) || value < 1.0 || value > 65536.0
                    || value != std::floor (value))
                {
                    error = "--block must be a whole number of samples from 1 to 65536, got \"" + options.get ("block") + "\"";
                    return {};
                }

                blockSize = static_cast<int> (value);
            }

            return HostedPlugin::load (juce::File::getCurrentWorkingDirectory().getChildFile (options.bundlePath),
                                       sampleRate, blockSize, error);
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
            if (! file.existsAsFile())
            {
                error = "cannot read " + file.getFullPathName() + (file.isDirectory() ? ": it is a folder" : ": no such file");
                return false;
            }

            if (! file.loadFileAsData (data))
            {
                error = "cannot read " + file.getFullPathName() + ": it cannot be opened";
                return false;
            }

            return true;
        }

        /** Whether the bytes are a state as a VST3 host of JUCE's saves it (what "state --save"
            writes): only then does restoring pass anything on to the plug-in. */
        bool isHostState (const juce::MemoryBlock& data)
        {
            const auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), static_cast<int> (data.getSize()));
            return xml != nullptr && xml->hasTagName ("VST3PluginState") && xml->getChildByName ("IComponent") != nullptr;
        }

        /** Reads a state file for restoring; refuses anything but what "state --save" writes,
            which JUCE's hosting would otherwise drop without a word. */
        bool readState (const juce::File& file, juce::MemoryBlock& state, const juce::String& whatIsLeftUndone, juce::String& error)
        {
            if (! readFile (file, state, error))
                return false;

            if (isHostState (state))
                return true;

            error = file.getFullPathName() + " is not a plug-in state as \"state --save\" writes it: " + whatIsLeftUndone;
            return false;
        }

        juce::StringArray parameterTexts (HostedPlugin& plugin)
        {
            juce::StringArray texts;

            for (auto* parameter : plugin.getInstance().getParameters())
                texts.add (HostedPlugin::getParameterText (*parameter));

            return texts;
        }

        juce::File fileOption (const CommandOptions& options, const juce::String& name)
        {
            return juce::File::getCurrentWorkingDirectory().getChildFile (options.get (name));
        }

        /** Checked before any work, so that a mistyped path costs nothing. */
        bool checkOutputFolder (const juce::File& file, juce::String& error)
        {
            const auto folder = file.getParentDirectory();

            if (folder.isDirectory())
                return true;

            error = "cannot write " + file.getFullPathName() + ": the folder " + folder.getFullPathName() + " does not exist";
            return false;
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

            const auto outputFile = fileOption (options, "output");

            if (! checkOutputFolder (outputFile, error))
                return fail (error);

            if (options.has ("signal") == options.has ("input"))
                return fail ("process needs --signal <name> or --input <file.wav>");

            if (options.has ("input") && options.has ("rate"))
                return fail ("--rate applies to generated signals only; an input file brings its own");

            if (options.has ("seconds") && ! options.has ("signal") && ! options.has ("sidechain-signal"))
                return fail ("--seconds applies to generated signals only");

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

                if (! readState (fileOption (options, "state"), state, "nothing was processed", error))
                    return fail (error);

                plugin->restoreState (state);
            }

            if (! ParameterSettings::apply (*plugin, options.parameterSettings, error))
                return fail (error);

            settle (*plugin);
            const auto output = plugin->render (input, useSidechain ? &sidechain : nullptr);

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

            if (options.has ("save") && ! checkOutputFolder (fileOption (options, "save"), error))
                return fail (error);

            auto plugin = loadPlugin (options, defaultSampleRate, error);

            if (plugin == nullptr)
                return fail (error);

            if (options.has ("save"))
            {
                if (! ParameterSettings::apply (*plugin, options.parameterSettings, error))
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
            const auto file = fileOption (options, "restore");

            if (! readState (file, state, "nothing was restored", error))
                return fail (error);

            // The plug-in reports nothing about a state it ignores: compare what it shows.
            const auto before = parameterTexts (*plugin);
            plugin->restoreState (state);
            const auto after = parameterTexts (*plugin);

            juce::String changes;

            for (int i = 0; i < before.size(); ++i)
                if (before[i] != after[i])
                    changes << "  \"" << plugin->getParameter (i)->getName (256) << "\": " << before[i] << " -> " << after[i] << "\n";

            if (changes.isEmpty())
                print ("The state from " + file.getFullPathName() + " changed no parameter: the plug-in ignored it, "
                       "or it holds the values that a new instance has.\n");
            else
                print ("Restored the state from " + file.getFullPathName() + "; changed:\n" + changes);

            print ("Parameters now:\n" + PluginReport::describeParameters (*plugin));
            return 0;
        }

        /** Keeps the editor open for the given time while the signal plays through the plug-in
            in 16 ms slices, as a host's audio thread feeds it, then reads the window. */
        juce::Image captureWithAudio (HostedPlugin& plugin, const juce::AudioBuffer<float>& signal, double seconds, juce::String& error)
        {
            EditorSession session (plugin.getInstance(), EditorSession::Pointer::keptAway);

            if (! session.isOpen())
            {
                error = session.getError();
                return {};
            }

            const auto sliceSamples = juce::jmax (1, static_cast<int> (plugin.getSampleRate() * 0.016));
            juce::AudioBuffer<float> slice (2, sliceSamples);
            int position = 0;

            session.run (static_cast<int> (seconds * 1000.0), [&]
            {
                for (int i = 0; i < sliceSamples; ++i, position = (position + 1) % signal.getNumSamples())
                    for (int ch = 0; ch < 2; ++ch)
                        slice.setSample (ch, i, signal.getSample (juce::jmin (ch, signal.getNumChannels() - 1), position));

                plugin.render (slice);
            });

            auto image = session.capture();

            if (! image.isValid())
                error = "the editor's window could not be read";

            return image;
        }

        int runEditor (const CommandOptions& options)
        {
            juce::String error;

            if (! options.checkAllowed ({ "output", "signal", "seconds", "size" }, error))
                return fail (error);

            if (! options.has ("output"))
                return fail ("editor needs --output <file.png>");

            const auto file = fileOption (options, "output");

            if (EditorSnapshot::findFormatFor (file, error) == nullptr)
                return fail (error);

            if (! checkOutputFolder (file, error))
                return fail (error);

            juce::Rectangle<int> size;

            if (options.has ("size") && ! ScopedEditorSize::parse (options.get ("size"), size, error))
                return fail (error);

            double seconds = 1.0;

            if (options.has ("seconds")
                && (! ParameterSettings::parseNumber (options.get ("seconds"), seconds) || seconds < 0.1 || seconds > 60.0))
                return fail ("--seconds must be a number from 0.1 to 60, got \"" + options.get ("seconds") + "\"");

            if (options.has ("seconds") && ! options.has ("signal"))
                return fail ("--seconds applies with --signal only");

            // The plug-in runs on a private copy of the user's settings: what it writes on
            // closing the editor, even after a failed run, never reaches the user's file.
            const ScopedEditorSize privateSettings (options.has ("size") ? std::optional (size) : std::nullopt);

            if (privateSettings.getError().isNotEmpty())
                return fail (privateSettings.getError());

            auto plugin = loadPlugin (options, defaultSampleRate, error);

            if (plugin == nullptr)
                return fail (error);

            if (! ParameterSettings::apply (*plugin, options.parameterSettings, error))
                return fail (error);

            settle (*plugin);

            juce::Image image;

            if (options.has ("signal"))
            {
                juce::AudioBuffer<float> signal;

                if (! SignalGenerator::generate (options.get ("signal"), plugin->getSampleRate(),
                                                 static_cast<int> (plugin->getSampleRate() * 2.0), signal))
                    return fail ("unknown signal \"" + options.get ("signal") + "\": " + SignalGenerator::getNames().joinIntoString (", "));

                image = captureWithAudio (*plugin, signal, seconds, error);
            }
            else
            {
                image = EditorSnapshot::capture (plugin->getInstance(), editorTimeoutMs, error);
            }

            if (! image.isValid())
                return fail (error);

            if (options.has ("size") && image.getBounds() != size)
                return fail ("the editor opened at " + EditorSession::describeSize (image.getBounds()) + ", not at the "
                             + EditorSession::describeSize (size) + " asked for");

            if (! EditorSnapshot::writeImage (image, file, error))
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
               "  qvextrel-host editor <bundle> --output <file.png|.jpg> [--size <width>x<height>]\n"
               "                [--signal demo|sine [--seconds <s>]] [--param <name>=<value>]...\n"
               "A parameter is named as the plug-in names it (\"Gain\") or by its index; its value is\n"
               "text in the parameter's own units (\"-6\", \"50\", \"off\"). --size opens the editor at\n"
               "that size (1100x600 to 2200x1200) without changing the size it remembers.\n"
               "--verbose, with any command, also prints the X errors that the tool ignores.\n";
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
