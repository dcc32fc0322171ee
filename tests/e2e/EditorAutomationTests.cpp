// Host automation of the two part switches, written on the host's audio thread while the window
// is open in compact mode (key W hides the footer that holds the switches): the views still show
// the parts that the parameters switch on. Needs an X display with XTEST (Xvfb has it).
#include "HostedEditorSupport.h"
#include "host/EditorSession.h"
#include "host/X11Support.h"

#include <functional>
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

            // The host writes the parameter and processes a block on its audio thread; the window
            // is captured until it shows what is expected, for at most two seconds (a busy
            // machine may take a few frames).
            const auto automate = [&] (int index, float value, const std::function<bool (int differingPixels)>& isShown)
            {
                std::thread ([&] { plugin->getParameter (index)->setValue (value); audio.feedSlice(); }).join();
                juce::Image image;

                for (int waitedMs = 0; waitedMs < 2000; waitedMs += 100)
                {
                    session.run (100);
                    image = session.capture();

                    if (image.isValid() && isShown (countDifferingPixels (bothShown, image, viewArea)))
                        break;
                }

                return image;
            };

            for (const auto index : { midIndex, sideIndex })
            {
                SCOPED_TRACE (index == midIndex ? "mid" : "side");

                const auto switchedOff = automate (index, 0.0f, [] (int differing) { return differing > 500; });
                ASSERT_TRUE (switchedOff.isValid());
                const auto hidden = countDifferingPixels (bothShown, switchedOff, viewArea);
                const auto switchedOn = automate (index, 1.0f, [&] (int differing) { return differing < hidden / 20; });
                ASSERT_TRUE (switchedOn.isValid());

                EXPECT_GT (hidden, 500) << "the view still draws the part switched off";
                EXPECT_LT (countDifferingPixels (bothShown, switchedOn, viewArea), hidden / 20)
                    << "the view does not draw the part switched on again";
            }
        }
    }
}
