// The editor window through the built bundle, with audio flowing the way a host feeds it:
// both sizes and both views drawn into PNGs, and the display state carried through closing,
// the host's save, a fresh instance and reopening. Needs an X display (Xvfb will do).
#include "E2ETestSupport.h"
#include "host/EditorSession.h"
#include "host/EditorSnapshot.h"
#include "host/ScopedEditorSize.h"
#include "host/SignalGenerator.h"
#include "host/X11Support.h"

#include <cmath>

namespace
{
    using namespace E2E;

    /** The user's settings file of the hosted plug-in (HOME is the test run's own). */
    juce::File settingsFile()
    {
        return ScopedEditorSize::getSettingsFile();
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

        settingsFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (settingsFile().replaceWithText (doc.toString()));
    }

    /** The plug-in's display settings as a project holds them ("DisplaySettings" before any
        editor closed, "Display" after). */
    juce::XmlElement* findDisplayElement (const ComponentState& state)
    {
        if (state.pluginState == nullptr)
            return nullptr;

        if (auto* display = state.pluginState->getChildByName ("Display"))
            return display;

        return state.pluginState->getChildByName ("DisplaySettings");
    }

    /** Restores the plug-in with these display settings, as a project reopened would. */
    void restoreDisplaySettings (HostedPlugin& plugin, std::initializer_list<std::pair<const char*, int>> values)
    {
        const auto saved = plugin.saveState();
        auto component = readComponentState (saved);
        auto* display = findDisplayElement (component);
        ASSERT_NE (display, nullptr);

        for (const auto& [key, value] : values)
            display->setAttribute (key, value);

        plugin.restoreState (writeComponentState (saved, component));
    }

    /** Feeds the plug-in a stretch of a looping test signal, main input and side-chain, as a
        host's audio thread does while the window is open. */
    class AudioFeed
    {
    public:
        explicit AudioFeed (HostedPlugin& pluginToFeed) : plugin (pluginToFeed)
        {
            const auto length = static_cast<int> (plugin.getSampleRate() * 2.0);
            SignalGenerator::generate ("demo", plugin.getSampleRate(), length, source);
            SignalGenerator::generate ("sine", plugin.getSampleRate(), length, sidechainSource);
            sidechainSource.applyGain (0.5f);
        }

        void feed (int numSamples)
        {
            juce::AudioBuffer<float> input (2, numSamples), sidechain (2, numSamples);

            for (int i = 0; i < numSamples; ++i, position = (position + 1) % source.getNumSamples())
                for (int ch = 0; ch < 2; ++ch)
                {
                    input.setSample (ch, i, source.getSample (ch, position));
                    sidechain.setSample (ch, i, sidechainSource.getSample (ch, position));
                }

            plugin.render (input, &sidechain);
        }

    private:
        HostedPlugin& plugin;
        juce::AudioBuffer<float> source, sidechainSource;
        int position = 0;
    };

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
            const auto blockPerSlice = [&] { audio.feed (static_cast<int> (plugin->getSampleRate() * 0.016)); };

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

    // The first output sample after silence with "mid" off, L = 0.5, R = 0.25, as the engine's
    // own tests compute it: L/R leaves the right channel, TRN the tonal share of the first
    // sample, 0.0003 / k with k = 1 - exp (-1 / (48000 x 1 ms)).
    struct ModeCase
    {
        const char* what;
        int channelMode;
        float firstLeft, firstRight;
    };

    void expectFirstSampleAfterSilence (HostedPlugin& plugin, const ModeCase& c)
    {
        plugin.render (makeConstant (0.0f, 0.0f, static_cast<int> (defaultSampleRate * 0.1)));
        const auto output = plugin.render (makeConstant (0.5f, 0.25f, defaultBlockSize));
        EXPECT_NEAR (output.getSample (0, 0), c.firstLeft, 1.0e-6f);
        EXPECT_NEAR (output.getSample (1, 0), c.firstRight, 1.0e-6f);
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
