// Several instances of the plug-in with their windows open in one host, which (like a DAW)
// has one run loop for all plug-in windows: closing one window and deleting its instance must
// leave the other window alive: repainting as the audio moves, and taking keys. Needs an X
// display with synthetic input (Xvfb will do).
#include "HostedEditorSupport.h"
#include "host/EditorSession.h"
#include "host/X11Support.h"

namespace
{
    using namespace E2E;

    /** An instance with its window open, fed audio between slices of the message loop. */
    struct OpenInstance
    {
        OpenInstance() : plugin (loadPlugin())
        {
            if (plugin == nullptr)
                return;

            audio = std::make_unique<AudioFeed> (*plugin);
            session = std::make_unique<EditorSession> (plugin->getInstance());
        }

        bool isOpen() const     { return session != nullptr && session->isOpen(); }
        void feedSlice()        { audio->feedSlice(); }

        std::unique_ptr<HostedPlugin> plugin;
        std::unique_ptr<AudioFeed> audio;
        std::unique_ptr<EditorSession> session;
    };

    TEST (HostedEditorInstances, ClosingOneWindowLeavesTheOtherRepaintingAndTakingKeys)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        auto first = std::make_unique<OpenInstance>();
        OpenInstance second;
        ASSERT_TRUE (first->isOpen() && second.isOpen());

        const auto feedBoth = [&] { first->feedSlice(); second.feedSlice(); };
        const auto feedSecond = [&] { second.feedSlice(); };
        auto& window = *second.session;

        window.run (600, feedBoth);
        const auto bothOpen = window.capture();
        window.run (300, feedBoth);
        ASSERT_TRUE (bothOpen.isValid());
        const auto area = bothOpen.getBounds();
        ASSERT_GT (countDifferingPixels (bothOpen, window.capture(), area), area.getWidth())
            << "the second window does not move with the audio even before the first closes";

        // The host closes the first window and deletes its instance.
        first->session->close();
        first.reset();

        window.run (300, feedSecond);
        const auto afterClosing = window.capture();
        window.run (300, feedSecond);
        const auto later = window.capture();
        ASSERT_TRUE (afterClosing.isValid() && later.isValid());
        EXPECT_GT (countDifferingPixels (afterClosing, later, area), area.getWidth())
            << "the remaining window stopped repainting when the other one closed";

        // As a user does: a click in the window's margin gives it the keyboard focus, then W
        // switches to compact mode, where the view takes the header's strip.
        ASSERT_TRUE (X11Support::clickAt (window.getNativeWindowHandle(), 4, area.getHeight() / 2))
            << "the key check needs synthetic input (XTEST)";
        window.run (100, feedSecond);
        ASSERT_TRUE (X11Support::typeCharacter ('w'));
        window.run (300, feedSecond);

        const juce::Rectangle<int> headerArea (12, 0, area.getWidth() - 24, 40);
        EXPECT_GT (countDifferingPixels (later, window.capture(), headerArea), headerArea.getWidth())
            << "the remaining window did not take the key";
    }
}
