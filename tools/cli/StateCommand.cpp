// "state": saving a state as a host keeps it in a project, and restoring one.
#include "CommandSupport.h"
#include "ParameterSettings.h"

#include "host/OutputFiles.h"
#include "host/PluginReport.h"

namespace HostCommands
{
    namespace
    {
        juce::StringArray parameterTexts (HostedPlugin& plugin)
        {
            juce::StringArray texts;

            for (auto* parameter : plugin.getInstance().getParameters())
                texts.add (HostedPlugin::getParameterText (*parameter));

            return texts;
        }

        int save (HostedPlugin& plugin, const CommandOptions& options)
        {
            juce::String error;
            juce::StringArray roundings;

            if (! applyChannelMode (plugin, options, error)
                || ! ParameterSettings::apply (plugin, options.parameterSettings, error, &roundings))
                return fail (error);

            settle (plugin);
            const auto file = fileOption (options, "save");
            const auto state = plugin.saveState();

            if (! OutputFiles::write (file, state.getData(), state.getSize(), error))
                return fail (error);

            print ("Saved the state to " + file.getFullPathName() + "\n" + describeSettings (plugin, roundings));
            return 0;
        }

        int restore (HostedPlugin& plugin, const CommandOptions& options)
        {
            juce::String error;
            juce::MemoryBlock state;
            const auto file = fileOption (options, "restore");

            if (! readState (plugin, file, state, "nothing was restored", error))
                return fail (error);

            // The plug-in reports nothing about a state it ignores: compare what it shows.
            const auto before = parameterTexts (plugin);
            plugin.restoreState (state);
            const auto after = parameterTexts (plugin);

            juce::String changes;

            for (int i = 0; i < before.size(); ++i)
                if (before[i] != after[i])
                    changes << "  \"" << plugin.getParameter (i)->getName (256) << "\": " << before[i] << " -> " << after[i] << "\n";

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

        if (! options.checkAllowed ({ "save", "restore", "mode" }, error) || ! options.checkExclusive ("save", "restore", error))
            return fail (error);

        if (! options.has ("save") && ! options.has ("restore"))
            return fail ("state needs --save <file> or --restore <file>");

        if (options.has ("restore") && (options.has ("mode") || ! options.parameterSettings.isEmpty()))
            return fail ("--param and --mode apply to --save only");

        if (options.has ("save") && ! checkOutputFolder (fileOption (options, "save"), error))
            return fail (error);

        if (! checkChannelMode (options, error))
            return fail (error);

        auto plugin = loadPlugin (options, defaultSampleRate, error);

        if (plugin == nullptr)
            return fail (error);

        return options.has ("save") ? save (*plugin, options) : restore (*plugin, options);
    }
}
