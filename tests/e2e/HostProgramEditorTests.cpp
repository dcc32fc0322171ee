// The host program's editor snapshots as a user takes them: the window at rest, at the size
// asked for, in the format the file's extension names, and a plain message when the screen is
// too small. Needs an X display (the test script runs under Xvfb).
#include "E2ETestSupport.h"
#include "host/EditorSession.h"
#include "host/EditorSnapshot.h"
#include "host/ScopedEditorSize.h"
#include "host/X11Support.h"

namespace
{
    using namespace E2E;

    juce::String bundlePath()    { return getBundle().getFullPathName(); }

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
            const ScopedEditorSize size ({ 2200, 1200 });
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

    TEST (HostProgramEditor, SaysWhenTheScreenIsSmallerThanTheWindow)
    {
        const auto file = getOutputFolder().getChildFile ("e2e-host-program-editor-small-screen.png");
        file.deleteFile();

        const auto result = runHost ({ "editor", bundlePath(), "--output", file.getFullPathName(), "--size", "2200x1200" },
                                     { "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24" });

        if (result.output.startsWith ("cannot start"))
            GTEST_SKIP() << result.output;

        EXPECT_EQ (result.exitCode, 1);
        EXPECT_TRUE (result.output.contains ("the screen (1280 x 1024) is smaller than the editor's window (2200 x 1200): "
                                             "run with a larger one, e.g. xvfb-run -a -s \"-screen 0 2560x1440x24\"")) << result.output;
        EXPECT_FALSE (file.exists());
    }
}
