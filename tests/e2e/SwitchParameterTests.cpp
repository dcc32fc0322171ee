// The plug-in's three switches through the VST3 boundary: a value between 0 and 1 written by
// the host is held as 0 or 1, and a saved state restores every parameter exactly, whatever
// random values were written before and after the save, in whatever order.
#include "E2ETestSupport.h"

#include <algorithm>
#include <numeric>
#include <random>

namespace
{
    using namespace E2E;

    const int switchIndices[] { bypassIndex, midIndex, sideIndex };

    std::vector<float> hostValues (HostedPlugin& plugin)
    {
        std::vector<float> values;

        for (int i = 0; i < numParameters; ++i)
            values.push_back (plugin.getParameter (i)->getValue());

        return values;
    }

    /** The host's writes reach the plug-in with the next block; a state sync then makes the
        host read every value back from the plug-in's controller. */
    void processAndSync (HostedPlugin& plugin)
    {
        plugin.render (makeConstant (0.0f, 0.0f, defaultBlockSize));
        plugin.restoreState (plugin.saveState());
    }

    TEST (HostedSwitches, ValuesBetweenZeroAndOneAreHeldAsZeroOrOne)
    {
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);

        struct Case { float written, expected; };

        for (const auto index : switchIndices)
        {
            for (const auto& c : { Case { 0.7f, 1.0f }, Case { 0.3f, 0.0f }, Case { 0.5f, 1.0f }, Case { 0.2f, 0.0f } })
            {
                SCOPED_TRACE (plugin->getParameter (index)->getName (64) + " <- " + juce::String (c.written));
                plugin->getParameter (index)->setValue (c.written);
                processAndSync (*plugin);

                EXPECT_EQ (plugin->getParameter (index)->getValue(), c.expected);
            }
        }
    }

    // What a plug-in validator does, in random order: values written by earlier steps, save,
    // random values written to every parameter in some order, restore.
    TEST (HostedSwitches, RestoreBringsBackEveryParameterExactlyAfterRandomWrites)
    {
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);

        std::mt19937 random (1216);
        std::uniform_real_distribution<float> anyValue (0.0f, 1.0f);
        std::vector<int> order (numParameters);
        std::iota (order.begin(), order.end(), 0);

        for (int round = 0; round < 40; ++round)
        {
            SCOPED_TRACE (round);
            std::shuffle (order.begin(), order.end(), random);

            for (const auto index : order)
                plugin->getParameter (index)->setValue (anyValue (random));

            processAndSync (*plugin);
            const auto saved = plugin->saveState();
            const auto expected = hostValues (*plugin);

            for (const auto index : switchIndices)
                EXPECT_TRUE (expected[(size_t) index] == 0.0f || expected[(size_t) index] == 1.0f);

            std::shuffle (order.begin(), order.end(), random);

            for (const auto index : order)
                plugin->getParameter (index)->setValue (anyValue (random));

            plugin->render (makeConstant (0.0f, 0.0f, defaultBlockSize));
            plugin->restoreState (saved);

            EXPECT_EQ (hostValues (*plugin), expected);
        }
    }
}
