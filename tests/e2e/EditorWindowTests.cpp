// The editor window through the built bundle, with audio flowing the way a host feeds it:
// both sizes and both views drawn into PNGs, and the display state carried through closing,
// the host's save, a fresh instance and reopening. Needs an X display (Xvfb will do).
#include "HostedEditorSupport.h"
#include "host/EditorSession.h"
#include "host/EditorSnapshot.h"
#include "host/X11Support.h"

#include <cmath>

namespace
{
    using namespace E2E;

    void writeSettings (std::initializer_list<std::pair<const char*, juce::String>> values)
    {
        juce::XmlElement doc ("PROPERTIES");

        for (const auto& [key, text] : values)
        {
            auto* e = doc.createNewChildElement ("VALUE");
            e->setAttribute ("name", key);
            e->setAttribute ("val", text);
        }

        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithText (doc.toString()));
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
