#include "OutputFiles.h"

#include "core/DurableFileWriter.h"
#include "core/OutsideFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <utility>
#include <vector>
#include <unistd.h>

namespace OutputFiles
{
    namespace
    {
        // Read by signal handlers: the watched file's folder (a descriptor of the watch's own)
        // and its name in a fixed buffer, published through pathWatched, which is set only
        // while a file of the tool's own is there: from the end of the step that created it.
        char watchedName[NAME_MAX + 1] {};
        int watchedFolder = -1;

        // Who has the watched file. A commit under way names it (and may change its name); an
        // ending claims it, removes it unless a commit is under way on another thread (it then
        // waits for the commit to end, which leaves nothing to remove), and ends the process.
        // An ending's claim is for good: whatever comes to watch or commit after it waits
        // for the process to end.
        enum State : int { idle, watching, committing, claimed };
        std::atomic<int> state { idle };
        std::atomic<bool> pathWatched { false };
        std::atomic<pid_t> committingThread { 0 };

        // A fault signal sent by another process (kill) to the committing thread during a step,
        // which ends the tool once the step has ended, as any other ending signal would.
        std::atomic<int> deferredSignal { 0 };

        // Taken by the first ending (a signal or an abrupt exit): that one alone removes the
        // file and ends the process; any other leaves that to it.
        std::atomic<bool> ending { false };

        // Every signal whose default action ends the process and that a handler can catch.
        const int fixedEndingSignals[] = { SIGHUP, SIGINT, SIGQUIT, SIGILL, SIGTRAP, SIGABRT, SIGBUS, SIGFPE,
                                           SIGUSR1, SIGSEGV, SIGUSR2, SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT,
                                           SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPOLL, SIGPWR, SIGSYS };

        // Those a fault raises in the thread that made it: they stay open during a commit, as
        // blocked they would end the process without a word.
        bool isFault (int signalNumber)
        {
            return signalNumber == SIGILL || signalNumber == SIGTRAP || signalNumber == SIGBUS
                || signalNumber == SIGFPE || signalNumber == SIGSEGV || signalNumber == SIGSYS;
        }

        // Sent by a process (kill, tgkill, sigqueue, raise) rather than raised by a fault: a
        // fault has a positive code of its own (SEGV_MAPERR, BUS_ADRERR, ...).
        bool isSent (const siginfo_t* info)
        {
            return info != nullptr && info->si_code <= 0;
        }

        template <typename Function>
        void forEachEndingSignal (Function&& function)
        {
            for (auto signalNumber : fixedEndingSignals)
                function (signalNumber);

            for (auto signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber)
                function (signalNumber);
        }

        // Test hook: with QVEXTREL_HOST_TEST_STEP_PAUSE_MS set, each step of a commit and of an
        // ending pauses that long, and a commit says on stderr when it starts naming, so that
        // a test can end the tool at a chosen step. Read once, before any handler runs.
        int stepPauseMs = 0;

        void pauseForTest() noexcept
        {
            if (stepPauseMs <= 0)
                return;

            timespec time { stepPauseMs / 1000, static_cast<long> (stepPauseMs % 1000) * 1000000L };

            while (::nanosleep (&time, &time) != 0 && errno == EINTR) {}
        }

        /** Blocks this thread for good: an ending under way on another thread ends the process. */
        [[noreturn]] void waitForTheEnd() noexcept
        {
            for (;;)
                ::pause();
        }

        /** Claims the watched file for an ending and removes it, after a commit under way on
            another thread has ended. Async-signal-safe. */
        void claimAndRemove() noexcept
        {
            for (;;)
            {
                auto current = state.load();

                if (current == committing && committingThread.load() != ::gettid())
                {
                    timespec time { 0, 1000000L };
                    ::nanosleep (&time, nullptr);
                    continue;
                }

                if (current == claimed)
                    return;

                // A commit under way on this very thread (out of memory inside it) is left
                // where it is: the watched name is removed, whatever it holds now.
                if (state.compare_exchange_weak (current, claimed))
                {
                    if (pathWatched.exchange (false))
                        ::unlinkat (watchedFolder, watchedName, 0);

                    return;
                }
            }
        }

        /** Ends the process by this signal, after removing the watched file. All the ending
            signals are blocked while a handler runs, so that a second signal (timeout signals
            the process and then its group) waits in this thread; one that reaches another
            thread meanwhile finds the work taken and returns, leaving the first to end the
            process once the file is gone. */
        void removeAndRaise (int signalNumber)
        {
            if (ending.exchange (true))
                return;

            claimAndRemove();
            pauseForTest();

            struct sigaction defaultAction {};
            defaultAction.sa_handler = SIG_DFL;
            ::sigaction (signalNumber, &defaultAction, nullptr);

            // Delivered as soon as the handler returns and the mask no longer holds it back.
            ::raise (signalNumber);
        }

        /** The one handler of every ending signal. A fault signal cannot be blocked during a
            step (a real fault would then end the process without a word): one that another
            process sent to the stepping thread waits here for the step to end instead. */
        void onEndingSignal (int signalNumber, siginfo_t* info, void*)
        {
            if (isFault (signalNumber) && isSent (info) && committingThread.load() == ::gettid())
            {
                deferredSignal = signalNumber;
                return;
            }

            removeAndRaise (signalNumber);
        }

        /** Ends the watch of a temporary file; during a step only, when no ending can be
            removing it. */
        void stopWatching() noexcept
        {
            pathWatched = false;

            if (watchedFolder >= 0)
            {
                ::close (watchedFolder);
                watchedFolder = -1;
            }
        }

        /** Watches the temporary file that a step created: from then on an ending removes it. */
        void watch (int folder, const char* name) noexcept
        {
            const auto length = std::strlen (name);

            if (length >= sizeof (watchedName))
                return;

            watchedFolder = ::fcntl (folder, F_DUPFD_CLOEXEC, 0);

            if (watchedFolder < 0)
                return;

            std::memcpy (watchedName, name, length + 1);
            pathWatched = true;
        }

        /** Told of each step that names a temporary file or the output: while one runs, the
            ending signals wait (in this thread: one sent to the process goes to another thread,
            whose handler waits for the step to end). The file that a step leaves under a
            temporary name (a created one) is watched from its end on; any other step ends the
            watch, since it leaves none. */
        class CommitGuard final : public DurableFileWriter::CommitObserver
        {
        public:
            void namingStarts (Step step) noexcept override
            {
                sigset_t endingSignals;
                sigemptyset (&endingSignals);
                forEachEndingSignal ([&] (int signalNumber)
                {
                    if (! isFault (signalNumber))
                        sigaddset (&endingSignals, signalNumber);
                });
                ::pthread_sigmask (SIG_BLOCK, &endingSignals, &previousMask);

                committingThread = ::gettid();

                for (auto current = state.load();;)
                {
                    if (current == claimed)
                        waitForTheEnd();

                    if (state.compare_exchange_weak (current, committing))
                        break;
                }

                currentStep = step;

                if (stepPauseMs > 0 && step != Step::removing)
                {
                    static constexpr char naming[] = "qvextrel-host test hook: naming the output\n";
                    static constexpr char creating[] = "qvextrel-host test hook: creating the output's temporary file\n";
                    const auto written = step == Step::naming ? ::write (STDERR_FILENO, naming, sizeof (naming) - 1)
                                                              : ::write (STDERR_FILENO, creating, sizeof (creating) - 1);
                    juce::ignoreUnused (written);

                    if (step == Step::naming)
                        pauseForTest();
                }
            }

            void namedAside() noexcept override
            {
                pauseForTest();
            }

            void namingEnds (int folder, const char* temporaryName) noexcept override
            {
                // The test hook's pause falls where the created file is there and not yet watched.
                if (currentStep == Step::creating && temporaryName != nullptr)
                    pauseForTest();

                stopWatching();

                if (temporaryName != nullptr)
                    watch (folder, temporaryName);

                state = pathWatched ? watching : idle;
                committingThread = 0;
                ::pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);

                // Delivered to this thread at once, now that no step holds it back.
                if (const auto deferred = deferredSignal.exchange (0); deferred != 0)
                    ::raise (deferred);
            }

        private:
            sigset_t previousMask {};
            Step currentStep = Step::naming;
        };

        /** Handlers for the signals that would end the tool; a signal that the tool was started
            ignoring (nohup), that it ignores itself (SIGXFSZ) or that another handler holds
            (a sanitizer's) stays as it is. */
        void installHandlers()
        {
            static bool installed = false;

            if (installed)
                return;

            installed = true;

            if (const auto* pause = std::getenv ("QVEXTREL_HOST_TEST_STEP_PAUSE_MS"))
                stepPauseMs = juce::jlimit (0, 10000, std::atoi (pause));

            static CommitGuard guard;
            DurableFileWriter::setCommitObserver (&guard);

            struct sigaction action {};
            action.sa_sigaction = onEndingSignal;
            action.sa_flags = SA_RESTART | SA_SIGINFO;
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
        const auto written = open (stream, file) && stream.write (data, numBytes) && stream.commit();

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

    juce::String describeRefusedOutput (const juce::File& file)
    {
        // The links are followed as the writer follows them (DurableFileWriter), each relative
        // one from the folder that holds it; a link met twice (by its inode) closes a loop.
        auto path = file.getFullPathName().toStdString();
        std::vector<std::pair<dev_t, ino_t>> linksSeen;

        for (int hops = 0;; ++hops)
        {
            struct stat info {};

            if (::lstat (path.c_str(), &info) != 0)
            {
                if (hops == 0)
                    return {};

                const auto reason = errno;
                return "it is a symbolic link to " + juce::String::fromUTF8 (path.c_str())
                     + (reason == ENOENT || reason == ENOTDIR ? juce::String (", which does not exist")
                                                              : ", which cannot be reached (" + juce::String (std::strerror (reason)) + ")");
            }

            if (S_ISREG (info.st_mode) || S_ISDIR (info.st_mode))
                return {};

            if (! S_ISLNK (info.st_mode))
            {
                const auto kind = OutsideFile::describe (OutsideFile::classify (juce::File (juce::String::fromUTF8 (path.c_str()))));

                return (hops == 0 ? "it is " + kind : "it is a symbolic link to " + juce::String::fromUTF8 (path.c_str()) + ", which is " + kind)
                     + ", not a regular file";
            }

            const std::pair<dev_t, ino_t> link { info.st_dev, info.st_ino };

            if (std::find (linksSeen.begin(), linksSeen.end(), link) != linksSeen.end())
                return "it is a symbolic link in a loop: following it leads back to " + juce::String::fromUTF8 (path.c_str());

            if (hops == DurableFileWriter::maxLinkHops)
                return "it is a symbolic link that leads through more than " + juce::String (DurableFileWriter::maxLinkHops)
                     + " links, the most that are followed";

            linksSeen.push_back (link);
            char text[PATH_MAX];
            const auto length = ::readlink (path.c_str(), text, sizeof (text));

            if (length <= 0 || static_cast<size_t> (length) >= sizeof (text))
                return "it is a symbolic link, and the link " + juce::String::fromUTF8 (path.c_str()) + " on its way cannot be read";

            const std::string linked (text, static_cast<size_t> (length));
            const auto slash = path.find_last_of ('/');
            path = linked.front() == '/' ? linked : path.substr (0, slash + 1) + linked;
        }
    }

    bool open (DurableFileWriter::Stream& stream, const juce::File& file)
    {
        installHandlers();
        return stream.open (file);
    }

    void removeWatchedFile() noexcept
    {
        // A signal that came first ends the process once it has removed the file.
        if (ending.exchange (true))
            waitForTheEnd();

        claimAndRemove();
    }
}
