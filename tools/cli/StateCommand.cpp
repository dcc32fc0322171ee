// "state": saving a state as a host keeps it in a project, and restoring one.
#include "CommandSupport.h"
#include "ParameterSettings.h"

#include "host/HostState.h"
#include "host/OutputFiles.h"
#include "host/PluginReport.h"

#include "core/OutsideFile.h"

namespace HostCommands
{
    namespace
    {
        // Each parameter's text in the instance's parameter order, so entry i here is the same
        // parameter at index i that describeName is given in restore.
        juce::StringArray parameterTexts (HostedPlugin& plugin)
        {
            juce::StringArray texts;

            for (auto* parameter : plugin.getInstance().getParameters())
                texts.add (HostedPlugin::getParameterText (*parameter));

            return texts;
        }

        /** The parameter's name in quotes, with its index when another parameter has the same
            name (the plug-in's "Bypass" and the host's). */
        juce::String describeName (HostedPlugin& plugin, int index)
        {
            // Counts every parameter of the instance whose name matches this one's, itself
            // included, so sameName is at least 1 and above 1 only for a repeated name: two
            // "Bypass" parameters give "\"Bypass\" (index 12)" for the one at index 12.
            const auto name = plugin.getParameter (index)->getName (256);
            int sameName = 0;

            for (auto* parameter : plugin.getInstance().getParameters())
                if (parameter->getName (256) == name)
                    ++sameName;

            return "\"" + name + "\"" + (sameName > 1 ? " (index " + juce::String (index) + ")" : juce::String());
        }

        /** A state replaces only an earlier state: a file of anything else under that name (a
            WAV file given by mistake) is the user's and stays. */
        bool checkReplaceable (const juce::File& file, juce::String& error)
        {
            // With no file there is nothing to protect, so the save may go ahead.
            if (! file.exists())
                return true;

            // A state is a few kilobytes; a file far larger is something else, and is not read.
            juce::MemoryBlock data;

            // Any read status other than ok, for a file over the cap or one that cannot be read,
            // counts as not a state, so the file is kept and the save is refused.
            if (OutsideFile::read (file, static_cast<juce::int64> (HostState::maxStateBytes), data) == OutsideFile::Status::ok
                && HostState::isHostState (data))
                return true;

            error = "will not save the state to " + file.getFullPathName() + ": the file exists and is not a plug-in state "
                    "(a state replaces only an earlier state); give another name, or remove the file first";
            return false;
        }

        // The channel mode is set before the parameters, and settle runs before saveState, so the
        // saved state holds both; roundings gathers what ParameterSettings::apply reports and is
        // printed with the settings.
        int save (HostedPlugin& plugin, const CommandOptions& options)
        {
            juce::String error;
            juce::StringArray roundings;

            // The check stops at the first failure, so no parameter is applied when the channel
            // mode cannot be set.
            if (! applyChannelMode (plugin, options, error)
                || ! ParameterSettings::apply (plugin, options.parameterSettings, error, &roundings))
                return fail (error);

            settle (plugin);
            const auto file = fileOption (options, "save");
            const auto state = plugin.saveState();

            // The success message and settings are printed only once the bytes are written.
            if (! OutputFiles::write (file, state.getData(), state.getSize(), error))
                return fail (error);

            print ("Saved the state to " + file.getFullPathName() + "\n" + describeSettings (plugin, roundings));
            return 0;
        }

        int restore (HostedPlugin& plugin, const CommandOptions& options)
        {
            juce::String notes, error;
            juce::MemoryBlock state;
            const auto file = fileOption (options, "restore");

            // A state that cannot be read leaves the plug-in untouched; notes are printed only on
            // success.
            if (! readState (plugin, file, state, "nothing was restored", notes, error))
                return fail (error);

            print (notes);

            // The plug-in reports nothing about a state it ignores: compare what it shows.
            const auto before = parameterTexts (plugin);
            // The before and after snapshots bracket this call alone, so every difference comes
            // from the restored state.
            plugin.restoreState (state);
            const auto after = parameterTexts (plugin);

            juce::String changes;

            // Reads after[i] for each index of before, so this relies on restoreState keeping the
            // parameter count; a change prints as "  \"Gain\": 0.0 dB -> -6.0 dB".
            for (int i = 0; i < before.size(); ++i)
                if (before[i] != after[i])
                    changes << "  " << describeName (plugin, i) << ": " << before[i] << " -> " << after[i] << "\n";

            // An unchanged list cannot tell an ignored state from one equal to a new instance's
            // values, so both causes are named.
            if (changes.isEmpty())
                print ("The state from " + file.getFullPathName() + " changed no parameter: the plug-in ignored it, "
                       "or it holds the values that a new instance has.\n");
            else
                print ("Restored the state from " + file.getFullPathName() + "; changed:\n" + changes);

            print ("Channel mode now: " + describeChannelMode (plugin) + "\nParameters now:\n" + PluginReport::describeParameters (plugin));
            return 0;
        }
    }

    int runState (const CommandOptions& options)
    {
        juce::String error;

        // Options are checked before any plug-in is loaded: only save, restore and mode may
        // appear, and save and restore not together.
        if (! options.checkAllowed ({ "save", "restore", "mode" }, error) || ! options.checkExclusive ("save", "restore", error))
            return fail (error);

        if (! options.has ("save") && ! options.has ("restore"))
            return fail ("state needs --save <file> or --restore <file>");

        // Restoring takes its settings from the file, so a mode or parameter setting given with it
        // is refused rather than ignored.
        if (options.has ("restore") && (options.has ("mode") || ! options.parameterSettings.isEmpty()))
            return fail ("--param and --mode apply to --save only");

        // The output folder and any existing file are checked before the plug-in loads, so a bad
        // path fails fast and an unrelated file is never overwritten.
        if (options.has ("save") && (! checkOutputFolder (fileOption (options, "save"), error)
                                     || ! checkReplaceable (fileOption (options, "save"), error)))
            return fail (error);

        if (! checkChannelMode (options, error))
            return fail (error);

        auto plugin = loadPlugin (options, defaultSampleRate, error);

        if (plugin == nullptr)
            return fail (error);

        // The earlier checks guarantee exactly one of save and restore is present here.
        return options.has ("save") ? save (*plugin, options) : restore (*plugin, options);
    }
}
