#pragma once

#include <csignal>
#include <cstdio>
#include <functional>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

/** Runs a piece of a test in a forked child, for conditions that must not touch the test
    program itself: a file-size limit, the rights of an ordinary user, or a crash to report. The
    child reports through its exit code; gtest assertions belong in the parent (or in a test
    program that the child starts afresh). */
namespace ChildProcess
{
    /** The child's exit code, or -1 when it did not exit normally. peakKilobytes, when given,
        receives the most memory the child held at once (its peak resident set). */
    inline int run (const std::function<int()>& body, long* peakKilobytes = nullptr)
    {
        std::fflush (nullptr);
        const auto pid = ::fork();

        if (pid < 0)
            return -1;

        if (pid == 0)
            ::_exit (body());

        int status = 0;
        rusage usage {};

        while (::wait4 (pid, &status, 0, &usage) < 0)
        {
        }

        if (peakKilobytes != nullptr)
            *peakKilobytes = usage.ru_maxrss;

        return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
    }

    /** A full disk: writes beyond the limit fail with EFBIG instead of killing the process. */
    inline bool limitFileSize (rlim_t bytes)
    {
        std::signal (SIGXFSZ, SIG_IGN);
        const rlimit limit { bytes, bytes };
        return ::setrlimit (RLIMIT_FSIZE, &limit) == 0;
    }

    /** The superuser ignores file permissions; an ordinary user ("nobody") does not. */
    inline bool becomeOrdinaryUser()
    {
        if (::geteuid() != 0)
            return true;

        constexpr gid_t nobodyGroup = 65534;
        constexpr uid_t nobody = 65534;
        return ::setgroups (0, nullptr) == 0 && ::setgid (nobodyGroup) == 0 && ::setuid (nobody) == 0;
    }

    constexpr int setUpFailed = 99;
}
