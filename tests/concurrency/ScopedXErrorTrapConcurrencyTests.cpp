// The plug-in's X error trap on several threads at once: a host without a run loop calls the
// view on its own thread while JUCE's message thread runs the window's timers, and both trap
// JUCE's connection. Needs an X display (Xvfb will do).
#include "ui/ScopedXErrorTrap.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// After GoogleTest, whose names Xlib's macros would replace.
#include "ui/XErrorTrapTestSupport.h"

namespace
{
    using namespace XErrorTrapTestSupport;

    /** A thread that runs the steps the test gives it, one at a time, each finished before the
        test goes on: the test decides the order in which traps begin and end on two threads. */
    class StepThread
    {
    public:
        StepThread() = default;

        ~StepThread()
        {
            run ({});
            thread.join();
        }

        void run (std::function<void()> step)
        {
            std::unique_lock lock (mutex);
            pending = std::move (step);
            hasPending = true;
            changed.notify_all();
            changed.wait (lock, [this] { return ! hasPending; });
        }

    private:
        void serve()
        {
            for (bool stopping = false; ! stopping;)
            {
                std::unique_lock lock (mutex);
                changed.wait (lock, [this] { return hasPending; });
                stopping = pending == nullptr;

                if (! stopping)
                    pending();

                hasPending = false;
                changed.notify_all();
            }
        }

        std::mutex mutex;
        std::condition_variable changed;
        std::function<void()> pending;
        bool hasPending = false;
        std::thread thread { [this] { serve(); } };
    };

    TEST (ScopedXErrorTrapConcurrency, TrapsOfTwoThreadsEndingOutOfOrderPutTheHostsHandlerBack)
    {
        const Connections connections;

        if (! connections.isValid())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        auto* const a = connections.displays[0];
        auto* const b = connections.displays[1];
        auto* const c = connections.displays[2];
        const HostHandler host;

        std::optional<ScopedXErrorTrap> firstTrap, secondTrap;
        int firstErrors = -1, secondErrors = -1;
        StepThread first, second;

        first.run ([&] { firstTrap.emplace (a); });
        second.run ([&] { secondTrap.emplace (b); });
        first.run ([&] { failWithReply (a); failWithReply (c); });
        second.run ([&] { failWithReply (b); });

        // The first trap ends before the second, which goes on alone.
        first.run ([&] { firstErrors = firstTrap->getNumErrors(); firstTrap.reset(); });
        second.run ([&]
        {
            failWithReply (a);
            failWithReply (b);
            secondErrors = secondTrap->getNumErrors();
            secondTrap.reset();
        });

        failWithReply (c);

        EXPECT_EQ (firstErrors, 1);
        EXPECT_EQ (secondErrors, 2);
        EXPECT_EQ (HostHandler::errors(), (std::vector<::Display*> { c, a, c }));
        EXPECT_TRUE (HostHandler::isInPlace());
    }

    // Traps begin and end on two threads as they come, while a third thread's errors on the
    // host's own connection reach the host's handler, whether a trap is being installed,
    // removed or active.
    TEST (ScopedXErrorTrapConcurrency, TrapsOfThreadsAtOnceKeepTheirErrorsAndPassTheHostsOn)
    {
        const Connections connections;

        if (! connections.isValid())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        auto* const c = connections.displays[2];
        const HostHandler host;
        constexpr int rounds = 200;
        int wrongCounts[2] {};

        {
            std::thread trapping[2];

            for (int i = 0; i < 2; ++i)
            {
                trapping[i] = std::thread ([&, i]
                {
                    auto* const own = connections.displays[i];

                    for (int round = 0; round < rounds; ++round)
                    {
                        const ScopedXErrorTrap trap (own, i == 0 ? ScopedXErrorTrap::End::leaveQueued
                                                                 : ScopedXErrorTrap::End::sync);
                        failWithReply (own);

                        if (trap.getNumErrors() != 1)
                            ++wrongCounts[i];
                    }
                });
            }

            for (int round = 0; round < rounds; ++round)
                failWithReply (c);

            for (auto& thread : trapping)
                thread.join();
        }

        EXPECT_EQ (wrongCounts[0], 0);
        EXPECT_EQ (wrongCounts[1], 0);
        EXPECT_EQ (HostHandler::errors(), std::vector<::Display*> (rounds, c));
        EXPECT_TRUE (HostHandler::isInPlace());
    }
}
