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
}
