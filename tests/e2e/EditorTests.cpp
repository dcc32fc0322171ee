// The editor as a host shows it: created through the VST3 boundary, embedded in a window of
// the host's, drawn by the plug-in. Needs an X display (the test script runs under Xvfb).
#include "E2ETestSupport.h"
#include "host/EditorSnapshot.h"
#include "host/X11Support.h"

#include <set>

namespace
{
    using namespace E2E;

    constexpr int timeoutMs = 10000;

    int countDistinctColours (const juce::Image& image)
    {
        std::set<juce::uint32> colours;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                colours.insert (image.getPixelAt (x, y).getARGB());

        return static_cast<int> (colours.size());
    }

    TEST (HostedEditor, OpensDrawsAndClosesRepeatedly)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);

        // A host opens and closes the window any number of times on one instance.
        for (int round = 0; round < 2; ++round)
        {
            SCOPED_TRACE (round);
            juce::String error;
            const auto image = EditorSnapshot::capture (plugin->getInstance(), timeoutMs, error);
            ASSERT_TRUE (image.isValid()) << error;

            EXPECT_GT (image.getWidth(), 100);
            EXPECT_GT (image.getHeight(), 100);
            EXPECT_GT (countDistinctColours (image), 8) << "the editor drew next to nothing";

            const auto file = getOutputFolder().getChildFile ("e2e-hosted-editor.png");
            ASSERT_TRUE (EditorSnapshot::writeImage (image, file, error)) << error;
            EXPECT_GT (file.getSize(), 0);
        }

        // The processor lives on after the editor is gone.
        setParameter (*plugin, sideIndex, "Off");
        expectConstant (renderSettled (*plugin, 0.5f, 0.25f), 0.375f, 0.375f);
    }

    TEST (HostedEditor, OpensWhileTheSidechainIsEnabled)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->setSidechainEnabled (true));

        const auto sidechain = makeConstant (0.3f, -0.3f, static_cast<int> (plugin->getSampleRate()));
        renderSettled (*plugin, 0.5f, 0.25f, &sidechain);

        juce::String error;
        const auto image = EditorSnapshot::capture (plugin->getInstance(), timeoutMs, error);
        ASSERT_TRUE (image.isValid()) << error;

        expectConstant (renderSettled (*plugin, 0.5f, 0.25f, &sidechain), 0.5f, 0.25f);
    }
}
