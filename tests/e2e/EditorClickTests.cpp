// Clicks made as a hand makes them (the pointer moved onto a control, a pause, the button
// pressed, held for 90 ms and released) on the open window, through the built bundle in a host
// that serves the plug-in's file descriptors from its own poll loop, as a DAW's run loop does:
// every click answers at once, however the plug-in's timers talk to the X server in between.
// Needs an X display with XTEST (Xvfb has it).
#include "HostedEditorSupport.h"
#include "X11Observation.h"
#include "host/EditorSession.h"
#include "host/X11Support.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <iostream>
#include <thread>
#include <utility>

namespace
{
    using namespace E2E;

    // Where the controls lie in a 1100 x 600 window: the footer's switches centred at y 550, the
    // analysis pills of the bar below it (SLP, DCY, OVL, FFT, their values) at y 587.
    constexpr int holdX = 553, footerY = 550, hintBarY = 587;
    constexpr int analysisPillXs[] { 690, 806, 923, 1038 };
    const juce::Rectangle<int> holdArea { 520, 538, 70, 24 };

    constexpr int numClicks = 200;
    constexpr int pauseBeforePressMs = 20, holdMs = 90;
    constexpr double answerLimitMs = 100.0, giveUpMs = 1000.0;

    /** The open window of a host whose transport stands (no audio: the views rest and send
        the server nothing), its run loop serving the plug-in. */
    struct ClickedWindow
    {
        explicit ClickedWindow (HostedPlugin& plugin) : session (plugin.getInstance()) {}

        /** Runs the host's loop in short slices until the condition holds or the time is up;
            returns the milliseconds it took, or a negative value when it did not hold. */
        double runUntil (const std::function<bool()>& condition, double limitMs)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();

            for (;;)
            {
                const auto elapsed = juce::Time::getMillisecondCounterHiRes() - start;

                if (condition())
                    return elapsed;

                if (elapsed > limitMs)
                    return -1.0;

                run (2);
            }
        }

        void run (int milliseconds)
        {
            session.run (milliseconds, {}, 2);
        }

        /** Does what a hand does on a thread of its own, whatever the host's loop is doing
            meanwhile: the loop runs until the hand is done. */
        void byHand (const std::function<void()>& handWork)
        {
            std::atomic<bool> done { false };
            std::thread hand ([&] { handWork(); done = true; });
            runUntil ([&] { return done.load(); }, 5000.0);
            hand.join();
        }

        /** Moves onto (x, y), pauses, presses, holds and releases, by hand; beforePress, when
            set, runs on the hand's thread at the end of the pause. Returns when the release was
            sent (Time::getMillisecondCounterHiRes), or a negative value when input failed. */
        double clickLikeAHand (int x, int y, const std::function<void()>& beforePress = {})
        {
            auto* window = session.getNativeWindowHandle();
            double releasedAt = -1.0;

            byHand ([&]
            {
                const auto pause = [] (int ms) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); };

                if (! X11Support::movePointerAsUser (window, x, y))
                    return;

                pause (pauseBeforePressMs);

                if (beforePress)
                    beforePress();

                if (! X11Support::setLeftButtonDown (true))
                    return;

                pause (holdMs);

                if (X11Support::setLeftButtonDown (false))
                    releasedAt = juce::Time::getMillisecondCounterHiRes();
            });

            return releasedAt;
        }

        /** Runs the host's loop until the condition holds or giveUpMs passed since the release;
            returns the milliseconds from the release, or a negative value when it did not hold. */
        double answerAfter (double releasedAt, const std::function<bool()>& condition)
        {
            if (runUntil (condition, giveUpMs) < 0.0)
                return -1.0;

            return juce::Time::getMillisecondCounterHiRes() - releasedAt;
        }

        void* findMenu() const
        {
            return X11Observation::findTopmostWindowOtherThan (session.getNativeWindowHandle());
        }

        juce::Image captureHold() const
        {
            return X11Support::captureWindow (session.getNativeWindowHandle(), holdArea);
        }

        EditorSession session;
    };

    /** Seconds since it began or last restarted. */
    struct PhaseTimer
    {
        double restart()
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            return (now - std::exchange (start, now)) / 1000.0;
        }

        double start = juce::Time::getMillisecondCounterHiRes();
    };

    bool canDriveWindows()
    {
        return X11Support::hasDisplay() && X11Support::canSendInput();
    }

    /** What a series of clicks came to: how many answered late or never, and the slowest. */
    struct Answers
    {
        int late = 0, never = 0;
        double slowestMs = 0.0;

        void add (double ms)
        {
            if (ms < 0.0)
                ++never;
            else if (ms > answerLimitMs)
                ++late;

            slowestMs = juce::jmax (slowestMs, ms);
        }

        /** Every click answered, all but a few (a loaded machine) within answerLimitMs: a
            release held back waits for the next event, which in a resting window never comes. */
        void expectAllAnswered() const
        {
            EXPECT_EQ (never, 0) << describe();
            EXPECT_LE (late, numClicks / 50) << describe();
        }

        juce::String describe() const
        {
            return juce::String (numClicks) + " clicks: " + juce::String (late) + " answered after "
                 + juce::String (answerLimitMs, 0) + " ms, " + juce::String (never) + " not within "
                 + juce::String (giveUpMs, 0) + " ms; slowest answer " + juce::String (slowestMs, 1) + " ms";
        }
    };

    TEST (HostedEditorClicks, EveryClickOnAPillOpensItsMenuAndEveryClickOnASwitchTurnsItAtOnce)
    {
        if (! canDriveWindows())
            GTEST_SKIP() << "no X display with XTEST: run under xvfb-run";

        // The window at its first size, where the controls lie as above.
        settingsFile().deleteFile();
        const auto plugin = loadPlugin();
        ASSERT_NE (plugin, nullptr);
        ClickedWindow window (*plugin);
        ASSERT_TRUE (window.session.isOpen()) << window.session.getError();
        ASSERT_EQ (window.session.getEditor()->getBounds(), juce::Rectangle<int> (1100, 600));
        window.run (500);
        ASSERT_EQ (window.findMenu(), nullptr);

        // Round trips that wait for a busy server are when a release reaches the plug-in's
        // connection unseen by the host's loop: the server is held 3 ms of every 10.
        const X11Observation::BusyServer busyServer (3, 7);
        ASSERT_TRUE (busyServer.isValid());
        PhaseTimer phaseTimer;

        {
            SCOPED_TRACE ("the analysis pills, in turn");
            Answers answers;

            for (int i = 0; i < numClicks; ++i)
            {
                // Pills in turn: a pill opens no menu at the release of the click that closed
                // its previous one, so the next click goes to another.
                const auto releasedAt = window.clickLikeAHand (analysisPillXs[i % 4], hintBarY);
                ASSERT_GE (releasedAt, 0.0);
                const auto ms = window.answerAfter (releasedAt, [&] { return window.findMenu() != nullptr; });
                answers.add (ms);

                if (ms < 0.0)
                {
                    // A release held back shows when the next event comes: the menu opens late.
                    ASSERT_TRUE (X11Support::movePointerAsUser (window.session.getNativeWindowHandle(), analysisPillXs[i % 4], hintBarY - 2));
                    window.run (200);
                }

                if (window.findMenu() != nullptr)
                {
                    bool typed = false;
                    window.byHand ([&] { typed = X11Support::typeKey ("Escape"); });
                    ASSERT_TRUE (typed);
                    ASSERT_GE (window.runUntil ([&] { return window.findMenu() == nullptr; }, giveUpMs), 0.0)
                        << "Escape did not close the menu";
                }
            }

            std::cout << "pills: " << answers.describe() << " (" << juce::String (phaseTimer.restart(), 1) << " s)" << std::endl;
            answers.expectAllAnswered();
        }

        {
            SCOPED_TRACE ("HOLD, which turns at the release");
            Answers answers;

            for (int i = 0; i < numClicks; ++i)
            {
                // Onto the switch, a little aside each time, as a hand never comes back to the
                // same pixel; what it shows before the press, with the pointer over it, is
                // what the release changes.
                juce::Image before;
                const auto releasedAt = window.clickLikeAHand (holdX + (i % 2), footerY, [&] { before = window.captureHold(); });
                ASSERT_GE (releasedAt, 0.0);
                ASSERT_TRUE (before.isValid());
                const auto ms = window.answerAfter (releasedAt, [&]
                {
                    const auto now = window.captureHold();
                    return now.isValid() && countDifferingPixels (before, now, before.getBounds()) > 20;
                });
                answers.add (ms);

                if (ms < 0.0)
                {
                    ASSERT_TRUE (X11Support::movePointerAsUser (window.session.getNativeWindowHandle(), holdX, footerY - 2));
                    window.run (200);
                }
            }

            std::cout << "HOLD: " << answers.describe() << " (" << juce::String (phaseTimer.restart(), 1) << " s)" << std::endl;
            answers.expectAllAnswered();
        }
    }
}
