// The host program and what is the user's: the home folder, names and folders it cannot use, and
// the report it owes on standard output.
#include "ChildProcess.h"
#include "E2ETestSupport.h"
#include "GroupedProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <chrono>
#include <functional>
#include <iostream>
#include <thread>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
    using namespace E2E;

    juce::String bundlePath()    { return getBundle().getFullPathName(); }

    // The plug-in writes under the home folder as it loads ("info" looks at its editor, which
    // writes the settings file and makes a presets folder): every command runs it in a private
    // home of its own, so that the user's stays as it was, and one that does not exist is not made.
    TEST (HostProgram, EveryCommandLeavesTheHomeFolderAlone)
    {
        const ScratchFolder scratch;
        const auto home = scratch.getFile ("home"), missingHome = scratch.getFile ("missing-home");
        const auto settings = home.getChildFile (".config/KelmoAudio/qVextrel/qVextrel.settings");
        ASSERT_TRUE (settings.getParentDirectory().createDirectory());
        ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>"
                                               "<VALUE name=\"meteringVisible\" val=\"1\"/></PROPERTIES>\n"));
        const auto state = scratch.getFile ("p.state").getFullPathName();

        // A named pipe in place of the settings file is not copied (reading it would wait for a
        // writer for ever), and left where it is.
        const auto pipeHome = scratch.getFile ("pipe-home");
        const auto pipe = pipeHome.getChildFile (".config/KelmoAudio/qVextrel/qVextrel.settings");
        ASSERT_TRUE (pipe.getParentDirectory().createDirectory());
        ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

        // Nor is a symbolic link in a loop, which the plug-in reads as no settings at all.
        const auto loopHome = scratch.getFile ("loop-home");
        const auto loop = loopHome.getChildFile (".config/KelmoAudio/qVextrel/qVextrel.settings");
        ASSERT_TRUE (loop.getParentDirectory().createDirectory());
        ASSERT_EQ (::symlink (loop.getFileName().toRawUTF8(), loop.getFullPathName().toRawUTF8()), 0);

        const juce::StringArray commands[] = {
            { "info", bundlePath() },
            { "process", bundlePath(), "--signal", "sine", "--seconds", "0.01", "--output", scratch.getFile ("out.wav").getFullPathName() },
            { "state", bundlePath(), "--save", state },
            { "state", bundlePath(), "--restore", state },
        };

        for (const auto& arguments : commands)
        {
            for (const auto& homeFolder : { home, missingHome, pipeHome, loopHome })
            {
                SCOPED_TRACE (("HOME=" + homeFolder.getFileName() + " " + arguments.joinIntoString (" ")).toStdString());
                const auto before = describeTree (home).joinIntoString ("\n");
                const auto pipeHomeBefore = describeTree (pipeHome).joinIntoString ("\n");
                const auto loopHomeBefore = describeTree (loopHome).joinIntoString ("\n");

                const auto result = runHost (arguments, { "timeout", "60", "env", "HOME=" + homeFolder.getFullPathName() });
                ASSERT_EQ (result.exitCode, 0) << result.output;

                EXPECT_EQ (describeTree (home).joinIntoString ("\n"), before);
                EXPECT_EQ (describeTree (pipeHome).joinIntoString ("\n"), pipeHomeBefore);
                EXPECT_EQ (describeTree (loopHome).joinIntoString ("\n"), loopHomeBefore);
                EXPECT_FALSE (missingHome.exists());
            }
        }
    }

    // The private home is made by its watcher once that has left the tool's process group: a
    // SIGKILL to the whole group (as job control or a test harness sends it) at any moment of
    // the run's first milliseconds leaves none behind. The runs are killed a few milliseconds
    // after the start, and (since the folder may come later than that on a busy machine) up to
    // a millisecond after the folder first shows in TMPDIR, the moment the folder and its
    // watcher were still in the making.
    TEST (HostProgram, AGroupKilledInItsFirstMillisecondsLeavesNoPrivateHome)
    {
        const ScratchFolder scratch;
        const auto temporary = scratch.getFile ("tmp");
        ASSERT_TRUE (temporary.createDirectory());

        juce::StringPairArray environment;
        environment.set ("TMPDIR", temporary.getFullPathName());
        const juce::StringArray commandLine { getHostProgram().getFullPathName(), "state", bundlePath(),
                                              "--save", scratch.getFile ("p.state").getFullPathName() };

        struct Case { const char* moment; bool afterTheFolderShows; int stepMicroseconds; };
        const Case cases[] = { { "0-6 ms after the start", false, 1000 },
                               { "0-0.9 ms after the folder shows", true, 150 } };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.moment);
            int leftBehind = 0, shown = 0;

            for (int run = 0; run < 100; ++run)
            {
                const auto watch = ::inotify_init1 (IN_CLOEXEC);
                ASSERT_GE (watch, 0);
                ASSERT_GE (::inotify_add_watch (watch, temporary.getFullPathName().toRawUTF8(), IN_CREATE), 0);

                {
                    GroupedProcess tool (commandLine, environment, scratch.getFile ("output.txt"));
                    pollfd created { watch, POLLIN, 0 };

                    if (c.afterTheFolderShows && ::poll (&created, 1, 10000) == 1)
                        ++shown;

                    std::this_thread::sleep_for (std::chrono::microseconds (c.stepMicroseconds * (run % 7)));
                    tool.signal (SIGKILL, true);
                    ASSERT_TRUE (tool.waitForExit (10000));
                }

                ::close (watch);

                // A watcher that outlived the tool removes the folder within milliseconds.
                for (int i = 0; i < 200 && temporary.getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0; ++i)
                    juce::Thread::sleep (10);

                if (temporary.getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0)
                {
                    ++leftBehind;
                    ADD_FAILURE() << "run " << run << " left " << describeTree (temporary).joinIntoString (", ");
                    temporary.deleteRecursively();
                    temporary.createDirectory();
                }
            }

            if (c.afterTheFolderShows)
            {
                EXPECT_EQ (shown, 100) << "the folder did not show in every run";
            }

            std::cout << "private homes left behind by " << leftBehind << " of 100 runs killed " << c.moment << std::endl;
        }
    }

    // Two refusals that a juce::String command line cannot show: a file name that is not UTF-8
    // (it would name another file), and a folder that the user may not write in, named before
    // any work (the superuser writes anywhere: these runs are an ordinary user's).
    TEST (HostProgram, RefusesNamesThatAreNotUtf8AndFoldersItCannotWrite)
    {
        // What the ordinary user uses lies where that user reaches it: in TMPDIR, or in /tmp when
        // TMPDIR is a folder that only its owner may enter (as mktemp -d makes it).
        const auto temporaryFolder = juce::File::getSpecialLocation (juce::File::tempDirectory);
        struct stat temporaryInfo {};
        const auto othersEnter = ::stat (temporaryFolder.getFullPathName().toRawUTF8(), &temporaryInfo) == 0
                              && (temporaryInfo.st_mode & S_IXOTH) != 0;
        const auto base = othersEnter ? temporaryFolder : juce::File ("/tmp");

        const ScratchFolder scratch (base), logs;
        const auto readOnly = scratch.getFile ("read-only");
        ASSERT_TRUE (readOnly.createDirectory());
        ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0555), 0);

        // The program and the bundle run from copies that an ordinary user reaches: the build may
        // be in a folder that only its owner may enter.
        const ScratchFolder reachable (base);
        const auto program = reachable.getFile ("qvextrel-host"), bundleCopy = reachable.getFile ("qVextrel.vst3");
        ASSERT_TRUE (getHostProgram().copyFileTo (program) && program.setExecutePermission (true));
        ASSERT_TRUE (getBundle().copyDirectoryTo (bundleCopy));

        // A TMPDIR that the user may write in, for the private home, and a home folder the user
        // may read: the test program's may be folders that only their owner may write or enter
        // (as on a machine that gives each job its own).
        const auto temporary = reachable.getFile ("tmp"), home = reachable.getFile ("home");
        ASSERT_TRUE (temporary.createDirectory() && home.createDirectory());
        ASSERT_EQ (::chmod (temporary.getFullPathName().toRawUTF8(), 01777), 0);
        juce::StringPairArray environment;
        environment.set ("TMPDIR", temporary.getFullPathName());
        environment.set ("HOME", home.getFullPathName());

        const auto bundle = bundleCopy.getFullPathName().toStdString(), folder = scratch.getFile ("x").getParentDirectory().getFullPathName().toStdString();
        const auto inReadOnly = [&readOnly] (const char* name) { return readOnly.getChildFile (name).getFullPathName(); };
        const auto notWritable = [&readOnly, &inReadOnly] (const char* name)
        {
            return "cannot write " + inReadOnly (name) + ": the folder " + readOnly.getFullPathName() + " is not writable (Permission denied)";
        };

        // Inputs that the user may not read, and a folder that they may not enter (the
        // superuser's own, apart from the folders above).
        const ScratchFolder others (base);
        const auto secretWav = others.getFile ("secret.wav"), secretState = others.getFile ("secret.state");
        const auto closed = others.getFile ("closed");
        ASSERT_TRUE (secretWav.replaceWithText ("RIFF") && secretState.replaceWithText ("state"));
        ASSERT_TRUE (closed.getChildFile ("sub").createDirectory());
        ASSERT_TRUE (closed.getChildFile ("in.wav").replaceWithText ("RIFF"));

        for (const auto& file : { secretWav, secretState, closed })
            ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0700), 0);

        const auto writable = others.getFile ("writable");
        ASSERT_TRUE (writable.createDirectory());
        ASSERT_EQ (::chmod (writable.getFullPathName().toRawUTF8(), 0777), 0);
        const auto output = writable.getChildFile ("out.wav").getFullPathName().toStdString();

        const auto path = [] (const juce::File& file) { return file.getFullPathName().toStdString(); };
        const juce::String notEntered ("cannot be reached: a folder on its way may not be entered (Permission denied)");
        const juce::String notReadable (": the user may not read it (Permission denied)");

        struct Case { std::vector<std::string> arguments; juce::String message; };

        const Case cases[] = {
            { { "process", bundle, "--signal", "sine", "--output", folder + "/caf\xe9.wav" },
              "\"" + juce::String (folder) + "/caf\\xe9.wav\" is not valid UTF-8: the tool takes names and values in UTF-8 only" },
            { { "state", bundle, "--save", folder + "/\xff\xfe.state" },               "/\\xff\\xfe.state\" is not valid UTF-8" },
            { { "process", bundle, "--signal", "sine", "--output", inReadOnly ("out.wav").toStdString() }, notWritable ("out.wav") },
            { { "state", bundle, "--save", inReadOnly ("p.state").toStdString() },      notWritable ("p.state") },
            { { "editor", bundle, "--output", inReadOnly ("e.png").toStdString() },     notWritable ("e.png") },
            { { "process", bundle, "--input", path (secretWav), "--output", output },
                                                                                  "cannot read WAV file " + secretWav.getFullPathName() + notReadable },
            { { "state", bundle, "--restore", path (secretState) },                "cannot read " + secretState.getFullPathName() + notReadable },
            { { "process", bundle, "--signal", "sine", "--state", path (secretState), "--output", output },
                                                                                  "cannot read " + secretState.getFullPathName() + notReadable },
            { { "process", bundle, "--input", path (closed.getChildFile ("in.wav")), "--output", output },
                  "cannot read WAV file " + closed.getChildFile ("in.wav").getFullPathName() + ": it " + notEntered },
            { { "process", bundle, "--signal", "sine", "--output", path (closed.getChildFile ("sub/out.wav")) },
                  "cannot write " + closed.getChildFile ("sub/out.wav").getFullPathName() + ": the folder "
                  + closed.getChildFile ("sub").getFullPathName() + " " + notEntered },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.arguments.back());
            const auto result = runHostInChild (c.arguments, logs.getFile ("output.txt"), [] { return ChildProcess::becomeOrdinaryUser(); },
                                              program, environment);
            EXPECT_EQ (result.exitCode, 1) << result.output;
            EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        }

        EXPECT_EQ (scratch.getFile ("x").getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
        EXPECT_EQ (readOnly.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }

    // What a run prints is its report: a run whose report cannot be written has failed. With
    // stdout closed nothing is done (the next file opened would take its place); a full one
    // is found when the report is written.
    TEST (HostProgram, FailsWhenItsReportCannotBeWritten)
    {
        const ScratchFolder scratch, logs;
        const auto output = scratch.getFile ("out.wav");
        const auto bundle = bundlePath().toStdString();
        const std::vector<std::string> process { "process", bundle, "--signal", "sine", "--seconds", "0.01", "--output",
                                                 output.getFullPathName().toStdString() };

        const auto closed = [] { return ::close (STDOUT_FILENO) == 0; };
        const auto full = []
        {
            const auto fd = ::open ("/dev/full", O_WRONLY | O_CLOEXEC);
            return fd >= 0 && ::dup2 (fd, STDOUT_FILENO) >= 0;
        };
        const juce::String closedMessage ("standard output is closed: the report cannot be written");
        const juce::String fullMessage ("the report could not be written to standard output (No space left on device)");

        // A pipe whose reader has gone ("qvextrel-host ... | true").
        const auto noReader = []
        {
            int ends[2];
            return ::pipe (ends) == 0 && ::close (ends[0]) == 0 && ::dup2 (ends[1], STDOUT_FILENO) >= 0;
        };
        const juce::String noReaderMessage ("the report could not be written to standard output (Broken pipe)");

        struct Case { const char* what; std::vector<std::string> arguments; std::function<bool()> setUp; juce::String message; bool writesOutput; };

        const Case cases[] = {
            { "info, stdout closed", { "info", bundle }, closed, closedMessage, false },
            { "process, stdout closed", process, closed, closedMessage, false },
            { "info, stdout full", { "info", bundle }, full, fullMessage, false },
            { "--help, stdout full", { "--help" }, full, fullMessage, false },
            { "process, stdout full", process, full, fullMessage, true },
            { "info, no reader on stdout", { "info", bundle }, noReader, noReaderMessage, false },
            { "--help, no reader on stdout", { "--help" }, noReader, noReaderMessage, false },
            { "process, no reader on stdout", process, noReader, noReaderMessage, true },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            output.deleteFile();
            const auto result = runHostInChild (c.arguments, logs.getFile ("output.txt"), c.setUp);
            EXPECT_EQ (result.exitCode, 1) << result.output;
            EXPECT_TRUE (result.output.contains (c.message)) << result.output;
            EXPECT_EQ (output.existsAsFile(), c.writesOutput);
        }
    }
}
