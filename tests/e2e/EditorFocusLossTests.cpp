// The plug-in's window loses the keyboard focus after the frame around the host's window has
// gone, as a window manager's frame goes with the window inside it: the plug-in's requests
// on windows that no longer exist fail, and none of those X errors may reach the host's error
// handler (GDK's, in a GTK host, ends the host). Needs an X display with synthetic input
// (Xvfb will do).
#include "HostXErrorHandler.h"
#include "HostedEditorSupport.h"
#include "X11Observation.h"
#include "host/EditorSession.h"
#include "host/X11Support.h"

namespace
{
    using namespace E2E;

    TEST (HostedEditorFocus, LostAfterTheFrameAroundTheHostWindowWentRaisesNoErrorInTheHost)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        ASSERT_TRUE (X11Support::canSendInput()) << "the test clicks into the window: it needs synthetic input (XTEST)";

        auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        AudioFeed audio (*plugin);
        const auto feed = [&] { audio.feedSlice(); };

        auto session = std::make_unique<EditorSession> (plugin->getInstance());
        ASSERT_TRUE (session->isOpen()) << session->getError();
        auto* const hostWindow = session->getNativeWindowHandle();
        const auto area = session->getEditor()->getBounds();

        X11Observation::WindowFrame frame (hostWindow, area);
        ASSERT_TRUE (frame.isValid());
        session->run (300, feed);

        // As a user does: a click into the plug-in's window gives it the focus.
        ASSERT_TRUE (X11Support::clickAt (hostWindow, 4, area.getHeight() / 2));
        session->run (200, feed);
        ASSERT_TRUE (X11Observation::isFocusBelow (hostWindow)) << "the click did not give the plug-in's window the focus";

        const HostXErrorHandler hostHandler (juce::Array<void*> { frame.getConnection() });

        // The frame goes with the windows inside it; the focus leaves the plug-in's window and
        // the host's run loop hands the plug-in its events. Then the host closes the editor.
        frame.destroy();
        session->run (500, feed);
        session.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

        EXPECT_TRUE (hostHandler.isInPlace()) << "the plug-in left another X error handler in place of the host's";
        EXPECT_TRUE (hostHandler.getPluginErrors().isEmpty())
            << "X errors of the plug-in reached the host's handler:\n" << hostHandler.getPluginErrors().joinIntoString ("\n");
    }
}
