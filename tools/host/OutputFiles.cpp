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

        // Taken by the first ending (a signal or an abrupt exit): that one alone removes the
        // file and ends the process; any other leaves that to it.
        std::atomic<bool> ending { false };

        // Every signal whose default action ends the process and that a handler can catch.
        const int fixedEndingSignals[] = { SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE,
                                           SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT,
                                           SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGSYS };

        template <typename Function>
        void forEachEndingSignal (Function&& function)
        {
            for (auto signalNumber : fixedEndingSignals)
                function (signalNumber);

            for (auto signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
                function (signalNumber);
        }

        void unlinkWatchedFile() noexcept
        {
            if (watching.exchange (false))
                ::unlink (watchedPath);
        }

        /** The one handler of every ending signal. All of them are blocked while it runs, so
            that a second signal (timeout signals the process and then its group) waits in
            this thread; one that reaches another thread meanwhile finds the work taken and
            returns, leaving the first to end the process once the file is gone. */
        void removeAndRaise (int signalNumber)
        {
            if (ending.exchange (true))
                return;

            unlinkWatchedFile();

            struct sigaction defaultAction {};
            defaultAction.sa_handler = SIG_DFL;
            ::sigaction (signalNumber, &defaultAction, nullptr);

            // Delivered as soon as the handler returns and the mask no longer holds it back.
            ::raise (signalNumber);
        }

        /** Handlers for the signals that would end the tool; a signal that the tool was started
            ignoring (nohup), that it ignores itself (SIGXFSZ) or that another handler holds
            (a sanitizer's) stays as it is. */
        void installHandlers()
        {
            static bool installed = false;

            if (installed)
                return;

            installed = true;

            struct sigaction action {};
            action.sa_handler = removeAndRaise;
            action.sa_flags = SA_RESTART;
            sigemptyset (&action.sa_mask);
            forEachEndingSignal ([&] (int signalNumber) { sigaddset (&action.sa_mask, signalNumber); });

            forEachEndingSignal ([&] (int signalNumber)
            {
                struct sigaction current {};

                if (::sigaction (signalNumber, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
                    ::sigaction (signalNumber, &action, nullptr);
            });
        }
    }

    bool write (const juce::File& file, const void* data, size_t numBytes, juce::String& error)
    {
        errno = 0;

        // Watched as a render's output is, for a file system that refuses unnamed files.
        DurableFileWriter::Stream stream;
        auto written = stream.open (file);
        watchTemporaryFile (stream.getTemporaryPath());
        written = written && stream.write (data, numBytes) && stream.commit();
        watchTemporaryFile ({});

        if (! written)
            error = describeFailure (file);

        return written;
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
        // A signal that came first ends the process once it has removed the file.
        if (ending.exchange (true))
            for (;;)
                ::pause();

        unlinkWatchedFile();
    }
}
