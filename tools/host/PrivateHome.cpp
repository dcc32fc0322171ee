#include "PrivateHome.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
    juce::String describeError (int errorNumber)
    {
        return juce::String::fromUTF8 (std::strerror (errorNumber));
    }

    /** Moves a close-on-exec descriptor to the lowest free number above 2. */
    bool moveAboveStandardDescriptors (int& fd)
    {
        if (fd > 2)
            return true;

        const auto moved = ::fcntl (fd, F_DUPFD_CLOEXEC, 3);

        if (moved < 0)
            return false;

        ::close (fd);
        fd = moved;
        return true;
    }

    /** Twelve letters and digits from the kernel's random source: a name no one can know
        beforehand. */
    juce::String randomName()
    {
        static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        unsigned char bytes[12] {};
        const auto filled = ::getrandom (bytes, sizeof (bytes), 0) == static_cast<ssize_t> (sizeof (bytes));
        juce::Random fallback;
        juce::String name;

        for (auto byte : bytes)
            name += alphabet[static_cast<size_t> (filled ? byte : fallback.nextInt (256)) % (sizeof (alphabet) - 1)];

        return name;
    }

    // Reads until the pipe closes (its other end is held by the process that made the folder
    // alone), then removes the folder, given as $1.
    constexpr const char* watcherScript = "while read -r line; do :; done; rm -rf -- \"$1\"";
}

PrivateHome::PrivateHome()
{
    const auto* tmp = std::getenv ("TMPDIR");
    const auto base = juce::File::getCurrentWorkingDirectory().getChildFile (tmp != nullptr && *tmp != 0 ? tmp : "/tmp");
    int result = EEXIST;

    // A name that exists (anyone's) is passed over for another, as mkdtemp does.
    for (int attempt = 0; attempt < 100 && result == EEXIST; ++attempt)
    {
        const auto path = base.getChildFile ("qvextrel-home-" + randomName()).getFullPathName().toStdString();
        result = startWatcher (path);

        if (result == 0)
            folder = juce::File (juce::String::fromUTF8 (path.c_str()));
    }

    if (result != 0)
    {
        if (result > 0)
            error = "cannot make a private home folder in " + base.getFullPathName() + ": " + describeError (result);

        return;
    }

    const auto* home = std::getenv ("HOME");

    if (home != nullptr)
        previousHome = juce::String::fromUTF8 (home);

    // X clients find the display's authority under HOME unless XAUTHORITY names it: keep it.
    if (std::getenv ("XAUTHORITY") == nullptr)
    {
        setsAuthority = true;
        const auto authority = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".Xauthority");
        ::setenv ("XAUTHORITY", authority.getFullPathName().toRawUTF8(), 1);
    }

    ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
}

PrivateHome::~PrivateHome()
{
    if (folder == juce::File())
        return;

    if (previousHome.has_value())
        ::setenv ("HOME", previousHome->toRawUTF8(), 1);
    else
        ::unsetenv ("HOME");

    if (setsAuthority)
        ::unsetenv ("XAUTHORITY");

    folder.deleteRecursively();
    stopWatcher();
}

int PrivateHome::startWatcher (const std::string& pathText)
{
    // Everything the child needs is made here: between fork and exec a child of a process
    // with threads may only make async-signal-safe calls (no allocation, no locks).
    char shell[] = "/bin/sh", dashC[] = "-c", name[] = "qvextrel-home-watcher";
    std::string script (watcherScript);
    char* const arguments[] = { shell, dashC, script.data(), name, const_cast<char*> (pathText.c_str()), nullptr };

    int watchPipe[2] = { -1, -1 }, reportPipe[2] = { -1, -1 };
    int nullDevice = -1;
    const auto closeAll = [&]
    {
        for (auto fd : { watchPipe[0], watchPipe[1], reportPipe[0], reportPipe[1], nullDevice })
            if (fd >= 0)
                ::close (fd);
    };

    // reportPipe tells why the child failed: it closes without a word when the exec succeeds.
    // Every descriptor the child uses lies above the standard ones (0 to 2, which the child
    // fills): with standard input closed the pipe would come as descriptor 0, which the child's
    // dup2 onto 0 would leave close-on-exec, and the watcher would see its pipe closed at once.
    if (::pipe2 (watchPipe, O_CLOEXEC) != 0 || ::pipe2 (reportPipe, O_CLOEXEC) != 0
        || (nullDevice = ::open ("/dev/null", O_RDWR | O_CLOEXEC)) < 0
        || ! moveAboveStandardDescriptors (watchPipe[0]) || ! moveAboveStandardDescriptors (watchPipe[1])
        || ! moveAboveStandardDescriptors (reportPipe[0]) || ! moveAboveStandardDescriptors (reportPipe[1])
        || ! moveAboveStandardDescriptors (nullDevice))
    {
        error = "cannot start the watcher of the private home folder: " + describeError (errno);
        closeAll();
        return -1;
    }

    // What the child reports: the step that failed and its error number.
    enum Step : int { starting, makingFolder };
    int report[2] = { starting, 0 };

    // Signals wait until the child ignores them: a Ctrl-C right now must not end it.
    sigset_t allSignals, previousMask;
    ::sigfillset (&allSignals);
    ::pthread_sigmask (SIG_BLOCK, &allSignals, &previousMask);

    const auto pid = ::fork();

    if (pid == 0)
    {
        const auto fail = [&] (Step step)
        {
            const int failure[2] = { step, errno };
            [[maybe_unused]] const auto written = ::write (reportPipe[1], failure, sizeof (failure));
            ::_exit (127);
        };

        // Out of the process group before the folder exists, so that Ctrl-C and the like, which
        // reach the whole group, leave it running; and deaf to the usual signals besides. A
        // SIGKILL to the group before this line ends the child while there is nothing to remove.
        if (::setpgid (0, 0) != 0)
            fail (starting);

        for (auto signalNumber : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE })
            ::signal (signalNumber, SIG_IGN);

        ::sigprocmask (SIG_SETMASK, &previousMask, nullptr);

        // Each source is above 2, so each dup2 makes a new descriptor, open across exec.
        if (::dup2 (watchPipe[0], 0) < 0 || ::dup2 (nullDevice, 1) < 0 || ::dup2 (nullDevice, 2) < 0)
            fail (starting);

        if (::mkdir (pathText.c_str(), 0700) != 0)
            fail (makingFolder);

        // Holds nothing of the parent's open (its output, its X connection) but the report pipe,
        // which closes on exec.
        ::close_range (3, static_cast<unsigned int> (reportPipe[1] - 1), 0);
        ::close_range (static_cast<unsigned int> (reportPipe[1] + 1), ~0u, 0);

        ::execve (shell, arguments, environ);

        const auto execError = errno;
        ::rmdir (pathText.c_str());
        errno = execError;
        fail (starting);
    }

    const auto forkError = errno;
    ::pthread_sigmask (SIG_SETMASK, &previousMask, nullptr);
    ::close (watchPipe[0]);
    ::close (reportPipe[1]);
    ::close (nullDevice);

    ssize_t bytesRead = 0;

    if (pid > 0)
        while ((bytesRead = ::read (reportPipe[0], report, sizeof (report))) < 0 && errno == EINTR) {}

    ::close (reportPipe[0]);

    if (pid < 0 || bytesRead > 0)
    {
        ::close (watchPipe[1]);

        if (pid > 0)
            while (::waitpid (pid, nullptr, 0) < 0 && errno == EINTR) {}

        if (pid > 0 && report[0] == makingFolder)
            return report[1] > 0 ? report[1] : EIO;

        error = "cannot start the watcher of the private home folder: " + describeError (pid < 0 ? forkError : report[1]);
        return -1;
    }

    watcherPipe = watchPipe[1];
    watcher = pid;
    return 0;
}

void PrivateHome::stopWatcher()
{
    // The watcher sees the pipe close, removes what is left (nothing) and ends.
    ::close (watcherPipe);

    // A forked copy of this process (that has not run exec) may hold the pipe open a while:
    // the watcher is then left to end by itself.
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        const auto result = ::waitpid (watcher, nullptr, WNOHANG);

        if (result != 0 && ! (result < 0 && errno == EINTR))
            return;

        juce::Thread::sleep (5);
    }
}
