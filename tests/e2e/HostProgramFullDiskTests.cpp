// The host program on a full disk: a WAV file, a state or an editor snapshot that could not be
// written completely is not reported as written, leaves no partial file behind, and leaves an
// earlier file of that name as it was. A file-size limit (RLIMIT_FSIZE) makes the writes come
// up short, as a full disk does. A render that is interrupted leaves nothing behind either.
#include "ChildProcess.h"
#include "E2ETestSupport.h"
#include "GroupedProcess.h"
#include "host/X11Support.h"
#include "WavTestFiles.h"

#include <chrono>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <iostream>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <vector>

namespace
{
    using namespace E2E;

    juce::String bundlePath()    { return getBundle().getFullPathName(); }

    /** Runs the host program in a child whose files may grow to at most maxBytes, as a shell
        runs it after "ulimit -f" (which leaves SIGXFSZ at its default, ending the process); its
        stdout and stderr go to outputFile. */
    HostRun runHostWithFileSizeLimit (const juce::StringArray& arguments, rlim_t maxBytes, const juce::File& outputFile)
    {
        std::vector<std::string> strings;

        for (const auto& argument : arguments)
            strings.push_back (argument.toStdString());

        return runHostInChild (strings, outputFile, [maxBytes]
        {
            return ChildProcess::limitFileSize (maxBytes) && std::signal (SIGXFSZ, SIG_DFL) != SIG_ERR;
        });
    }

    TEST (HostProgramFullDisk, AFileNotWrittenCompletelyIsNotReportedAndNotLeftBehind)
    {
        const ScratchFolder scratch, logs;

        struct Case
        {
            const char* fileName;
            juce::StringArray arguments;   // the file's path follows
            rlim_t limit;                  // below the file's size
            const char* reported;
            bool needsDisplay;
        };

        const Case cases[] = {
            { "out.wav", { "process", bundlePath(), "--signal", "demo", "--seconds", "0.5", "--output" }, 64 * 1024, "Wrote", false },
            { "project.state", { "state", bundlePath(), "--param", "Gain=-6", "--save" }, 256, "Saved", false },
            { "editor.png", { "editor", bundlePath(), "--output" }, 16 * 1024, "Wrote", true },
            { "editor.jpg", { "editor", bundlePath(), "--output" }, 16 * 1024, "Wrote", true },
        };

        const auto hasDisplay = X11Support::hasDisplay();

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.fileName);

            if (c.needsDisplay && ! hasDisplay)
                continue;

            const auto file = scratch.getFile (c.fileName);
            auto arguments = c.arguments;
            arguments.add (file.getFullPathName());

            // A state replaces only an earlier state.
            if (file.hasFileExtension ("state"))
                ASSERT_EQ (runHost ({ "state", bundlePath(), "--param", "Gain=-3", "--save", file.getFullPathName() }).exitCode, 0);
            else
                ASSERT_TRUE (file.replaceWithText ("an earlier file"));

            juce::MemoryBlock earlier;
            ASSERT_TRUE (file.loadFileAsData (earlier));

            const auto result = runHostWithFileSizeLimit (arguments, c.limit, logs.getFile ("output.txt"));
            EXPECT_EQ (result.exitCode, 1) << result.output;
            EXPECT_TRUE (result.output.contains ("cannot write " + file.getFullPathName() + ": File too large; nothing was written"))
                << result.output;
            EXPECT_FALSE (result.output.contains (c.reported)) << result.output;

            juce::MemoryBlock after;
            EXPECT_TRUE (file.loadFileAsData (after));
            EXPECT_TRUE (after == earlier) << "the earlier file was changed";
            EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
                << "a partial file was left behind";

            // Without the limit the same run writes the file.
            const auto unlimited = runHost (arguments);
            EXPECT_EQ (unlimited.exitCode, 0) << unlimited.output;
            EXPECT_TRUE (unlimited.output.contains (c.reported)) << unlimited.output;
            EXPECT_GT (file.getSize(), static_cast<juce::int64> (c.limit));
            file.deleteFile();
        }

        if (! hasDisplay)
            GTEST_SKIP() << "the editor's snapshots were not tried: no X display (run under xvfb-run)";
    }

    /** The size of the file that the process has open for writing in the folder, named or
        not (an unnamed file shows in /proc as "<folder>/#<inode> (deleted)"); -1 for none. */
    juce::int64 sizeOfFileBeingWritten (pid_t pid, const juce::File& folder)
    {
        const auto fds = "/proc/" + std::to_string (pid) + "/fd";
        const auto prefix = folder.getFullPathName().toStdString() + "/";
        juce::int64 size = -1;

        if (auto* listing = ::opendir (fds.c_str()))
        {
            while (auto* entry = ::readdir (listing))
            {
                const auto fd = fds + "/" + entry->d_name;
                char text[PATH_MAX];
                const auto length = ::readlink (fd.c_str(), text, sizeof (text));
                struct stat info {};

                if (length > 0 && std::string (text, static_cast<size_t> (length)).rfind (prefix, 0) == 0
                    && ::stat (fd.c_str(), &info) == 0)
                    size = info.st_size;
            }

            ::closedir (listing);
        }

        return size;
    }

    bool refuseUnnamedFiles()    { return ChildProcess::refuseUnnamedFiles(); }

    /** As refuseUnnamedFiles, with every thread of the tool on one processor (the one it
        starts on): a signal handler then runs while the others wait, as on a busy machine. */
    bool refuseUnnamedFilesOnOneProcessor()
    {
        const auto processor = ::sched_getcpu();
        cpu_set_t processors;
        CPU_ZERO (&processors);
        CPU_SET (static_cast<size_t> (processor < 0 ? 0 : processor), &processors);
        return refuseUnnamedFiles() && ::sched_setaffinity (0, sizeof (processors), &processors) == 0;
    }

    /** A long render into a folder that holds an earlier file of the output's name, running
        until it has written more than a megabyte. */
    struct RenderUnderWay
    {
        RenderUnderWay (const juce::File& output, const juce::File& log, const juce::StringPairArray& environment,
                        bool (*beforeExec)())
            : host ({ getHostProgram().getFullPathName(), "process", bundlePath(), "--signal", "demo", "--seconds", "3600",
                      "--output", output.getFullPathName() },
                    environment, log, beforeExec)
        {
            for (int i = 0; i < 600 && ! isUnderWay (output); ++i)
                juce::Thread::sleep (50);
        }

        bool isUnderWay (const juce::File& output) const
        {
            return sizeOfFileBeingWritten (host.getPid(), output.getParentDirectory()) > 1024 * 1024;
        }

        GroupedProcess host;
    };

    // The output of a long render is written as it is made, to a file beside the target that has
    // no name until it is complete: whatever ends the tool midway (any signal, SIGKILL included,
    // or the loss of the X display that it uses) leaves the folder as it was, the earlier file
    // included. Where the file system refuses unnamed files, a temporary file that has a name is
    // removed on every ending the tool can catch. The name that an unnamed file is to get is
    // not the tool's until then: a file that another process put there meanwhile stays.
    TEST (HostProgramFullDisk, AnInterruptedRenderLeavesNothingBehind)
    {
        const ScratchFolder logs;
        constexpr int loseDisplay = 0;

        struct Case { const char* name; int signalNumber; bool unnamedFilesRefused; bool nameTakenMeanwhile = false; };

        for (const auto& c : { Case { "SIGINT", SIGINT, false }, Case { "SIGTERM", SIGTERM, false },
                               Case { "SIGHUP", SIGHUP, false }, Case { "SIGUSR1", SIGUSR1, false },
                               Case { "SIGKILL", SIGKILL, false }, Case { "X display lost", loseDisplay, false },
                               Case { "SIGTERM, its temporary name taken meanwhile", SIGTERM, false, true },
                               Case { "SIGINT, named temporary file", SIGINT, true },
                               Case { "SIGUSR1, named temporary file", SIGUSR1, true },
                               Case { "SIGUSR2, named temporary file", SIGUSR2, true },
                               Case { "SIGALRM, named temporary file", SIGALRM, true },
                               Case { "SIGVTALRM, named temporary file", SIGVTALRM, true },
                               Case { "SIGXCPU, named temporary file", SIGXCPU, true },
                               Case { "SIGRTMIN, named temporary file", SIGRTMIN, true },
                               Case { "X display lost, named temporary file", loseDisplay, true } })
        {
            SCOPED_TRACE (c.name);
            const ScratchFolder scratch;
            const auto file = scratch.getFile ("long.wav");
            ASSERT_TRUE (file.replaceWithText ("an earlier file"));
            const auto log = logs.getFile ("output.txt");

            juce::StringPairArray environment;
            std::unique_ptr<GroupedProcess> server;

            if (c.signalNumber == loseDisplay)
            {
                juce::String display;
                server = startXServer (logs.getFile ("display"), display);
                ASSERT_TRUE (display.isNotEmpty()) << logs.getFile ("display").loadFileAsString();
                environment.set ("DISPLAY", display);
            }

            RenderUnderWay render (file, log, environment, c.unnamedFilesRefused ? refuseUnnamedFiles : nullptr);
            ASSERT_TRUE (render.isUnderWay (file)) << log.loadFileAsString();

            // Nameless while it is written; or under a temporary name where that is refused.
            EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories),
                       c.unnamedFilesRefused ? 2 : 1);

            // The name that the first temporary file of the process is to get.
            const auto taken = file.getSiblingFile ("." + file.getFileName() + "." + juce::String (render.host.getPid()) + "-1.tmp");

            if (c.nameTakenMeanwhile)
            {
                ASSERT_TRUE (taken.replaceWithText ("another process's"));
            }

            if (server != nullptr)
                server->signal (SIGTERM, false);
            else
                render.host.signal (c.signalNumber, false);

            ASSERT_TRUE (render.host.waitForExit (30000));

            if (c.nameTakenMeanwhile)
            {
                EXPECT_EQ (taken.loadFileAsString(), "another process's");
                taken.deleteFile();
            }

            if (server != nullptr)
            {
                EXPECT_TRUE (log.loadFileAsString().contains ("qvextrel-host: lost the X display")) << log.loadFileAsString();
            }

            EXPECT_EQ (file.loadFileAsString(), "an earlier file");
            EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
                << "a partial file was left behind";
        }
    }

    // A second signal close behind the first (timeout signals the tool, then its whole group)
    // waits until the first has removed the temporary file: it never ends the tool before that.
    TEST (HostProgramFullDisk, TwoSignalsAtOnceLeaveNothingBehind)
    {
        const ScratchFolder scratch, logs;
        const auto file = scratch.getFile ("long.wav");

        struct Case { const char* name; int first, second; bool secondToGroup; };
        const Case cases[] = { { "SIGTERM, then SIGTERM to the group", SIGTERM, SIGTERM, true },
                               { "SIGTERM, then SIGINT", SIGTERM, SIGINT, false },
                               { "SIGHUP, then SIGQUIT", SIGHUP, SIGQUIT, false } };
        int leftBehind = 0, rounds = 0;

        for (int round = 0; round < 15; ++round)
        {
            for (const auto& c : cases)
            {
                SCOPED_TRACE (c.name);
                ASSERT_TRUE (file.replaceWithText ("an earlier file"));
                RenderUnderWay render (file, logs.getFile ("output.txt"), {}, refuseUnnamedFilesOnOneProcessor);
                ASSERT_TRUE (render.isUnderWay (file)) << logs.getFile ("output.txt").loadFileAsString();

                // The second signal at a different moment of the first one's handling each round.
                render.host.signal (c.first, false);

                for (const auto start = std::chrono::steady_clock::now();
                     std::chrono::steady_clock::now() - start < std::chrono::microseconds (2 * round);)
                {
                }

                render.host.signal (c.second, c.secondToGroup);
                ASSERT_TRUE (render.host.waitForExit (30000));

                ++rounds;
                EXPECT_EQ (file.loadFileAsString(), "an earlier file");

                if (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories) != 1)
                {
                    ++leftBehind;
                    ADD_FAILURE() << "a partial file was left behind";

                    for (const auto& f : file.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*.tmp"))
                        f.deleteFile();
                }
            }
        }

        std::cout << "left behind after " << leftBehind << " of " << rounds << " pairs of signals" << std::endl;
    }

    /** A thread of the process other than its main one that takes the signal (it is not
        blocked there); 0 for none. */
    pid_t otherThreadTaking (pid_t pid, int signalNumber)
    {
        const juce::File tasks ("/proc/" + juce::String (pid) + "/task");

        for (const auto& task : tasks.findChildFiles (juce::File::findDirectories, false))
        {
            const auto tid = task.getFileName().getIntValue();
            const auto blocked = juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString())
                                     .joinIntoString ("\n").fromFirstOccurrenceOf ("SigBlk:", false, false)
                                     .upToFirstOccurrenceOf ("\n", false, false).trim().getHexValue64();

            if (tid > 0 && tid != pid && (blocked & (juce::int64 (1) << (signalNumber - 1))) == 0)
                return tid;
        }

        return 0;
    }

    /** The thread of the process that blocks the signal (the one in a step of a commit or of
        the creation of a temporary file, which holds the ending signals back); 0 for none. */
    pid_t threadBlocking (pid_t pid, int signalNumber)
    {
        const juce::File tasks ("/proc/" + juce::String (pid) + "/task");

        for (const auto& task : tasks.findChildFiles (juce::File::findDirectories, false))
        {
            const auto blocked = task.getChildFile ("status").loadFileAsString().fromFirstOccurrenceOf ("SigBlk:", false, false)
                                     .upToFirstOccurrenceOf ("\n", false, false).trim().getHexValue64();

            if ((blocked & (juce::int64 (1) << (signalNumber - 1))) != 0)
                return task.getFileName().getIntValue();
        }

        return 0;
    }

    /** Before the tool starts: a signal that ends it with a core dump (SIGSEGV sent with
        kill) leaves no core file in the test's folder. */
    bool withoutCoreDumps()
    {
        const rlimit none { 0, 0 };
        return ::setrlimit (RLIMIT_CORE, &none) == 0;
    }

    bool refuseUnnamedFilesWithoutCoreDumps()    { return withoutCoreDumps() && refuseUnnamedFiles(); }

    // The moment the finished output gets its name, widened by the tool's test hook (each step
    // of the commit and of an ending by a signal pauses): a signal that reaches another thread
    // then waits for the naming to end, which leaves the complete file and nothing else, and
    // no false report that nothing was written. A new file is linked straight under its name,
    // so even SIGKILL finds nothing else to leave; a file that replaces another is renamed over
    // it from a hidden name, the one moment at which a SIGKILL leaves that hidden file (with
    // the earlier file as it was), as the README says. A fault signal sent with kill to the
    // committing thread (which cannot block it: a real fault must not wait) waits as well.
    // Where unnamed files are refused, the temporary file is made under its name: an ending
    // in the moment after it is created (widened by the hook too) removes it all the same.
    TEST (HostProgramFullDisk, AnEndingWhileTheOutputIsNamedLeavesTheFileOrNothing)
    {
        const ScratchFolder logs;
        constexpr int pauseMs = 400;
        const juce::String naming ("qvextrel-host test hook: naming the output");
        const juce::String creating ("qvextrel-host test hook: creating the output's temporary file");

        enum class Ending { signalToAnotherThread, kill, signalToSteppingThread };
        enum class Left { newFile, hiddenNewFile, nothingNew };
        struct Case { const char* name; Ending ending; bool replaces, unnamedFilesRefused; Left left; int signalNumber = SIGTERM;
                      bool whileCreated = false; };

        const Case cases[] = {
            { "SIGTERM to another thread, new file", Ending::signalToAnotherThread, false, false, Left::newFile },
            { "SIGTERM to another thread, file replaced", Ending::signalToAnotherThread, true, false, Left::newFile },
            { "SIGTERM to another thread, new file, named temporary file", Ending::signalToAnotherThread, false, true, Left::newFile },
            { "SIGTERM to another thread, file replaced, named temporary file", Ending::signalToAnotherThread, true, true, Left::newFile },
            { "SIGKILL, new file", Ending::kill, false, false, Left::newFile },
            { "SIGKILL, file replaced", Ending::kill, true, false, Left::hiddenNewFile },
            { "SIGSEGV sent to the committing thread, file replaced", Ending::signalToSteppingThread, true, false, Left::newFile, SIGSEGV },
            { "SIGBUS sent to the committing thread, new file", Ending::signalToSteppingThread, false, false, Left::newFile, SIGBUS },
            { "SIGFPE sent to the committing thread, file replaced, named temporary file", Ending::signalToSteppingThread, true, true,
              Left::newFile, SIGFPE },
            { "SIGTERM to another thread as the named temporary file is created", Ending::signalToAnotherThread, true, true,
              Left::nothingNew, SIGTERM, true },
            { "SIGUSR1 to the creating thread as the named temporary file is created", Ending::signalToSteppingThread, false, true,
              Left::nothingNew, SIGUSR1, true },
            { "SIGSEGV sent to the creating thread as the named temporary file is created", Ending::signalToSteppingThread, true, true,
              Left::nothingNew, SIGSEGV, true },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.name);
            const ScratchFolder scratch;
            const auto file = scratch.getFile ("out.wav");
            const auto log = logs.getFile ("output.txt");
            const auto& marker = c.whileCreated ? creating : naming;

            if (c.replaces)
            {
                ASSERT_TRUE (file.replaceWithText ("an earlier file"));
            }

            juce::StringPairArray environment;
            environment.set ("QVEXTREL_HOST_TEST_STEP_PAUSE_MS", juce::String (pauseMs));
            GroupedProcess host ({ getHostProgram().getFullPathName(), "process", bundlePath(), "--signal", "sine",
                                   "--seconds", "0.01", "--output", file.getFullPathName() },
                                 environment, log, c.unnamedFilesRefused ? refuseUnnamedFilesWithoutCoreDumps : withoutCoreDumps);

            for (int i = 0; i < 5000 && ! log.loadFileAsString().contains (marker); ++i)
                juce::Thread::sleep (2);

            ASSERT_TRUE (log.loadFileAsString().contains (marker)) << log.loadFileAsString();

            if (c.ending == Ending::kill)
            {
                // Half-way between the link and the rename.
                juce::Thread::sleep (pauseMs * 3 / 2);
                host.signal (SIGKILL, true);
            }
            else if (c.ending == Ending::signalToSteppingThread)
            {
                // Within the step's pause (after the file is created, when creating).
                juce::Thread::sleep (pauseMs / 2);
                const auto thread = threadBlocking (host.getPid(), SIGTERM);
                ASSERT_NE (thread, 0) << "no thread of the tool is in a step";
                ASSERT_EQ (::syscall (SYS_tgkill, host.getPid(), thread, c.signalNumber), 0);
            }
            else
            {
                juce::Thread::sleep (c.whileCreated ? pauseMs / 2 : 0);
                const auto thread = otherThreadTaking (host.getPid(), c.signalNumber);
                ASSERT_NE (thread, 0) << "no other thread of the tool takes the signal";
                ASSERT_EQ (::syscall (SYS_tgkill, host.getPid(), thread, c.signalNumber), 0);
            }

            ASSERT_TRUE (host.waitForExit (30000));
            const auto output = log.loadFileAsString();
            const auto names = file.getParentDirectory().findChildFiles (juce::File::findFiles, false, "*");

            if (c.left == Left::newFile)
            {
                EXPECT_EQ (names.size(), 1) << output;
                EXPECT_EQ (readWav (file, 48000.0).getNumSamples(), 480) << "the output is not the complete new file";
                EXPECT_FALSE (output.contains ("cannot write")) << output;
            }
            else if (c.left == Left::nothingNew)
            {
                EXPECT_EQ (names.size(), c.replaces ? 1 : 0) << output;

                if (c.replaces)
                {
                    EXPECT_EQ (file.loadFileAsString(), "an earlier file");
                }
            }
            else
            {
                EXPECT_EQ (file.loadFileAsString(), "an earlier file");
                ASSERT_EQ (names.size(), 2) << output;
                const auto hidden = names[names[0] == file ? 1 : 0];
                EXPECT_TRUE (hidden.getFileName().matchesWildcard (".out.wav." + juce::String (host.getPid()) + "-*.tmp", false))
                    << hidden.getFullPathName();
                EXPECT_EQ (readWav (hidden, 48000.0).getNumSamples(), 480) << "the hidden file is not the complete new file";
            }
        }
    }
}
