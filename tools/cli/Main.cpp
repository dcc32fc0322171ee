#include "CommandUsage.h"
#include "HostCommands.h"
#include "host/OutputFiles.h"
#include "host/X11Support.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <iostream>
#include <new>
#include <unistd.h>

namespace
{
    constexpr char outOfMemoryMessage[] = "qvextrel-host: out of memory; nothing was written\n";

    /** Out of memory, wherever it happens (the tool's own code, JUCE's, the plug-in's, any
        thread): a message of the tool's own and exit code 1 rather than an abort, and no
        unfinished output file left behind. Only async-signal-safe calls: the heap is spent. */
    [[noreturn]] void outOfMemory()
    {
        OutputFiles::removeWatchedFile();
        const auto& message = outOfMemoryMessage;
        [[maybe_unused]] const auto written = ::write (STDERR_FILENO, message, sizeof (message) - 1);
        ::_exit (1);
    }
}

int main (int argc, char** argv)
{
    // A file-size limit (ulimit -f) makes a write fail with EFBIG, which is reported as a full
    // disk is, instead of ending the tool without a word.
    std::signal (SIGXFSZ, SIG_IGN);
    std::set_new_handler (outOfMemory);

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

    // What the new handler does not see: JUCE's buffers allocate with malloc and throw
    // std::bad_alloc themselves. The command's objects are gone by the time it arrives here,
    // an unfinished output file with them.
    try
    {
        return HostCommands::run (options);
    }
    catch (const std::bad_alloc&)
    {
        std::cerr << outOfMemoryMessage << std::flush;
        return 1;
    }
}
