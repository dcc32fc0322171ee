// The editor window through the built bundle, with audio flowing the way a host feeds it:
// both sizes and both views drawn into PNGs, and the display state carried through closing,
// the host's save, a fresh instance and reopening. Needs an X display (Xvfb will do).
#include "HostedEditorSupport.h"
#include "host/EditorSession.h"
#include "host/EditorSnapshot.h"
#include "host/X11Support.h"
#include "ScopedFifo.h"
#include "ManyNames.h"

#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
    using namespace E2E;

    void writeSettings (const juce::String& text)
    {
        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithText (text));
    }

    void writeSettings (std::initializer_list<std::pair<const char*, juce::String>> values)
    {
        juce::XmlElement doc ("PROPERTIES");

        for (const auto& [key, text] : values)
        {
            auto* e = doc.createNewChildElement ("VALUE");
            e->setAttribute ("name", key);
            e->setAttribute ("val", text);
        }

        writeSettings (doc.toString());
    }

    struct WindowCase
    {
        int width, height, meteringWidth, viewMode;
        bool compact;
        juce::Rectangle<int> view;
    };

    TEST (HostedEditorWindow, BothSizesAndBothViewsDrawMovingCurvesWithAudioFlowing)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        const WindowCase cases[] {
            { 1100, 600, 180, 0, false, { 12, 40, 891, 484 } },
            { 1100, 600, 180, 1, false, { 12, 40, 891, 484 } },
            { 2200, 1200, 320, 0, false, { 12, 40, 1851, 1084 } },
            { 2200, 1200, 320, 1, false, { 12, 40, 1851, 1084 } },
            { 1100, 600, 180, 0, true, { 0, 0, 1100, 576 } },
            { 1100, 600, 180, 1, true, { 0, 0, 1100, 576 } },
            { 2200, 1200, 320, 0, true, { 0, 0, 2200, 1176 } },
            { 2200, 1200, 320, 1, true, { 0, 0, 2200, 1176 } },
        };

        for (const auto& c : cases)
        {
            const auto name = juce::String (c.width) + "x" + juce::String (c.height) + (c.viewMode == 0 ? "-spectrum" : "-scope")
                            + (c.compact ? "-compact" : "");
            SCOPED_TRACE (name);

            if (const auto* screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
                screen != nullptr && (screen->totalArea.getWidth() < c.width || screen->totalArea.getHeight() < c.height))
            {
                ADD_FAILURE() << "the X screen is smaller than the window: run Xvfb with -screen 0 2560x1440x24";
                continue;
            }

            if (c.compact && ! X11Support::canSendInput())
            {
                ADD_FAILURE() << "compact mode needs synthetic input (XTEST) to press W in the window";
                continue;
            }

            writeSettings ({ { "editorWidth", juce::String (c.width) }, { "editorHeight", juce::String (c.height) },
                             { "meteringVisible", "1" }, { "meteringPanelW", juce::String (c.meteringWidth) } });

            const auto plugin = loadPlugin();
            ASSERT_NE (plugin, nullptr);
            ASSERT_TRUE (plugin->setSidechainEnabled (true));
            restoreDisplaySettings (*plugin, { { "viewMode", c.viewMode } });

            AudioFeed audio (*plugin);
            const auto blockPerSlice = [&] { audio.feedSlice(); };

            EditorSession session (plugin->getInstance());
            ASSERT_TRUE (session.isOpen()) << session.getError();

            session.run (600, blockPerSlice);

            const auto beforeKeys = session.capture();

            if (c.compact)
            {
                // As a user does: a click in the window's margin gives it the keyboard focus,
                // then W switches to compact mode.
                ASSERT_TRUE (X11Support::clickAt (session.getNativeWindowHandle(), 4, c.height / 2));
                session.run (100, blockPerSlice);
                ASSERT_TRUE (X11Support::typeCharacter ('w'));
            }

            session.run (300, blockPerSlice);
            const auto first = session.capture();

            // The header's strip shows the header, or in compact mode the view in its place.
            const juce::Rectangle<int> headerArea (12, 0, c.width - 24, 40);
            const auto headerChanges = countDifferingPixels (beforeKeys, first, headerArea);

            if (c.compact)
                EXPECT_GT (headerChanges, headerArea.getWidth()) << "the window did not switch to compact mode";
            else
                EXPECT_LT (headerChanges, headerArea.getWidth() / 4) << "the header should stay as it is";
            session.run (250, blockPerSlice);
            const auto second = session.capture();

            ASSERT_TRUE (first.isValid());
            ASSERT_TRUE (second.isValid());
            EXPECT_EQ (first.getWidth(), c.width);
            EXPECT_EQ (first.getHeight(), c.height);
            EXPECT_GT (countDifferingPixels (first, second, c.view), c.view.getWidth()) << "the curves did not move";

            juce::String error;
            EXPECT_TRUE (EditorSnapshot::writeImage (first, getOutputFolder().getChildFile ("e2e-editor-" + name + "-1.png"), error)) << error;
            EXPECT_TRUE (EditorSnapshot::writeImage (second, getOutputFolder().getChildFile ("e2e-editor-" + name + "-2.png"), error)) << error;
        }

        settingsFile().deleteFile();
    }

    // A settings file that the plug-in cannot use: the window opens at once with what it shows
    // without one, and keeps the file aside at its first save. Behind a decoy root inside what
    // is one comment ("<!-->" opens it), nesting overflowed JUCE's recursive parser and crashed
    // the host at every opening; a value of references took seconds to build, once per value
    // read; a named pipe kept the opening waiting for a writer (ScopedFifo gives it one after a
    // few seconds, so that the old fault shows as a time instead of a hang).
    TEST (HostedEditorWindow, OpensAtOnceOverASettingsFileItCannotUse)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        const juce::String decoy ("<!--><PROPERTIES/>-->");
        juce::MemoryOutputStream names;
        names << decoy << "<PROPERTIES><VALUE name=\"editorWidth\" val=\"1500\"";
        writeDistinctAttributeNames (names, 80000);
        names << "/></PROPERTIES>";

        struct Case { const char* what; juce::String text; bool pipe; };

        const Case cases[] {
            { "a plain settings file, for comparison", "<PROPERTIES><VALUE name=\"editorWidth\" val=\"1100\"/></PROPERTIES>", false },
            { "100000 nested elements behind a decoy root", decoy + "<PROPERTIES>" + juce::String::repeatedString ("<a>", 100000)
                                                            + juce::String::repeatedString ("</a>", 100000) + "</PROPERTIES>", false },
            { "80000 names behind a decoy root", names.toString(), false },
            { "200000 references in one value", "<PROPERTIES><VALUE name=\"editorWidth\" val=\"1500"
                                                 + juce::String::repeatedString ("&amp;", 200000) + "\"/></PROPERTIES>", false },
            { "a named pipe", {}, true },
        };

        const auto unreadable = settingsFile().getSiblingFile (settingsFile().getFileName() + ".unreadable");

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            const auto keptAside = &c != cases;
            settingsFile().deleteFile();
            unreadable.deleteFile();
            std::unique_ptr<ScopedFifo> fifo;

            if (c.pipe)
                fifo = std::make_unique<ScopedFifo> (settingsFile());
            else
                writeSettings (c.text);

            const auto plugin = loadPlugin();
            ASSERT_NE (plugin, nullptr);

            {
                const auto start = juce::Time::getMillisecondCounterHiRes();
                EditorSession session (plugin->getInstance());
                const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;
                std::printf ("the window opened over %s in %.1f ms\n", c.what, elapsed);

                ASSERT_TRUE (session.isOpen()) << session.getError();
                EXPECT_LT (elapsed, 3000.0);
                EXPECT_EQ (session.getEditor()->getWidth(), 1100);
                session.run (100);
            }

            // Closing saved the window's settings, with the file it could not use kept aside.
            EXPECT_EQ (unreadable.exists(), keptAside);
        }

        settingsFile().deleteFile();
        unreadable.deleteFile();
    }

    /** Opens the window while the host processes (silence, so that the tonal/transient
        envelopes stay at rest for the check after it) and closes it again. */
    void openRunAndClose (HostedPlugin& plugin)
    {
        EditorSession session (plugin.getInstance());
        ASSERT_TRUE (session.isOpen()) << session.getError();
        session.run (300, [&] { plugin.render (makeConstant (0.0f, 0.0f, defaultBlockSize)); });
    }

    TEST (HostedEditorWindow, DisplayStateSurvivesClosingSavingReloadingAndReopening)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        settingsFile().deleteFile();

        // L/R leaves the right channel; TRN the tonal share of the first sample,
        // 0.0003 / k with k = 1 - exp (-1 / (48000 x 1 ms)).
        const auto tonalShare = 0.0003f / (1.0f - std::exp (-1.0f / 48.0f));

        for (const auto& c : { ModeCase { "L/R", 1, 0.0f, 0.25f },
                               ModeCase { "TRN", 2, 0.5f * tonalShare, 0.25f * tonalShare } })
        {
            SCOPED_TRACE (c.what);
            const std::initializer_list<std::pair<const char*, int>> chosen {
                { "channelMode", c.channelMode }, { "viewMode", 1 }, { "fftOrder", 12 }, { "overlapFactor", 8 },
                { "vScale", 3 }, { "timeDivision", 5 }, { "spectralColoring", 1 } };

            const auto original = loadPlugin();
            ASSERT_NE (original, nullptr);
            setParameter (*original, midIndex, "Off");
            restoreDisplaySettings (*original, chosen);

            // The window opens on the restored state and hands it back when it closes.
            openRunAndClose (*original);
            {
                SCOPED_TRACE ("after the window closed");
                expectFirstSampleAfterSilence (*original, c);
            }

            const auto saved = original->saveState();
            const auto component = readComponentState (saved);
            auto* display = component.pluginState != nullptr ? component.pluginState->getChildByName ("Display") : nullptr;
            ASSERT_NE (display, nullptr) << "the closed window left its display state";

            for (const auto& [key, value] : chosen)
                EXPECT_EQ (display->getIntAttribute (key, -99), value) << key;

            // A fresh instance reloads the project and plays in the saved mode; so does another
            // one whose window opens first (each checked from rest: the tonal/transient
            // envelopes remember earlier signals), and that window hands back the same state.
            const auto reloaded = loadPlugin();
            ASSERT_NE (reloaded, nullptr);
            reloaded->restoreState (saved);
            {
                SCOPED_TRACE ("reloaded");
                expectFirstSampleAfterSilence (*reloaded, c);
            }

            const auto reopened = loadPlugin();
            ASSERT_NE (reopened, nullptr);
            reopened->restoreState (saved);
            openRunAndClose (*reopened);
            {
                SCOPED_TRACE ("reloaded and reopened");
                expectFirstSampleAfterSilence (*reopened, c);
            }

            const auto again = readComponentState (reopened->saveState());
            auto* handedBack = again.pluginState != nullptr ? again.pluginState->getChildByName ("Display") : nullptr;
            ASSERT_NE (handedBack, nullptr);

            for (const auto& [key, value] : chosen)
                EXPECT_EQ (handedBack->getIntAttribute (key, -99), value) << key;
        }
    }
}
