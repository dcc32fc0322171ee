#include "OutputFiles.h"

#include "core/DurableFileWriter.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace OutputFiles
{
    namespace
    {
        // Read by signal handlers: a fixed buffer, published through the flag.
        char watchedPath[PATH_MAX] {};
        std::atomic<bool> watching { false };

        const int interruptSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };

        void removeAndRaise (int signalNumber)
        {
            removeWatchedFile();
            ::signal (signalNumber, SIG_DFL);
            ::raise (signalNumber);
        }

        /** Handlers for the signals that would end the tool; a signal that the tool was started
            ignoring (nohup) stays ignored. */
        void installHandlers()
        {
            static bool installed = false;

            if (installed)
                return;

            installed = true;

            for (auto signalNumber : interruptSignals)
            {
                struct sigaction current {};

                if (::sigaction (signalNumber, nullptr, &current) != 0 || current.sa_handler != SIG_DFL)
                    continue;

                struct sigaction action {};
                action.sa_handler = removeAndRaise;
                sigemptyset (&action.sa_mask);
                ::sigaction (signalNumber, &action, nullptr);
            }
        }
    }

    bool write (const juce::File& file, const void* data, size_t numBytes, juce::String& error)
    {
        errno = 0;

        if (DurableFileWriter::write (file, data, numBytes))
            return true;

        error = describeFailure (file);
        return false;
    }

    juce::String describeFailure (const juce::File& file)
    {
        // The call that failed left its reason.
        const auto reason = errno;
        return "cannot write " + file.getFullPathName() + ": "
             + (reason != 0 ? juce::String (std::strerror (reason)) : juce::String ("the write failed"))
             + "; nothing was written";
    }

    void watchTemporaryFile (const std::string& path)
    {
        watching = false;

        if (path.empty() || path.size() >= sizeof (watchedPath))
            return;

        installHandlers();
        std::memcpy (watchedPath, path.c_str(), path.size() + 1);
        watching = true;
    }

    void removeWatchedFile() noexcept
    {
        if (watching.exchange (false))
            ::unlink (watchedPath);
    }
}
