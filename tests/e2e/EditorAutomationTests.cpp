// Host automation of the two part switches, written on the host's audio thread while the window
// is open in compact mode (key W hides the footer that holds the switches): the views still show
// the parts that the parameters switch on. Needs an X display with XTEST (Xvfb has it).
#include "HostedEditorSupport.h"
#include "host/EditorSession.h"
#include "host/X11Support.h"

#include <thread>

namespace
{
    using namespace E2E;

    struct ViewCase
    {
        const char* name;
        const char* keys;   // typed into the window: W (compact mode), V (the oscilloscope)
    };

    TEST (HostedEditorAutomation, ViewsFollowBothPartSwitchesWhileTheFooterIsHidden)
    {
        if (! X11Support::hasDisplay() || ! X11Support::canSendInput())
            GTEST_SKIP() << "needs an X display with XTEST: run under xvfb-run";

        for (const auto& view : { ViewCase { "spectrum", "w" }, ViewCase { "oscilloscope", "wv" } })
        {
            SCOPED_TRACE (view.name);
            settingsFile().deleteFile();
            const auto plugin = loadPlugin();
            ASSERT_NE (plugin, nullptr);
            AudioFeed audio (*plugin);

            EditorSession session (plugin->getInstance());
            ASSERT_TRUE (session.isOpen()) << session.getError();
            auto* window = session.getNativeWindowHandle();
            const auto feed = [&] { audio.feedSlice(); };
            session.run (300, feed);

            // A click in the window's margin gives it the keyboard focus; the views take in a
            // second of audio and are frozen (key Z), so that only the part switches change them.
            ASSERT_TRUE (X11Support::clickAt (window, 4, 300));
            session.run (100, feed);

            for (auto* key = view.keys; *key != 0; ++key)
            {
                ASSERT_TRUE (X11Support::typeCharacter (*key));
                session.run (100, feed);
            }

            session.run (1000, feed);
            ASSERT_TRUE (X11Support::typeCharacter ('z'));
            session.run (100, feed);
            ASSERT_TRUE (X11Support::movePointerOutside (session.capture().getBounds()));
            session.run (300);

            const auto bothShown = session.capture();
            ASSERT_TRUE (bothShown.isValid());
            const juce::Rectangle<int> viewArea (0, 0, bothShown.getWidth(), bothShown.getHeight() - 24);

            // The host writes the parameter and processes a block on its audio thread.
            const auto automate = [&] (int index, float value)
            {
                std::thread ([&] { plugin->getParameter (index)->setValue (value); audio.feedSlice(); }).join();
                session.run (100);
                return session.capture();
            };

            for (const auto index : { midIndex, sideIndex })
            {
                SCOPED_TRACE (index == midIndex ? "mid" : "side");

                const auto switchedOff = automate (index, 0.0f);
                const auto switchedOn = automate (index, 1.0f);
                ASSERT_TRUE (switchedOff.isValid() && switchedOn.isValid());

                const auto hidden = countDifferingPixels (bothShown, switchedOff, viewArea);
                EXPECT_GT (hidden, 500) << "the view still draws the part switched off";
                EXPECT_LT (countDifferingPixels (bothShown, switchedOn, viewArea), hidden / 20)
                    << "the view does not draw the part switched on again";
            }
        }
    }
}
