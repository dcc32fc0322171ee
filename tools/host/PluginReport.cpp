/*
 * Builds a plain-text report of a hosted plug-in for the host tool. describe writes identity lines
 * from the plug-in's description, then MIDI, latency, tail and editor facts read from the live
 * instance, then one line per bus. It ends with the parameter table from describeParameters, which
 * can also be called alone to get just that table.
 */
#include "PluginReport.h"

namespace PluginReport
{
    namespace
    {
        juce::String yesNo (bool value)    { return value ? "yes" : "no"; }

        juce::String describeBus (const juce::AudioProcessor::Bus& bus, bool isInput, int index)
        {
            // An inactive bus reports its last enabled layout, so its line still shows the channel
            // set and count it would have once enabled.
            const auto& layout = bus.isEnabled() ? bus.getCurrentLayout() : bus.getLastEnabledLayout();

            return juce::String (isInput ? "  in  " : "  out ") + juce::String (index)
                 + "  \"" + bus.getName() + "\"  " + layout.getDescription()
                 + " (" + juce::String (layout.size()) + " ch), "
                 + (bus.isEnabled() ? "active" : "inactive")
                 + ", " + (bus.isEnabledByDefault() ? "active" : "inactive") + " by default\n";
        }
    }

    juce::String describe (HostedPlugin& plugin)
    {
        const auto& desc = plugin.getDescription();
        auto& instance = plugin.getInstance();

        juce::String text;
        text << "Name:        " << desc.name << "\n"
             << "Vendor:      " << desc.manufacturerName << "\n"
             << "Version:     " << desc.version << "\n"
             << "Category:    " << desc.category << "\n"
             << "Format:      " << desc.pluginFormatName << (desc.isInstrument ? " instrument" : " effect") << "\n"
             << "Identifier:  " << desc.createIdentifierString() << "\n"
             << "MIDI:        in " << yesNo (instance.acceptsMidi()) << ", out " << yesNo (instance.producesMidi()) << "\n"
             << "Latency:     " << instance.getLatencySamples() << " samples; tail "
             << instance.getTailLengthSeconds() << " s\n"
             << "Editor:      " << yesNo (instance.hasEditor()) << "\n"
             << "Buses:\n";

        // Inputs come first, then outputs, and each direction numbers its buses from 0, so "in 0"
        // and "out 0" can both appear.
        for (const auto isInput : { true, false })
            for (int i = 0; i < instance.getBusCount (isInput); ++i)
                text << describeBus (*instance.getBus (isInput, i), isInput, i);

        text << "Parameters (" << instance.getParameters().size() << "):\n"
             << describeParameters (plugin);
        return text;
    }

    juce::String describeParameters (HostedPlugin& plugin)
    {
        const auto& parameters = plugin.getInstance().getParameters();
        juce::String text;

        for (int i = 0; i < parameters.size(); ++i)
        {
            const auto& parameter = *parameters[i];
            // Padding only adds spaces and never cuts text, so a name longer than its column
            // pushes the later columns of that line to the right.
            text << "  " << juce::String (i).paddedLeft (' ', 2) << "  "
                 << ("\"" + parameter.getName (256) + "\"").paddedRight (' ', 20)
                 << HostedPlugin::getParameterText (parameter).paddedRight (' ', 12)
                 << ("default " + parameter.getText (parameter.getDefaultValue(), 256) + parameter.getLabel()).paddedRight (' ', 20)
                 << "ID " << HostedPlugin::getParameterID (parameter) << "\n";
        }

        return text;
    }
}
