// The host program's editor snapshots as a user takes them: the window at rest (also on a
// screen no larger than the window), at the size asked for, in the format the file's extension
// names, and a plain message when the screen is too small; the user's settings left alone, and
// the private home folder of the run gone however the run ends. Needs an X display (the test
// script runs under Xvfb, on a screen larger than the largest window).
#include "ChildProcess.h"
#include "E2ETestSupport.h"
#include "GroupedProcess.h"
#include "host/EditorSession.h"
#include "host/EditorSnapshot.h"
#include "host/PrivateHome.h"
#include "host/ScopedEditorSize.h"
#include "host/X11Support.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using namespace E2E;

    juce::String bundlePath()    { return getBundle().getFullPathName(); }

    const juce::String screenTooSmallHint = "run with a larger one, e.g. xvfb-run -a -s \"-screen 0 2560x1440x24\"";

    TEST (HostProgramEditor, WritesASnapshotThatShowsThePlayingSignal)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        const auto file = getOutputFolder().getChildFile ("e2e-host-program-editor.png");
        file.deleteFile();

        const auto result = runHost ({ "editor", bundlePath(), "--output", file.getFullPathName(), "--param", "Side=Off" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_FALSE (result.output.contains ("X error")) << "the X errors that the tool ignores belong to --verbose";

        const auto image = juce::ImageFileFormat::loadFrom (file);
        ASSERT_TRUE (image.isValid());
        EXPECT_GT (image.getWidth(), 100);
        EXPECT_GT (image.getHeight(), 100);

        // With a signal playing while the window is open, the spectrum shows it: the picture
        // differs from the silent one inside the view. A .jpg name gives a JPEG file.
        const auto playing = getOutputFolder().getChildFile ("e2e-host-program-editor-demo.jpg");
        const auto withAudio = runHost ({ "editor", bundlePath(), "--output", playing.getFullPathName(),
                                          "--signal", "demo", "--seconds", "1", "--param", "Side=Off" });
        ASSERT_EQ (withAudio.exitCode, 0) << withAudio.output;

        juce::MemoryBlock bytes;
        ASSERT_TRUE (playing.loadFileAsData (bytes));
        ASSERT_GT (bytes.getSize(), 3u);
        EXPECT_EQ (juce::String::toHexString (bytes.getData(), 3, 0), "ffd8ff") << "not a JPEG file";

        const auto playingImage = juce::ImageFileFormat::loadFrom (playing);
        ASSERT_TRUE (playingImage.isValid());
        ASSERT_EQ (playingImage.getBounds(), image.getBounds());

        const auto view = juce::Rectangle<int> (60, 60, image.getWidth() / 2 - 60, image.getHeight() - 160);
        EXPECT_GT (countDifferingPixels (image, playingImage, view), 1000) << "no curve drawn while the demo signal played";
    }

    // Under Xvfb the pointer starts at the screen's centre, inside a 2200 x 1200 window: the
    // tool moves it away first, so the snapshot matches the window at rest and not one with the
    // pointer over the plot (crosshair, readout, hover hint). The user's settings file, where
    // the editor remembers its size, stays as it was.
    TEST (HostProgramEditor, SizeOpensTheWindowAtRestAndLeavesTheSettingsFileAlone)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        const auto settings = ScopedEditorSize::getSettingsFile();
        settings.getParentDirectory().createDirectory();
        ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                                               "  <VALUE name=\"editorWidth\" val=\"1100\"/>\n"
                                               "  <VALUE name=\"editorHeight\" val=\"600\"/>\n"
                                               "  <VALUE name=\"meteringVisible\" val=\"1\"/>\n</PROPERTIES>\n"));
        const auto settingsText = settings.loadFileAsString();
        const auto settingsTime = settings.getLastModificationTime();

        const auto file = getOutputFolder().getChildFile ("e2e-host-program-editor-2200x1200.png");
        const auto result = runHost ({ "editor", bundlePath(), "--output", file.getFullPathName(), "--size", "2200x1200" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains ("Wrote a 2200 x 1200 snapshot")) << result.output;

        EXPECT_EQ (settings.loadFileAsString(), settingsText);
        EXPECT_EQ (settings.getLastModificationTime(), settingsTime);

        const auto snapshot = juce::ImageFileFormat::loadFrom (file);
        ASSERT_EQ (snapshot.getBounds(), juce::Rectangle<int> (2200, 1200));

        // The same window opened here, at rest and then with the pointer over the plot.
        juce::Image atRest, hovered;
        {
            const ScopedEditorSize size (juce::Rectangle<int> (2200, 1200));
            ASSERT_TRUE (size.getError().isEmpty()) << size.getError();
            const auto plugin = loadPlugin();
            ASSERT_NE (plugin, nullptr);
            EditorSession session (plugin->getInstance());
            ASSERT_TRUE (session.isOpen()) << session.getError();

            session.run (800);
            atRest = session.capture();
            ASSERT_TRUE (X11Support::movePointerTo (session.getNativeWindowHandle(), 900, 500));
            session.run (400);
            hovered = session.capture();
        }

        ASSERT_EQ (atRest.getBounds(), snapshot.getBounds());
        ASSERT_EQ (hovered.getBounds(), snapshot.getBounds());
        juce::String error;
        EXPECT_TRUE (EditorSnapshot::writeImage (hovered, getOutputFolder().getChildFile ("e2e-host-program-editor-2200x1200-hovered.png"), error)) << error;

        const auto window = snapshot.getBounds();
        EXPECT_LT (countDifferingPixels (snapshot, atRest, window), 200) << "the snapshot is not the window at rest";
        EXPECT_GT (countDifferingPixels (snapshot, hovered, window), 2000) << "the pointer over the plot should show";

        settings.deleteFile();
    }

    // --size copies the user's settings with the size changed; the settings are read as the
    // plug-in reads them, so a file it would refuse (400000 nested elements, which JUCE's
    // recursive parser did not survive) is replaced in the copy by one that holds the size.
    TEST (HostProgramEditor, SizeOverASettingsFileThePluginRefusesOpensTheWindow)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        const auto settings = ScopedEditorSize::getSettingsFile();
        settings.getParentDirectory().createDirectory();
        ASSERT_TRUE (settings.replaceWithText ("<PROPERTIES>" + juce::String::repeatedString ("<a>", 400000)
                                               + juce::String::repeatedString ("</a>", 400000) + "</PROPERTIES>"));
        const auto settingsTime = settings.getLastModificationTime();

        const auto file = getOutputFolder().getChildFile ("e2e-host-program-editor-refused-settings.png");
        const auto result = runHost ({ "editor", bundlePath(), "--output", file.getFullPathName(), "--size", "1200x700" });
        EXPECT_EQ (result.exitCode, 0) << result.output;
        EXPECT_TRUE (result.output.contains ("Wrote a 1200 x 700 snapshot")) << result.output;
        EXPECT_EQ (settings.getLastModificationTime(), settingsTime);

        settings.deleteFile();
    }

    // On a screen exactly the window's size the pointer has no place outside the window (Xvfb
    // starts it at the screen's centre, over the plot): the snapshot still shows the window at
    // rest, as on a larger screen.
    TEST (HostProgramEditor, SnapshotsOnAScreenOfTheWindowsSizeShowTheWindowAtRest)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        struct Case { juce::String screen; juce::StringArray sizeOption; };

        for (const auto& c : { Case { "1100x600", {} }, Case { "2200x1200", { "--size", "2200x1200" } } })
        {
            SCOPED_TRACE (c.screen.toStdString());
            const juce::Rectangle<int> window (c.screen.upToFirstOccurrenceOf ("x", false, false).getIntValue(),
                                               c.screen.fromFirstOccurrenceOf ("x", false, false).getIntValue());

            const auto screen = X11Support::getScreenArea();

            if (! screen.contains (window) || screen == window)
                GTEST_SKIP() << "this screen leaves no room beside a " << c.screen << " window for the reference snapshot";
            // Without a remembered size the window opens at 1100 x 600.
            ScopedEditorSize::getSettingsFile().deleteFile();

            const auto tight = getOutputFolder().getChildFile ("e2e-host-program-editor-screen-" + c.screen + ".png");
            const auto roomy = getOutputFolder().getChildFile ("e2e-host-program-editor-screen-" + c.screen + "-reference.png");
            tight.deleteFile();

            auto arguments = juce::StringArray { "editor", bundlePath(), "--output", tight.getFullPathName() };
            arguments.addArray (c.sizeOption);
            const auto result = runHost (arguments, { "xvfb-run", "-a", "-s", "-screen 0 " + c.screen + "x24" });

            if (result.output.startsWith ("cannot start"))
                GTEST_SKIP() << result.output;

            ASSERT_EQ (result.exitCode, 0) << result.output;
            ASSERT_TRUE (tight.existsAsFile()) << result.output;

            // The same window on this program's screen, with room for the pointer beside it.
            arguments.set (3, roomy.getFullPathName());
            const auto reference = runHost (arguments);
            ASSERT_EQ (reference.exitCode, 0) << reference.output;

            const auto snapshot = juce::ImageFileFormat::loadFrom (tight), atRest = juce::ImageFileFormat::loadFrom (roomy);
            ASSERT_EQ (snapshot.getBounds(), window);
            ASSERT_EQ (atRest.getBounds(), window);
            EXPECT_LT (countDifferingPixels (snapshot, atRest, snapshot.getBounds()), 200)
                << "the snapshot shows the pointer's marks (crosshair, readout, hover hint)";
        }
    }

    // A run that fails because the screen is too small says which screen it needs and writes
    // nothing of the user's: not the settings file (the plug-in writes its window size there
    // when the editor closes), nor anything else under the home folder.
    TEST (HostProgramEditor, SaysWhenTheScreenIsSmallerThanTheWindowAndWritesNothingOfTheUsers)
    {
        struct Case { const char* name; juce::StringArray sizeOption; const char* savedSize; const char* window; };

        for (const auto& c : { Case { "--size", { "--size", "2200x1200" }, "val=\"1100\"/><VALUE name=\"editorHeight\" val=\"600\"", "2200 x 1200" },
                               Case { "remembered size", {}, "val=\"2000\"/><VALUE name=\"editorHeight\" val=\"1100\"", "2000 x 1100" } })
        {
            SCOPED_TRACE (c.name);
            const auto settings = ScopedEditorSize::getSettingsFile();
            settings.getParentDirectory().createDirectory();
            ASSERT_TRUE (settings.replaceWithText (juce::String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>"
                                                                 "<VALUE name=\"editorWidth\" ") + c.savedSize
                                                   + "/><VALUE name=\"meteringVisible\" val=\"1\"/></PROPERTIES>\n"));
            const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
            const auto homeBefore = describeTree (home);
            const auto settingsText = settings.loadFileAsString();

            const auto file = getOutputFolder().getChildFile ("e2e-host-program-editor-small-screen.png");
            file.deleteFile();

            auto arguments = juce::StringArray { "editor", bundlePath(), "--output", file.getFullPathName() };
            arguments.addArray (c.sizeOption);
            const auto result = runHost (arguments, { "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24" });

            if (result.output.startsWith ("cannot start"))
                GTEST_SKIP() << result.output;

            EXPECT_EQ (result.exitCode, 1);
            EXPECT_TRUE (result.output.contains ("the screen (1280 x 1024) is smaller than the editor's window ("
                                                 + juce::String (c.window) + "): " + screenTooSmallHint)) << result.output;
            EXPECT_TRUE (result.output.contains (", or open the window at a size that fits with --size (from 1100x600 "
                                                 "to 1280x1024 on this screen)")) << result.output;
            EXPECT_FALSE (file.exists());

            EXPECT_EQ (settings.loadFileAsString(), settingsText);
            EXPECT_EQ (describeTree (home).joinIntoString ("\n"), homeBefore.joinIntoString ("\n"));
            settings.deleteFile();
        }
    }

    // "editor" runs the plug-in in a private home folder of its own (mode 0700, a new name in
    // TMPDIR), gone when the run ends, however it ends: Ctrl-C (SIGINT to the whole process
    // group, the X server of xvfb-run included), SIGTERM, the X server going away, SIGKILL.
    TEST (HostProgramEditor, ThePrivateHomeFolderGoesHoweverTheRunEnds)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        enum class Ending { interruptGroup, terminate, serverGone, kill };
        struct Case { const char* name; Ending ending; const char* message; };

        // The loss of the display is told in the tool's own words, not only in Xlib's.
        for (const auto& c : { Case { "Ctrl-C under xvfb-run", Ending::interruptGroup, nullptr },
                               Case { "SIGTERM", Ending::terminate, nullptr },
                               Case { "X server gone", Ending::serverGone, "the X server ended or closed the connection): the run ends here" },
                               Case { "SIGKILL", Ending::kill, nullptr } })
        {
            SCOPED_TRACE (c.name);
            const ScratchFolder scratch;
            const auto temporary = scratch.getFile ("tmp");
            ASSERT_TRUE (temporary.createDirectory());

            juce::StringPairArray environment;
            environment.set ("TMPDIR", temporary.getFullPathName());

            // Its own X server, to take away from it.
            std::unique_ptr<GroupedProcess> server;

            if (c.ending == Ending::serverGone)
            {
                juce::String display;
                server = startXServer (scratch.getFile ("display"), display);
                ASSERT_TRUE (display.isNotEmpty()) << scratch.getFile ("display").loadFileAsString();
                environment.set ("DISPLAY", display);
            }

            juce::StringArray commandLine;

            if (c.ending == Ending::interruptGroup)
                commandLine.addArray ({ "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24" });

            commandLine.addArray ({ getHostProgram().getFullPathName(), "editor", bundlePath(), "--size", "1200x700",
                                    "--signal", "demo", "--seconds", "30", "--output", scratch.getFile ("editor.png").getFullPathName() });
            GroupedProcess tool (commandLine, environment, scratch.getFile ("output.txt"));

            // The folder holds the copy of the settings once the plug-in is about to load; its
            // window is open a moment later.
            juce::File home;

            for (int i = 0; i < 1000; ++i)
            {
                home = temporary.findChildFiles (juce::File::findDirectories, false, "qvextrel-home-*").getFirst();

                if (home != juce::File() && home.getChildFile (".config/KelmoAudio/qVextrel/qVextrel.settings").existsAsFile())
                    break;

                juce::Thread::sleep (10);
            }

            ASSERT_TRUE (home.isDirectory()) << "no private home in TMPDIR: " << scratch.getFile ("output.txt").loadFileAsString();
            juce::Thread::sleep (1500);

            struct stat status {};
            ASSERT_EQ (::stat (home.getFullPathName().toRawUTF8(), &status), 0);
            EXPECT_EQ (status.st_mode & 0777, 0700u);

            switch (c.ending)
            {
                case Ending::interruptGroup:    tool.signal (SIGINT, true); break;
                case Ending::terminate:         tool.signal (SIGTERM, false); break;
                case Ending::serverGone:        server->signal (SIGTERM, false); break;
                case Ending::kill:              tool.signal (SIGKILL, false); break;
            }

            ASSERT_TRUE (tool.waitForExit (20000)) << "the run did not end";

            for (int i = 0; i < 500 && home.exists(); ++i)
                juce::Thread::sleep (10);

            EXPECT_FALSE (home.exists()) << "left behind: " << home.getFullPathName();

            if (c.message != nullptr)
            {
                const auto output = scratch.getFile ("output.txt").loadFileAsString();
                EXPECT_TRUE (output.contains ("qvextrel-host: lost the X display \"" + environment["DISPLAY"] + "\" (" + c.message))
                    << output;
            }

            EXPECT_EQ (temporary.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "qvextrel-home*"), 0);
            EXPECT_FALSE (scratch.getFile ("editor.png").exists());
        }
    }

    // With standard input closed, the pipe to the private home's watcher is made as descriptor
    // 0 (and with every standard stream closed, as 0 and 1): the watcher must hold it across its
    // exec all the same, or it sees the pipe closed and removes the folder at once, while the
    // plug-in runs in it. Tried in a child of this program, whose streams may close.
    TEST (HostProgramEditor, ThePrivateHomeStaysWhileItLivesWithStandardStreamsClosed)
    {
        const ScratchFolder scratch;
        const auto temporary = scratch.getFile ("tmp");
        ASSERT_TRUE (temporary.createDirectory());
        const auto temporaryPath = temporary.getFullPathName().toStdString();

        struct Case { const char* what; int closedStreams; };

        for (const auto& c : { Case { "stdin closed", 1 }, Case { "stdin, stdout and stderr closed", 3 } })
        {
            SCOPED_TRACE (c.what);
            const auto exitCode = ChildProcess::run ([&]
            {
                for (int fd = 0; fd < c.closedStreams; ++fd)
                    ::close (fd);

                ::setenv ("TMPDIR", temporaryPath.c_str(), 1);
                const PrivateHome home;

                if (home.getError().isNotEmpty())
                    return 2;

                // A watcher that lost its pipe removes the folder within milliseconds.
                for (int i = 0; i < 100; ++i, ::usleep (10000))
                    if (! home.getFolder().isDirectory())
                        return 1;

                return 0;
            });

            EXPECT_EQ (exitCode, 0) << (exitCode == 1 ? "the private home went while its object lived" : "no private home");

            for (int i = 0; i < 500 && temporary.getNumberOfChildFiles (juce::File::findFilesAndDirectories) > 0; ++i)
                juce::Thread::sleep (10);

            EXPECT_EQ (temporary.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "the private home was left behind";
        }
    }
}
