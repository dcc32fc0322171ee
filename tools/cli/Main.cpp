#include "CommandUsage.h"
#include "CommandSupport.h"
#include "HostCommands.h"
#include "host/OutputFiles.h"
#include "host/X11Support.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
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

namespace
{
    /** The argument with every byte outside printable ASCII shown as \xNN. */
    std::string escape (const char* argument)
    {
        std::string text;

        for (auto* p = reinterpret_cast<const unsigned char*> (argument); *p != 0; ++p)
        {
            if (*p >= 0x20 && *p < 0x7f)
            {
                text += static_cast<char> (*p);
            }
            else
            {
                char hex[8];
                std::snprintf (hex, sizeof (hex), "\\x%02x", *p);
                text += hex;
            }
        }

        return text;
    }

    /** The report goes to stdout: a run whose report is lost has failed. */
    int finish (int exitCode)
    {
        auto reason = HostCommands::getReportError();

        if (std::cout.good())
        {
            errno = 0;
            std::cout.flush();

            if (std::cout.good())
                return exitCode;

            reason = errno;
        }
        std::cerr << "qvextrel-host: the report could not be written to standard output"
                  << (reason != 0 ? std::string (" (") + std::strerror (reason) + ")" : std::string()) << std::endl;
        return 1;
    }
}

int main (int argc, char** argv)
{
    // A reader gone from standard output ("qvextrel-host ... | true") makes a write of the
    // report fail with EPIPE, which is reported as a report that could not be written (exit
    // code 1), instead of ending the tool without a word.
    std::signal (SIGPIPE, SIG_IGN);

    // Checked before anything opens a file: a closed stdout would be taken by the next file
    // opened (an output file, the X connection) and the report written into it.
    if (::fcntl (STDOUT_FILENO, F_GETFD) < 0)
    {
        std::cerr << "qvextrel-host: standard output is closed: the report cannot be written" << std::endl;
        return 1;
    }

    // Names are passed on as UTF-8; other bytes would name another file than the one given.
    for (int i = 1; i < argc; ++i)
    {
        if (! juce::CharPointer_UTF8::isValidString (argv[i], std::numeric_limits<int>::max()))
        {
            std::cerr << "qvextrel-host: \"" << escape (argv[i]) << "\" is not valid UTF-8: the tool takes "
                         "names and values in UTF-8 only" << std::endl;
            return 1;
        }
    }

    // A file-size limit (ulimit -f) makes a write fail with EFBIG, which is reported as a full
    // disk is, instead of ending the tool without a word.
    std::signal (SIGXFSZ, SIG_IGN);
    std::set_new_handler (outOfMemory);

    // Before JUCE or the plug-in open a display connection. A render cut short by the loss of
    // the display leaves no unfinished output behind.
    X11Support::initialise ("qvextrel-host", OutputFiles::removeWatchedFile);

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
        return finish (0);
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
        return finish (0);
    }

    // Without a window manager (under Xvfb) every window brings harmless X errors: noise to a
    // user, kept for --verbose.
    X11Support::setReportingErrors (options.verbose);

    // What the new handler does not see: JUCE's buffers allocate with malloc and throw
    // std::bad_alloc themselves. The command's objects are gone by the time it arrives here,
    // an unfinished output file with them.
    try
    {
        return finish (HostCommands::run (options));
    }
    catch (const std::bad_alloc&)
    {
        std::cerr << outOfMemoryMessage << std::flush;
        return 1;
    }
}
