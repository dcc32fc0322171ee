#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace E2E
{
    /** The test program's environment ("NAME=value" each) with some variables changed. */
    inline std::vector<std::string> environmentWith (const juce::StringPairArray& changes)
    {
        std::vector<std::string> environment;

        for (auto** entry = environ; *entry != nullptr; ++entry)
        {
            const std::string text (*entry);

            if (! changes.containsKey (juce::String (text.substr (0, text.find ('=')))))
                environment.push_back (text);
        }

        for (const auto& key : changes.getAllKeys())
            environment.push_back ((key + "=" + changes[key]).toStdString());

        return environment;
    }

    /** A program started in a process group of its own, as a shell starts a command: a signal
        can then go to the program alone or to the whole group, as Ctrl-C sends it. Its output
        goes to a file; the environment is the test program's with some variables changed.
        Whatever is still running of the group is killed when the object goes. beforeExec,
        when given, runs in the child just before the program starts (async-signal-safe calls
        only: the test program has threads); the program does not start when it fails. */
    class GroupedProcess
    {
    public:
        GroupedProcess (const juce::StringArray& commandLine, const juce::StringPairArray& environmentChanges,
                        const juce::File& outputFile, bool (*beforeExec)() = nullptr)
        {
            // Everything the child uses is made here: between fork and exec a child of a
            // process with threads may only make async-signal-safe calls.
            for (const auto& argument : commandLine)
                arguments.push_back (argument.toStdString());

            environment = environmentWith (environmentChanges);

            // The program is looked up in the PATH that it will get before the fork: a path
            // search after it (execvpe) may allocate.
            const auto program = findProgram (commandLine[0], environmentChanges.containsKey ("PATH")
                                                                  ? environmentChanges["PATH"]
                                                                  : juce::SystemStats::getEnvironmentVariable ("PATH", {}));
            const auto output = ::open (outputFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);

            if (program.empty())
            {
                if (output >= 0)
                {
                    const auto message = "no program " + commandLine[0].toStdString() + " in PATH\n";
                    [[maybe_unused]] const auto written = ::write (output, message.data(), message.size());
                    ::close (output);
                }

                return;
            }

            auto argumentPointers = pointersTo (arguments), environmentPointers = pointersTo (environment);
            pid = ::fork();

            if (pid == 0)
            {
                ::setpgid (0, 0);

                if (output >= 0)
                {
                    ::dup2 (output, 1);
                    ::dup2 (output, 2);
                }

                if (beforeExec == nullptr || beforeExec())
                    ::execve (program.c_str(), argumentPointers.data(), environmentPointers.data());

                ::_exit (127);
            }

            // Also here, so that the group exists once the constructor returns.
            if (pid > 0)
                ::setpgid (pid, pid);

            if (output >= 0)
                ::close (output);
        }

        ~GroupedProcess()
        {
            if (pid > 0)
                ::kill (-pid, SIGKILL);

            if (isRunning())
                ::waitpid (pid, nullptr, 0);
        }

        pid_t getPid() const noexcept    { return pid; }

        /** The program's exit code once it has ended (see waitForExit); -1 before, or when a
            signal ended it. */
        int getExitCode() const noexcept    { return exitCode; }

        /** Sends the signal to the program alone, or to its whole process group. */
        void signal (int signalNumber, bool toWholeGroup) const
        {
            // Never without a child: kill (-1) reaches every process there is.
            if (pid > 0)
                ::kill (toWholeGroup ? -pid : pid, signalNumber);
        }

        /** Waits at most this long for the program to end. */
        bool waitForExit (int timeoutMs)
        {
            for (const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
                 isRunning() && juce::Time::getMillisecondCounter() < end;)
                juce::Thread::sleep (20);

            return ! isRunning();
        }

    private:
        bool isRunning()
        {
            if (pid <= 0 || exited)
                return false;

            auto status = 0;
            exited = ::waitpid (pid, &status, WNOHANG) == pid;

            if (exited && WIFEXITED (status))
                exitCode = WEXITSTATUS (status);

            return ! exited;
        }

        /** The program's path: the name itself when it holds a slash, else the first
            executable file of that name in the folders of the path list; empty when none. */
        static std::string findProgram (const juce::String& name, const juce::String& path)
        {
            if (name.containsChar ('/'))
                return name.toStdString();

            for (const auto& folder : juce::StringArray::fromTokens (path, ":", {}))
            {
                const auto candidate = juce::File::getCurrentWorkingDirectory().getChildFile (folder.isEmpty() ? "." : folder)
                                           .getChildFile (name).getFullPathName().toStdString();

                if (::access (candidate.c_str(), X_OK) == 0 && juce::File (candidate).existsAsFile())
                    return candidate;
            }

            return {};
        }

        static std::vector<char*> pointersTo (std::vector<std::string>& texts)
        {
            std::vector<char*> pointers;

            for (auto& text : texts)
                pointers.push_back (text.data());

            pointers.push_back (nullptr);
            return pointers;
        }

        std::vector<std::string> arguments, environment;
        pid_t pid = -1;
        int exitCode = -1;
        bool exited = false;

        JUCE_DECLARE_NON_COPYABLE (GroupedProcess)
    };

    /** Starts an X server of the test's own (Xvfb, its number written to displayFile), to take
        away from a program that uses it: display receives its name (":N"), or stays empty when
        the server did not start. */
    inline std::unique_ptr<GroupedProcess> startXServer (const juce::File& displayFile, juce::String& display)
    {
        auto server = std::make_unique<GroupedProcess> (juce::StringArray { "Xvfb", "-displayfd", "1", "-nolisten", "tcp",
                                                                            "-screen", "0", "1280x1024x24" },
                                                        juce::StringPairArray(), displayFile);

        for (int i = 0; i < 500 && ! displayFile.loadFileAsString().endsWithChar ('\n'); ++i)
            juce::Thread::sleep (10);

        const auto number = displayFile.loadFileAsString().trim();
        display = number.isNotEmpty() && number.containsOnly ("0123456789") ? ":" + number : juce::String();
        return server;
    }
}
