// The plug-in state as a host keeps it in a project: saved from one instance, restored into a
// new one, with the parameters and the audio they make coming back.
#include "E2ETestSupport.h"

#include <cmath>

namespace
{
    using namespace E2E;

    struct StateCase
    {
        const char* what;
        std::array<const char*, numParameters> texts;   // every parameter, in the host's order
        float left, right;                                // output for L = 0.5, R = 0.25
    };

    const float minus6dB = static_cast<float> (std::pow (10.0, -0.3));
    const float halfWet = (1.0f + minus6dB) * 0.5f;

    const StateCase stateCases[] = {
        { "side only at -6 dB, half wet",
          { "-6", "50", "Off", "Off", "On", "3.3", "Off" }, 0.125f * halfWet, -0.125f * halfWet },
        { "mid only at -12.5 dB, fully wet",
          { "-12.5", "100", "Off", "On", "Off", "0.1", "Off" },
          0.375f * std::pow (10.0f, -0.625f), 0.375f * std::pow (10.0f, -0.625f) },
        { "plug-in bypassed, both parts off",
          { "12", "0", "On", "Off", "Off", "10", "Off" }, 0.5f, 0.25f },
        { "defaults",
          { "0", "100", "Off", "On", "On", "1", "Off" }, 0.5f, 0.25f },
    };

    void expectSameParameters (HostedPlugin& restored, HostedPlugin& original)
    {
        for (int i = 0; i < numParameters; ++i)
        {
            SCOPED_TRACE (original.getParameter (i)->getName (256));
            EXPECT_FLOAT_EQ (restored.getParameter (i)->getValue(), original.getParameter (i)->getValue());
            EXPECT_EQ (HostedPlugin::getParameterText (*restored.getParameter (i)),
                       HostedPlugin::getParameterText (*original.getParameter (i)));
        }
    }

    TEST (HostedState, RoundTripIntoANewInstanceRestoresParametersAndSound)
    {
        for (const auto& c : stateCases)
        {
            SCOPED_TRACE (c.what);
            const auto original = loadPlugin();
            ASSERT_NE (original, nullptr);

            // The plug-in's own parameters; the host's bypass belongs to the host's project.
            for (int i = 0; i < hostBypassIndex; ++i)
                setParameter (*original, i, c.texts[(size_t) i]);

            // A host saves while the plug-in runs, after the changes have reached it.
            renderSettled (*original, 0.5f, 0.25f);
            const auto state = original->saveState();

            const auto restored = loadPlugin();
            ASSERT_NE (restored, nullptr);
            restored->restoreState (state);

            expectSameParameters (*restored, *original);
            expectConstant (renderSettled (*restored, 0.5f, 0.25f), c.left, c.right);
        }
    }

    TEST (HostedState, RestoreOverChangedSettingsReplacesThemAll)
    {
        const auto fresh = loadPlugin();
        const auto changed = loadPlugin();
        ASSERT_NE (fresh, nullptr);
        ASSERT_NE (changed, nullptr);

        for (int i = 0; i < hostBypassIndex; ++i)
            setParameter (*changed, i, stateCases[2].texts[(size_t) i]);

        renderSettled (*changed, 0.5f, 0.25f);
        changed->restoreState (fresh->saveState());

        expectSameParameters (*changed, *fresh);
        expectConstant (renderSettled (*changed, 0.5f, 0.25f), 0.5f, 0.25f);
    }

    TEST (HostedState, SavingTwiceGivesTheSameState)
    {
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        setParameter (*plugin, gainIndex, "-3.3");
        renderSettled (*plugin, 0.5f, 0.25f);

        const auto first = plugin->saveState();
        const auto restored = loadPlugin();
        ASSERT_NE (restored, nullptr);
        restored->restoreState (first);

        EXPECT_EQ (restored->saveState(), first);
    }

    /** What a host saves of a fresh instance with one parameter set and the changes played. */
    juce::MemoryBlock saveProjectWith (int parameterIndex, const char* text)
    {
        const auto original = loadPlugin();

        if (original == nullptr)
            return {};

        setParameter (*original, parameterIndex, text);
        renderSettled (*original, 0.5f, 0.25f);
        return original->saveState();
    }

    TEST (HostedState, DisplaySettingsTravelThroughTheHostsProject)
    {
        // A project saved after the editor had closed holds a "Display" child; a fresh
        // instance takes it over and saves it again unchanged.
        const auto saved = saveProjectWith (gainIndex, "-7.5");
        auto component = readComponentState (saved);
        ASSERT_NE (component.pluginState, nullptr);
        ASSERT_TRUE (component.pluginState->hasTagName ("PluginState"));

        component.pluginState->deleteAllChildElementsWithTagName ("DisplaySettings");
        auto* display = component.pluginState->createNewChildElement ("Display");
        display->setAttribute ("channelMode", 2);
        display->setAttribute ("fftOrder", 12);
        display->setAttribute ("viewMode", 1);

        const auto restored = loadPlugin();
        ASSERT_NE (restored, nullptr);
        restored->restoreState (writeComponentState (saved, component));

        const auto resaved = readComponentState (restored->saveState());
        ASSERT_NE (resaved.pluginState, nullptr);
        auto* back = resaved.pluginState->getChildByName ("Display");
        ASSERT_NE (back, nullptr);
        EXPECT_EQ (back->getIntAttribute ("channelMode"), 2);
        EXPECT_EQ (back->getIntAttribute ("fftOrder"), 12);
        EXPECT_EQ (back->getIntAttribute ("viewMode"), 1);
        EXPECT_EQ (HostedPlugin::getParameterText (*restored->getParameter (gainIndex)), "-7.5 dB");
    }
}

namespace
{
    using namespace E2E;

    // A project saved in L/R or TRN must play in that mode when it is reopened, before (and
    // without) anyone opening the editor, also in an offline render. The state is a real one
    // with "mid" off, its display settings holding the channel mode; the signals are those of
    // the engine's own tests: L = 0.5, R = 0.25 after silence.
    TEST (HostedState, RestoredChannelModeDecidesTheSoundWithoutAnEditor)
    {
        // The transient weight of the first sample after silence: fast = k c, slow = 0.0003 c,
        // e = 1 - 0.0003 / k with k = 1 - exp (-1 / (48000 × 1 ms)); "mid" off leaves 1 - e.
        const auto k = 1.0f - std::exp (-1.0f / 48.0f);
        const auto tonalShare = 0.0003f / k;

        struct ModeCase { const char* what; const char* mode; float firstLeft, firstRight, left, right; };

        for (const auto& c : { ModeCase { "no mode saved: M/S", nullptr, 0.125f, -0.125f, 0.125f, -0.125f },
                               ModeCase { "M/S", "0", 0.125f, -0.125f, 0.125f, -0.125f },
                               ModeCase { "L/R", "1", 0.0f, 0.25f, 0.0f, 0.25f },
                               ModeCase { "TRN", "2", 0.5f * tonalShare, 0.25f * tonalShare, -1.0f, -1.0f },
                               ModeCase { "unknown mode: M/S", "5", 0.125f, -0.125f, 0.125f, -0.125f } })
        {
            SCOPED_TRACE (c.what);
            const auto saved = saveProjectWith (midIndex, "Off");
            auto component = readComponentState (saved);
            ASSERT_NE (component.pluginState, nullptr);
            auto* display = component.pluginState->getChildByName ("DisplaySettings");
            ASSERT_NE (display, nullptr);

            if (c.mode != nullptr)
                display->setAttribute ("channelMode", c.mode);

            const auto restored = loadPlugin();
            ASSERT_NE (restored, nullptr);
            restored->restoreState (writeComponentState (saved, component));

            restored->render (makeConstant (0.0f, 0.0f, static_cast<int> (defaultSampleRate * 0.1)));
            const auto output = restored->render (makeConstant (0.5f, 0.25f, defaultBlockSize));

            EXPECT_NEAR (output.getSample (0, 0), c.firstLeft, 1.0e-6f);
            EXPECT_NEAR (output.getSample (1, 0), c.firstRight, 1.0e-6f);

            if (c.left >= -0.5f)
                expectConstant (output, c.left, c.right);
        }
    }
}
