// The host program on a full disk: a WAV file, a state or an editor snapshot that could not be
// written completely is not reported as written, leaves no partial file behind, and leaves an
// earlier file of that name as it was. A file-size limit (RLIMIT_FSIZE) makes the writes come
// up short, as a full disk does. A render that is interrupted leaves nothing behind either.
#include "ChildProcess.h"
#include "E2ETestSupport.h"
#include "GroupedProcess.h"
#include "host/X11Support.h"

#include <csignal>
#include <string>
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

    // The output of a long render is written as it is made, to a temporary file beside the
    // target: a signal that ends the tool midway removes it. The earlier file stays.
    TEST (HostProgramFullDisk, AnInterruptedRenderLeavesNothingBehind)
    {
        const ScratchFolder scratch, logs;
        const auto file = scratch.getFile ("long.wav");

        for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
        {
            SCOPED_TRACE (signalNumber);
            ASSERT_TRUE (file.replaceWithText ("an earlier file"));

            GroupedProcess host ({ getHostProgram().getFullPathName(), "process", bundlePath(), "--signal", "demo",
                                   "--seconds", "3600", "--output", file.getFullPathName() },
                                 {}, logs.getFile ("output.txt"));

            // Until the temporary file is there and growing.
            const auto temporaryFileGrows = [&]
            {
                const auto files = scratch.getFile ({}).findChildFiles (juce::File::findFiles, false, "*.tmp", juce::File::FollowSymlinks::no);
                return files.size() == 1 && files[0].getSize() > 1024 * 1024;
            };

            for (int i = 0; i < 600 && ! temporaryFileGrows(); ++i)
                juce::Thread::sleep (100);

            ASSERT_TRUE (temporaryFileGrows()) << logs.getFile ("output.txt").loadFileAsString();
            host.signal (signalNumber, false);
            ASSERT_TRUE (host.waitForExit (30000));

            EXPECT_EQ (file.loadFileAsString(), "an earlier file");
            EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1)
                << "a partial file was left behind";
        }
    }
}
