// The open window hidden, minimised or closed by the DAW, through the built bundle: what its
// views still send to the screen, and what becomes of the reference switch (REF) left on. Where
// a window manager takes part the test plays it (Xvfb has none). Needs an X display with XTEST
// and RECORD (Xvfb has both).
#include "HostedEditorSupport.h"
#include "X11Observation.h"
#include "host/EditorSession.h"
#include "host/X11Support.h"

namespace
{
    using namespace E2E;
    using X11Observation::ManagedState;

    // Where REF lies in the footer of a 1100 x 600 window.
    const juce::Rectangle<int> referenceSwitch { 252, 536, 64, 28 };

    bool canDriveWindows()
    {
        return X11Support::hasDisplay() && X11Support::canSendInput();
    }

    /** A plug-in whose side chain carries a signal of its own (0.125, -0.375) beside a main
        input of (0.5, 0.25): the output tells whether REF has put the side chain in its place. */
    struct ReferenceScene
    {
        ReferenceScene()
        {
            settingsFile().deleteFile();
            plugin = loadPlugin();

            if (plugin != nullptr && plugin->setSidechainEnabled (true))
                sidechain = makeConstant (0.125f, -0.375f, static_cast<int> (plugin->getSampleRate() * 0.2));
        }

        bool isReady() const    { return sidechain.getNumSamples() > 0; }

        juce::AudioBuffer<float> renderMix()    { return renderSettled (*plugin, 0.5f, 0.25f, &sidechain); }

        void expectMix()           { expectConstant (renderMix(), 0.5f, 0.25f, 1.0e-5f); }
        void expectSidechain()     { expectConstant (renderMix(), 0.125f, -0.375f, 1.0e-5f); }

        std::unique_ptr<HostedPlugin> plugin;
        juce::AudioBuffer<float> sidechain;
    };

    /** A click in the window's margin gives it the keyboard focus, then key R switches REF on;
        the host's audio goes on meanwhile. */
    void switchReferenceOnByKey (EditorSession& session, const std::function<void()>& renderMix)
    {
        ASSERT_TRUE (X11Support::clickAt (session.getNativeWindowHandle(), 4, 300));
        session.run (100, renderMix);
        ASSERT_TRUE (X11Support::typeCharacter ('r'));
        session.run (100, renderMix);
    }

    /** The images that the window sends to the screen during half a second of the host's audio,
        once the editor has had a tick (200 ms) to notice the window's new state. */
    int countUploadsAfterSettling (EditorSession& session, X11Observation::ImageUploadCounter& uploads,
                                   const std::function<void()>& audio)
    {
        session.run (300, [&] { audio(); uploads.poll(); });
        uploads.reset();
        session.run (500, [&] { audio(); uploads.poll(); });
        return uploads.getCount();
    }

    // A DAW hides the plug-in's window by unmapping its own window around it and keeps the
    // editor; what the window still sends to the screen shows whether its views keep working.
    TEST (HostedEditorHidden, WindowHiddenByTheHostPaintsNothingUntilShownAgain)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        settingsFile().deleteFile();
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        AudioFeed audio (*plugin);
        const auto feed = [&] { audio.feedSlice(); };

        EditorSession session (plugin->getInstance());
        ASSERT_TRUE (session.isOpen()) << session.getError();
        session.run (300, feed);

        auto* window = session.getNativeWindowHandle();
        X11Observation::ImageUploadCounter uploads (window);

        if (! uploads.isValid())
            GTEST_SKIP() << "the X server cannot record requests (no RECORD extension)";

        EXPECT_GT (countUploadsAfterSettling (session, uploads, feed), 0) << "shown";

        ASSERT_TRUE (X11Observation::setMapped (window, false));
        EXPECT_EQ (countUploadsAfterSettling (session, uploads, feed), 0) << "hidden by the host";

        ASSERT_TRUE (X11Observation::setMapped (window, true));
        EXPECT_GT (countUploadsAfterSettling (session, uploads, feed), 0) << "shown again";
    }

    // A bounce or export runs with the window closed: the output is the mix again, not the
    // side chain that REF put in its place.
    TEST (HostedEditorHidden, ClosingTheWindowSwitchesTheReferenceOff)
    {
        if (! canDriveWindows())
            GTEST_SKIP() << "needs an X display with XTEST: run under xvfb-run";

        ReferenceScene scene;
        ASSERT_TRUE (scene.isReady()) << "no plug-in with a side chain";
        auto& plugin = scene.plugin;
        const auto renderMix = [&] { return scene.renderMix(); };

        {
            EditorSession session (plugin->getInstance());
            ASSERT_TRUE (session.isOpen()) << session.getError();
            session.run (300, [&] { renderMix(); });
            switchReferenceOnByKey (session, [&] { renderMix(); });

            scene.expectSidechain();
        }

        scene.expectMix();
    }

    // Some DAWs' close buttons only hide the window and keep the editor: the output goes back to
    // the mix as when the window closes, and the window shows REF off when it comes back. Here
    // no window manager takes part: the DAW's window is simply unmapped.
    TEST (HostedEditorHidden, WindowHiddenByTheHostSwitchesTheReferenceOff)
    {
        if (! canDriveWindows())
            GTEST_SKIP() << "needs an X display with XTEST: run under xvfb-run";

        ReferenceScene scene;
        ASSERT_TRUE (scene.isReady()) << "no plug-in with a side chain";
        auto& plugin = scene.plugin;
        const auto renderMix = [&] { return scene.renderMix(); };

        EditorSession session (plugin->getInstance());
        ASSERT_TRUE (session.isOpen()) << session.getError();
        auto* window = session.getNativeWindowHandle();
        session.run (300, [&] { renderMix(); });
        const auto referenceOff = session.capture();

        switchReferenceOnByKey (session, [&] { renderMix(); });
        scene.expectSidechain();

        const auto referenceOn = session.capture();
        ASSERT_TRUE (referenceOff.isValid() && referenceOn.isValid());
        const auto switchedOn = countDifferingPixels (referenceOff, referenceOn, referenceSwitch);
        ASSERT_GT (switchedOn, 50) << "REF does not show on";

        ASSERT_TRUE (X11Observation::setMapped (window, false));
        session.run (1000, [&] { renderMix(); });
        scene.expectMix();

        ASSERT_TRUE (X11Observation::setMapped (window, true));
        session.run (300, [&] { renderMix(); });
        const auto shownAgain = session.capture();
        ASSERT_TRUE (shownAgain.isValid());
        EXPECT_LT (countDifferingPixels (referenceOff, shownAgain, referenceSwitch), switchedOn / 10) << "REF still shows on";
    }

    /** The DAW's window, managed by a window manager, taken off the screen: by the window
        manager (the frame it put around the window, or the window itself where there is no
        frame) or by the DAW itself (its own window, hiding it), with the state that the window
        manager records on the window before and after (answering the DAW's unmap, maybe late). */
    struct TakenOffCase
    {
        const char* what;
        bool framed;
        ManagedState before;
        bool dawUnmaps;
        ManagedState after;
        int windowManagerDelayMs;
        bool keepsReference;
    };

    // Minimising the DAW or looking at another virtual desktop unmaps its windows too: the views
    // stop, but the user comes back to REF as they left it. Only the DAW hiding the window
    // (withdrawing it, in the window manager's terms) gives the output back to the mix.
    TEST (HostedEditorHidden, OnlyTheDawHidingTheWindowSwitchesTheReferenceOff)
    {
        if (! canDriveWindows())
            GTEST_SKIP() << "needs an X display with XTEST: run under xvfb-run";

        using State = ManagedState;
        const TakenOffCase cases[] {
            { "minimised", true, State::iconic, false, State::iconic, 0, true },
            { "on another virtual desktop", true, State::normal, false, State::normal, 0, true },
            { "minimised by a window manager without frames", false, State::iconic, false, State::iconic, 0, true },
            { "hidden by the DAW, then WithdrawnState", true, State::normal, true, State::withdrawn, 0, false },
            { "hidden by the DAW, then WM_STATE removed", false, State::normal, true, State::none, 0, false },
            { "hidden by the DAW, the window manager 400 ms late", true, State::normal, true, State::none, 400, false },
        };

        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            ReferenceScene scene;
            ASSERT_TRUE (scene.isReady()) << "no plug-in with a side chain";
            const auto renderMix = [&] { scene.renderMix(); };

            // The frame goes after the window inside it.
            std::unique_ptr<X11Observation::WindowFrame> frame;
            EditorSession session (scene.plugin->getInstance());
            ASSERT_TRUE (session.isOpen()) << session.getError();
            auto* window = session.getNativeWindowHandle();

            if (c.framed)
            {
                frame = std::make_unique<X11Observation::WindowFrame> (window, session.getEditor()->getBounds());
                ASSERT_TRUE (frame->isValid());
            }

            ASSERT_TRUE (X11Observation::setManagedState (window, State::normal));
            session.run (300, renderMix);
            const auto referenceOff = session.capture();

            switchReferenceOnByKey (session, renderMix);
            scene.expectSidechain();

            const auto referenceOn = session.capture();
            ASSERT_TRUE (referenceOff.isValid() && referenceOn.isValid());
            const auto switchedOn = countDifferingPixels (referenceOff, referenceOn, referenceSwitch);
            ASSERT_GT (switchedOn, 50) << "REF does not show on";

            X11Observation::ImageUploadCounter uploads (window);

            if (! uploads.isValid())
                GTEST_SKIP() << "the X server cannot record requests (no RECORD extension)";

            ASSERT_TRUE (X11Observation::setManagedState (window, c.before));
            ASSERT_TRUE (X11Observation::setMapped (c.dawUnmaps || frame == nullptr ? window : frame->getWindow(), false));

            if (c.windowManagerDelayMs > 0)
                session.run (c.windowManagerDelayMs, renderMix);

            // The window manager answers the DAW's unmap, and takes the empty frame away.
            ASSERT_TRUE (X11Observation::setManagedState (window, c.after));

            if (c.dawUnmaps && frame != nullptr)
            {
                ASSERT_TRUE (X11Observation::setMapped (frame->getWindow(), false));
            }

            // A second from the window manager's last step.
            EXPECT_EQ (countUploadsAfterSettling (session, uploads, renderMix), 0) << "the views still paint";
            session.run (200, renderMix);

            if (c.keepsReference)
                scene.expectSidechain();
            else
                scene.expectMix();

            // Shown again, as the window manager restores a window.
            ASSERT_TRUE (X11Observation::setManagedState (window, State::normal));
            ASSERT_TRUE (X11Observation::setMapped (window, true));

            if (frame != nullptr)
            {
                ASSERT_TRUE (X11Observation::setMapped (frame->getWindow(), true));
            }

            EXPECT_GT (countUploadsAfterSettling (session, uploads, renderMix), 0) << "the views do not draw again";

            const auto shownAgain = session.capture();
            ASSERT_TRUE (shownAgain.isValid());
            EXPECT_LT (countDifferingPixels (c.keepsReference ? referenceOn : referenceOff, shownAgain, referenceSwitch),
                       switchedOn / 10) << (c.keepsReference ? "REF no longer shows on" : "REF still shows on");

            if (c.keepsReference)
                scene.expectSidechain();
        }
    }
}
