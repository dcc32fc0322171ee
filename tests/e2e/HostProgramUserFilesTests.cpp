// The host program and what is the user's: the home folder, names and folders it cannot use, and
// the report it owes on standard output.
#include "ChildProcess.h"
#include "E2ETestSupport.h"

#include <fcntl.h>
#include <functional>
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

        const juce::StringArray commands[] = {
            { "info", bundlePath() },
            { "process", bundlePath(), "--signal", "sine", "--seconds", "0.01", "--output", scratch.getFile ("out.wav").getFullPathName() },
            { "state", bundlePath(), "--save", state },
            { "state", bundlePath(), "--restore", state },
        };

        for (const auto& arguments : commands)
        {
            for (const auto& homeFolder : { home, missingHome, pipeHome })
            {
                SCOPED_TRACE (("HOME=" + homeFolder.getFileName() + " " + arguments.joinIntoString (" ")).toStdString());
                const auto before = describeTree (home).joinIntoString ("\n");
                const auto pipeHomeBefore = describeTree (pipeHome).joinIntoString ("\n");

                const auto result = runHost (arguments, { "timeout", "60", "env", "HOME=" + homeFolder.getFullPathName() });
                ASSERT_EQ (result.exitCode, 0) << result.output;

                EXPECT_EQ (describeTree (home).joinIntoString ("\n"), before);
                EXPECT_EQ (describeTree (pipeHome).joinIntoString ("\n"), pipeHomeBefore);
                EXPECT_FALSE (missingHome.exists());
            }
        }
    }

    // Two refusals that a juce::String command line cannot show: a file name that is not UTF-8
    // (it would name another file), and a folder that the user may not write in, named before
    // any work (the superuser writes anywhere: these runs are an ordinary user's).
    TEST (HostProgram, RefusesNamesThatAreNotUtf8AndFoldersItCannotWrite)
    {
        const ScratchFolder scratch, logs;
        const auto readOnly = scratch.getFile ("read-only");
        ASSERT_TRUE (readOnly.createDirectory());
        ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0555), 0);

        // The program and the bundle run from copies that an ordinary user reaches: the build may
        // be in a folder that only its owner may enter.
        const ScratchFolder reachable;
        const auto program = reachable.getFile ("qvextrel-host"), bundleCopy = reachable.getFile ("qVextrel.vst3");
        ASSERT_TRUE (getHostProgram().copyFileTo (program) && program.setExecutePermission (true));
        ASSERT_TRUE (getBundle().copyDirectoryTo (bundleCopy));

        const auto bundle = bundleCopy.getFullPathName().toStdString(), folder = scratch.getFile ("x").getParentDirectory().getFullPathName().toStdString();
        const auto inReadOnly = [&readOnly] (const char* name) { return readOnly.getChildFile (name).getFullPathName(); };
        const auto notWritable = [&readOnly, &inReadOnly] (const char* name)
        {
            return "cannot write " + inReadOnly (name) + ": the folder " + readOnly.getFullPathName() + " is not writable (Permission denied)";
        };

        struct Case { std::vector<std::string> arguments; juce::String message; };

        const Case cases[] = {
            { { "process", bundle, "--signal", "sine", "--output", folder + "/caf\xe9.wav" },
              "\"" + juce::String (folder) + "/caf\\xe9.wav\" is not valid UTF-8: the tool takes names and values in UTF-8 only" },
            { { "state", bundle, "--save", folder + "/\xff\xfe.state" },               "/\\xff\\xfe.state\" is not valid UTF-8" },
            { { "process", bundle, "--signal", "sine", "--output", inReadOnly ("out.wav").toStdString() }, notWritable ("out.wav") },
            { { "state", bundle, "--save", inReadOnly ("p.state").toStdString() },      notWritable ("p.state") },
            { { "editor", bundle, "--output", inReadOnly ("e.png").toStdString() },     notWritable ("e.png") },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.arguments.back());
            const auto result = runHostInChild (c.arguments, logs.getFile ("output.txt"), [] { return ChildProcess::becomeOrdinaryUser(); },
                                              program);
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

        struct Case { const char* what; std::vector<std::string> arguments; std::function<bool()> setUp; juce::String message; bool writesOutput; };

        const Case cases[] = {
            { "info, stdout closed", { "info", bundle }, closed, closedMessage, false },
            { "process, stdout closed", process, closed, closedMessage, false },
            { "info, stdout full", { "info", bundle }, full, fullMessage, false },
            { "--help, stdout full", { "--help" }, full, fullMessage, false },
            { "process, stdout full", process, full, fullMessage, true },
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
