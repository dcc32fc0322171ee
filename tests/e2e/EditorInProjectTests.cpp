// The open window as a DAW lives with it, through the built bundle: the project saved while the
// window is open, a state restored into an open window (also just before it closes). Needs an X
// display with XTEST (Xvfb has it).
#include "HostedEditorSupport.h"
#include "X11Observation.h"
#include "host/EditorSession.h"
#include "host/EditorSnapshot.h"
#include "host/X11Support.h"

namespace
{
    using namespace E2E;

    // Where the footer's controls lie in a 1100 x 600 window: the footer spans x 12..1088 and
    // y 524..576, its controls centred at y 550 (the oscilloscope's scale and division pills
    // are shown in place of the spectrum's controls).
    constexpr int footerY = 550;
    constexpr int channelPillX = 54, scalePillX = 540, divisionPillX = 608;
    const juce::Rectangle<int> footerAndHintBar { 0, 520, 1100, 80 };

    /** Opens the pill's menu with a click and picks the item, as a user does. */
    void pickFromFooterPill (EditorSession& session, AudioFeed& audio, int pillX, int itemIndex, int numItems)
    {
        auto* window = session.getNativeWindowHandle();
        ASSERT_TRUE (X11Support::clickAt (window, pillX, footerY));
        session.run (400, [&] { audio.feedSlice(); });

        auto* menu = X11Observation::findTopmostWindowOtherThan (window);
        ASSERT_NE (menu, nullptr) << "the pill opened no menu";
        const auto size = X11Observation::getSize (menu);
        ASSERT_FALSE (size.isEmpty());

        ASSERT_TRUE (X11Support::clickAt (menu, size.getWidth() / 2, size.getHeight() * (2 * itemIndex + 1) / (2 * numItems)));
        session.run (300, [&] { audio.feedSlice(); });
        EXPECT_NE (X11Observation::findTopmostWindowOtherThan (window), menu) << "the menu is still open";
    }

    void typeInto (EditorSession& session, AudioFeed& audio, const char* keys)
    {
        for (auto* key = keys; *key != 0; ++key)
        {
            ASSERT_TRUE (X11Support::typeCharacter (*key));
            session.run (100, [&] { audio.feedSlice(); });
        }
    }

    bool canDriveWindows()
    {
        return X11Support::hasDisplay() && X11Support::canSendInput();
    }

    /** The display settings that a host's saved state holds, key by key. */
    void expectDisplaySettings (const juce::MemoryBlock& hostState, std::initializer_list<std::pair<const char*, double>> expected)
    {
        const auto component = readComponentState (hostState);
        const auto* display = findDisplaySettings (component);
        ASSERT_NE (display, nullptr);

        for (const auto& [key, value] : expected)
            EXPECT_NEAR (display->getDoubleAttribute (key, -99.0), value, 1.0e-6) << key;
    }

    // Ctrl+S in the DAW while the window is open: the project holds every change made in it,
    // and reopening the project brings them back.
    TEST (HostedEditorInProject, ProjectSavedWithTheWindowOpenHoldsWhatItShows)
    {
        if (! canDriveWindows())
            GTEST_SKIP() << "needs an X display with XTEST: run under xvfb-run";

        settingsFile().deleteFile();
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        AudioFeed audio (*plugin);

        const std::initializer_list<std::pair<const char*, double>> changed {
            { "fftOrder", 14 }, { "overlapFactor", 8 }, { "curveDecay", (double) 0.99f }, { "slopeDb", 3 },
            { "viewMode", 1 }, { "spectralColoring", 1 }, { "channelMode", 1 }, { "vScale", 4 }, { "timeDivision", 7 } };

        juce::MemoryBlock project;
        {
            EditorSession session (plugin->getInstance());
            ASSERT_TRUE (session.isOpen()) << session.getError();
            session.run (300, [&] { audio.feedSlice(); });

            // A click in the window's margin gives it the keyboard focus; then F, O, D and S step
            // the analysis, V shows the oscilloscope and C colours it; the footer's pills by menu.
            ASSERT_TRUE (X11Support::clickAt (session.getNativeWindowHandle(), 4, 300));
            session.run (100, [&] { audio.feedSlice(); });
            typeInto (session, audio, "fodsvc");
            pickFromFooterPill (session, audio, channelPillX, 1, 3);
            pickFromFooterPill (session, audio, scalePillX, 4, 5);
            pickFromFooterPill (session, audio, divisionPillX, 7, 8);

            project = plugin->saveState();
            expectDisplaySettings (project, changed);
        }

        // Reopened into a fresh instance with another user's settings file: its window opens with
        // the project's values, and hands them back when it closes.
        settingsFile().deleteFile();
        const auto reopened = loadPlugin();
        ASSERT_NE (reopened, nullptr);
        reopened->restoreState (project);
        {
            EditorSession session (reopened->getInstance());
            ASSERT_TRUE (session.isOpen()) << session.getError();
            session.run (300, [&] { reopened->render (makeConstant (0.0f, 0.0f, defaultBlockSize)); });
        }

        expectDisplaySettings (reopened->saveState(), changed);
    }

    // Undo, the host's A/B compare or its preset browser restore a state while the window is
    // open: the window shows the restored channel mode and view, and hands them back.
    TEST (HostedEditorInProject, StateRestoredIntoTheOpenWindowIsShownAndHandedBack)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        settingsFile().deleteFile();
        const std::initializer_list<std::pair<const char*, int>> leftRightScope { { "channelMode", 1 }, { "viewMode", 1 } };

        // How the footer and the hint bar look in a window opened on that state.
        juce::Image expected;
        {
            const auto reference = loadPlugin();
            ASSERT_NE (reference, nullptr);
            setParameter (*reference, midIndex, "Off");
            restoreDisplaySettings (*reference, leftRightScope);
            EditorSession session (reference->getInstance());
            ASSERT_TRUE (session.isOpen()) << session.getError();
            session.run (400);
            expected = session.capture();
        }

        settingsFile().deleteFile();
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        setParameter (*plugin, midIndex, "Off");
        const auto restored = withDisplaySettings (plugin->saveState(), leftRightScope);

        EditorSession session (plugin->getInstance());
        ASSERT_TRUE (session.isOpen()) << session.getError();
        session.run (400);
        const auto before = session.capture();

        plugin->restoreState (restored);
        session.run (250);
        const auto after = session.capture();

        ASSERT_TRUE (expected.isValid() && before.isValid() && after.isValid());
        const auto changedFromBefore = countDifferingPixels (before, after, footerAndHintBar);
        const auto differingFromExpected = countDifferingPixels (expected, after, footerAndHintBar);
        EXPECT_GT (changedFromBefore, 2000) << "the footer still shows the old channel mode and view";
        EXPECT_LT (differingFromExpected, changedFromBefore / 20) << "the footer differs from a window opened on the state";

        juce::String error;
        EXPECT_TRUE (EditorSnapshot::writeImage (after, getOutputFolder().getChildFile ("e2e-editor-restored-while-open.png"), error)) << error;

        session.close();
        expectDisplaySettings (plugin->saveState(), { { "channelMode", 1 }, { "viewMode", 1 } });
        expectFirstSampleAfterSilence (*plugin, { "L/R", 1, 0.0f, 0.25f });
    }

    // Reverting a project restores the state and closes the window at once, before the window's
    // next tick: the project keeps the restored settings and the engine their channel mode.
    TEST (HostedEditorInProject, StateRestoredJustBeforeTheWindowClosesIsKept)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        settingsFile().deleteFile();
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        setParameter (*plugin, midIndex, "Off");
        const auto restored = withDisplaySettings (plugin->saveState(), { { "channelMode", 1 }, { "viewMode", 1 } });

        EditorSession session (plugin->getInstance());
        ASSERT_TRUE (session.isOpen()) << session.getError();
        session.run (400);

        plugin->restoreState (restored);
        session.close();

        expectDisplaySettings (plugin->saveState(), { { "channelMode", 1 }, { "viewMode", 1 } });
        expectFirstSampleAfterSilence (*plugin, { "L/R", 1, 0.0f, 0.25f });
    }
}
