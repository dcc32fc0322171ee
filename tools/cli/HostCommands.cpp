/*
 * Carries out the "info" and "editor" commands and dispatches every command by name; "process" and
 * "state" are reached through run too. Each command checks its options before anything is loaded,
 * loads the plug-in through loadPlugin, reports through print, and on a failure returns what fail
 * returns. run gives every command except "editor" a private home through a ScopedEditorSize;
 * runEditor builds its own, with the requested size, before loading the plug-in. "editor" either
 * snapshots the editor at once or, with --signal, keeps it open while audio renders, then checks
 * the size and writes the image.
 */
#include "HostCommands.h"
#include "CommandSupport.h"
#include "ParameterSettings.h"

#include "host/EditorSession.h"
#include "host/EditorSnapshot.h"
#include "host/HostedPlugin.h"
#include "host/PluginReport.h"
#include "host/ScopedEditorSize.h"
#include "host/SignalGenerator.h"

#include <optional>

namespace HostCommands
{
    namespace
    {
        // Milliseconds that EditorSnapshot::capture is given when no signal plays.
        constexpr int editorTimeoutMs = 10000;

        //==============================================================================
        int runInfo (const CommandOptions& options)
        {
            juce::String error;

            // An empty list makes checkAllowed refuse every option, and parameter settings are
            // checked separately. When checkAllowed passed but --param was given, error is still
            // empty, so the generic message is used.
            if (! options.checkAllowed ({}, error) || ! options.parameterSettings.isEmpty())
                return fail (error.isNotEmpty() ? error : "info takes no parameters");

            // No option of this command sets a rate, so the plug-in loads at defaultSampleRate.
            auto plugin = loadPlugin (options, defaultSampleRate, error);

            if (plugin == nullptr)
                return fail (error);

            print (PluginReport::describe (*plugin));
            return 0;
        }

        /** Keeps the editor open for the given time while the signal plays through the plug-in
            in 16 ms slices, as a host's audio thread feeds it, then reads the window. */
        juce::Image captureWithAudio (HostedPlugin& plugin, const juce::AudioBuffer<float>& signal, double seconds, juce::String& error)
        {
            // When the session fails to open, its error is passed back with an invalid image,
            // which runEditor treats as a failure.
            EditorSession session (plugin.getInstance(), EditorSession::Pointer::keptAway);

            if (! session.isOpen())
            {
                error = session.getError();
                return {};
            }

            // One slice is 16 ms of frames, and never fewer than one. At 48000 Hz that is 48000 *
            // 0.016 = 768 frames. Below 62.5 Hz the product truncates to 0, and jmax raises it to
            // 1.
            const auto sliceSamples = juce::jmax (1, static_cast<int> (plugin.getSampleRate() * 0.016));
            juce::AudioBuffer<float> slice (2, sliceSamples);
            // position lives outside the callback, so it persists across slices and the signal
            // carries on where the last slice stopped.
            int position = 0;

            session.run (static_cast<int> (seconds * 1000.0), [&]
            {
                // position wraps at the signal's length, so the two-second signal repeats for a
                // longer --seconds. The channel index is clamped to the signal's last channel, so
                // a mono signal feeds both channels.
                for (int i = 0; i < sliceSamples; ++i, position = (position + 1) % signal.getNumSamples())
                    for (int ch = 0; ch < 2; ++ch)
                        slice.setSample (ch, i, signal.getSample (juce::jmin (ch, signal.getNumChannels() - 1), position));

                plugin.render (slice);
            });

            // The window is read only after run has returned, once the editor has been fed audio
            // for the whole time.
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

            // The output checks below come before the plug-in loads, so a bad path or extension
            // fails quickly.
            const auto file = fileOption (options, "output");

            if (! checkOutputFolder (file, error))
                return fail (error);

            // The image format is chosen from the file name here and again when the image is
            // written.
            if (EditorSnapshot::findFormatFor (file, error) == nullptr)
                return fail (error);

            // size stays empty unless --size is given. After the capture it is compared with the
            // image's bounds.
            juce::Rectangle<int> size;

            if (options.has ("size") && ! ScopedEditorSize::parse (options.get ("size"), size, error))
                return fail (error);

            double seconds = 1.0;

            // The accepted range is 0.1 to 60 seconds inclusive. Text that is not a plain number
            // fails the same way as a value out of range, quoted as given.
            if (options.has ("seconds")
                && (! ParameterSettings::parseNumber (options.get ("seconds"), seconds) || seconds < 0.1 || seconds > 60.0))
                return fail ("--seconds must be a number from 0.1 to 60, got \"" + options.get ("seconds") + "\"");

            // --seconds only times the audio run in captureWithAudio, so without --signal it is
            // refused rather than ignored.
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

            // Parameters are set before settle and before the editor opens, so the editor opens
            // with them already set.
            if (! ParameterSettings::apply (*plugin, options.parameterSettings, error))
                return fail (error);

            settle (*plugin);

            juce::Image image;

            if (options.has ("signal"))
            {
                juce::AudioBuffer<float> signal;

                // The generated signal lasts two seconds at the plug-in's rate and is looped by
                // captureWithAudio. A false return is reported as an unknown name, and the message
                // lists the known ones.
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

            // When the editor's bounds differ from --size, nothing is written.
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

    // "editor" is sent off before the shared private home is made, because runEditor makes its own
    // with the requested size.
    int run (const CommandOptions& options)
    {
        if (options.command == "editor")
            return runEditor (options);

        // The plug-in writes under the home folder as it loads (its settings file, its presets
        // folder): every command runs it in a private home with a copy of the user's settings,
        // as "editor" does, so that nothing of the user's changes.
        const ScopedEditorSize privateHome;

        if (privateHome.getError().isNotEmpty())
            return fail (privateHome.getError());

        if (options.command == "info")      return runInfo (options);
        if (options.command == "process")   return runProcess (options);
        if (options.command == "state")     return runState (options);

        // Any command name not matched above is refused with its name quoted.
        return fail ("unknown command \"" + options.command + "\"");
    }
}
