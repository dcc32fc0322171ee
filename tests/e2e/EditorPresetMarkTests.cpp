// The header's modified mark ("Init*") through the built bundle, with the host writing values as
// Ardour 7.3 does: it keeps its own copy of each value and writes that copy back (Lua, its
// generic controls, a stopped transport's controller updates), through the edit controller and
// the audio thread's parameter queue at once. Its copy of a Gain the plug-in rounded to its
// 0.1 dB step is not the normalised value the plug-in reports, so JUCE's wrapper passes the
// write on, though the Gain stays what it was. Needs an X display (Xvfb will do).
#include "HostedEditorSupport.h"
#include "host/EditorSession.h"
#include "host/X11Support.h"

namespace
{
    using namespace E2E;

    TEST (HostedEditorPresetMark, HostWritesThatLeaveTheGainAsItWasShowNoMark)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        settingsFile().deleteFile();
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        AudioFeed audio (*plugin);
        const auto feed = [&] { audio.feedSlice(); };
        auto* gain = plugin->getParameter (gainIndex);

        // The project's Gain before the window opens: the host's 0.3456, which the plug-in
        // holds as -35.1 dB (normalised 0.345833...).
        gain->setValue (0.3456f);
        feed();
        ASSERT_EQ (gain->getCurrentValueAsText(), "-35.1");

        EditorSession session (plugin->getInstance(), EditorSession::Pointer::keptAway);
        ASSERT_TRUE (session.isOpen()) << session.getError();
        session.run (600, feed);
        const auto unmarked = session.capture();
        ASSERT_TRUE (unmarked.isValid());
        const juce::Rectangle<int> header (0, 0, unmarked.getWidth(), 48);

        // Written on the message thread, as Ardour's GUI does: the controller gets it at once,
        // the processor with the next block. The editor's timer renews the label every 200 ms.
        const auto hostWrites = [&] (float value)
        {
            gain->setValue (value);
            session.run (600, feed);
            return session.capture();
        };

        for (const auto value : { 0.3456f, 0.3457f, 0.3456f })
        {
            const auto image = hostWrites (value);
            ASSERT_TRUE (image.isValid());
            EXPECT_EQ (gain->getCurrentValueAsText(), "-35.1");
            EXPECT_EQ (countDifferingPixels (unmarked, image, header), 0)
                << "the header changed after the host wrote " << value << ", which leaves the Gain at -35.1 dB";
        }

        const auto changed = hostWrites (0.5f);
        ASSERT_TRUE (changed.isValid());
        EXPECT_GT (countDifferingPixels (unmarked, changed, header), 0) << "a real change of the Gain shows no mark";
    }
}
