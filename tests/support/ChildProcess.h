#pragma once

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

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

    /** A file system that refuses unnamed files (O_TMPFILE), as FAT, NFS or CIFS do: from now
        on every open of this process and of the programs it runs that asks for one fails with
        EOPNOTSUPP (a seccomp filter; no rights needed). Async-signal-safe: it may run between
        fork and exec. */
    inline bool refuseUnnamedFiles()
    {
       #if defined (__x86_64__)
        constexpr auto architecture = AUDIT_ARCH_X86_64;
       #elif defined (__aarch64__)
        constexpr auto architecture = AUDIT_ARCH_AARCH64;
       #else
        return false;
       #endif

        // The flags are open's second argument and openat's third; the low 32 bits of each
        // come first (little-endian). __O_TMPFILE is O_TMPFILE without O_DIRECTORY.
        constexpr auto lowBitsOf = [] (int argument)
        {
            return static_cast<unsigned int> (offsetof (seccomp_data, args) + sizeof (__u64) * static_cast<size_t> (argument));
        };

        static sock_filter program[] = {
            BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, arch)),
            BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, architecture, 1, 0),
            BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, nr)),
            BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 2),
            BPF_STMT (BPF_LD | BPF_W | BPF_ABS, lowBitsOf (2)),
            BPF_JUMP (BPF_JMP | BPF_JA, 2, 0, 0),
           #ifdef SYS_open
            BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, SYS_open, 0, 4),
            BPF_STMT (BPF_LD | BPF_W | BPF_ABS, lowBitsOf (1)),
           #else
            BPF_JUMP (BPF_JMP | BPF_JA, 4, 0, 0),
            BPF_JUMP (BPF_JMP | BPF_JA, 0, 0, 0),
           #endif
            BPF_STMT (BPF_ALU | BPF_AND | BPF_K, O_TMPFILE & ~O_DIRECTORY),
            BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, 0, 1, 0),
            BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP),
            BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };

        static sock_fprog filter { static_cast<unsigned short> (sizeof (program) / sizeof (program[0])), program };
        return ::prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
            && ::syscall (SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) == 0;
    }

    constexpr int setUpFailed = 99;

    /** Runs one test of this test program in a fresh process (this program again, filtered to
        that test), with the variable name=value added to its environment; its exit code, -1
        when a signal ended it. */
    inline int runTestAfresh (const std::string& testName, const std::string& name, const std::string& value)
    {
        // Made before the fork: after it, only plain system calls (the test program has threads).
        std::vector<std::string> strings { "/proc/self/exe", "--gtest_filter=" + testName, "--gtest_color=no" };
        const auto numArguments = strings.size();

        for (auto** variable = environ; *variable != nullptr; ++variable)
            strings.emplace_back (*variable);

        strings.push_back (name + "=" + value);
        std::vector<char*> argv, envp;

        for (size_t i = 0; i < strings.size(); ++i)
            (i < numArguments ? argv : envp).push_back (strings[i].data());

        argv.push_back (nullptr);
        envp.push_back (nullptr);

        return run ([&]
        {
            ::execve (argv[0], argv.data(), envp.data());
            return setUpFailed;
        });
    }
}
