#include "CommandUsage.h"
#include "HostCommands.h"
#include "host/X11Support.h"

#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    // Before JUCE or the plug-in open a display connection.
    X11Support::initialise();

    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray arguments;

    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    if (arguments.isEmpty())
    {
        std::cerr << CommandUsage::get();
        return 1;
    }

    if (arguments[0] == "--help" || arguments[0] == "-h")
    {
        std::cout << CommandUsage::get();
        return 0;
    }

    CommandOptions options;
    juce::String error;

    if (! options.parse (arguments, error))
    {
        std::cerr << "qvextrel-host: " << error << std::endl;
        return 1;
    }

    if (options.helpWanted)
    {
        std::cout << CommandUsage::get (options.command);
        return 0;
    }

    // Without a window manager (under Xvfb) every window brings harmless X errors: noise to a
    // user, kept for --verbose.
    X11Support::setReportingErrors (options.verbose);
    return HostCommands::run (options);
}
