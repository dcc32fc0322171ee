// The plug-in's X error trap on several threads at once: a host without a run loop calls the
// view on its own thread while JUCE's message thread runs the window's timers, and both trap
// JUCE's connection. Needs an X display (Xvfb will do).
#include "ChildProcess.h"
#include "ui/ScopedXErrorTrap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <dlfcn.h>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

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

// The dynamic loader holds its own lock while it runs a library's constructors. One thread
// loads a library whose constructor traps, while another begins the process's first trap, which
// asks the loader to keep the plug-in's library resident: had it asked holding the registry's
// lock, each thread would wait for the other's lock for ever.
namespace
{
    constexpr const char* loadingVariable = "QVEXTREL_TRAP_WHILE_A_LIBRARY_LOADS";
    constexpr const char* loadingTest = "ScopedXErrorTrapConcurrency.FirstTrapWhileALibraryLoadsInThisProcess";

    struct LoadingLibrary
    {
        ::Display* display = nullptr;
        std::atomic<bool> constructorRunning { false };
        std::atomic<int> constructorErrors { -1 };
    };

    LoadingLibrary loading;
}

// Called by the constructor of tests/concurrency/fixtures/TrappingLibrary.cpp.
extern "C" void qvextrelWhileTheLoaderRunsAConstructor()
{
    if (loading.display == nullptr)
        return;

    loading.constructorRunning = true;

    // Time for the other thread's first trap to reach the loader.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));

    const ScopedXErrorTrap trap (loading.display, ScopedXErrorTrap::End::sync);
    XErrorTrapTestSupport::failWithReply (loading.display);
    loading.constructorErrors = trap.getNumErrors();
}

namespace
{
    TEST (ScopedXErrorTrapConcurrency, FirstTrapWhileAnotherThreadLoadsALibraryThatTraps)
    {
        if (! X11Support::hasDisplay())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        EXPECT_EQ (ChildProcess::runTestAfresh (loadingTest, loadingVariable, "1"), 0)
            << "the test in the fresh process failed (1) or a signal ended it (-1; SIGALRM: a deadlock)";
    }

    // The first trap of its process, so that it is the one that asks the loader.
    TEST (ScopedXErrorTrapConcurrency, FirstTrapWhileALibraryLoadsInThisProcess)
    {
        if (std::getenv (loadingVariable) == nullptr)
            GTEST_SKIP() << "runs in a fresh process started by FirstTrapWhileAnotherThreadLoadsALibraryThatTraps";

        ::alarm (30);   // a deadlock ends the process

        const Connections connections;
        ASSERT_TRUE (connections.isValid());
        const HostHandler host;
        loading.display = connections.displays[1];

        void* library = nullptr;
        std::thread loader ([&library] { library = dlopen (QVEXTREL_TRAPPING_LIBRARY, RTLD_NOW | RTLD_LOCAL); });

        while (! loading.constructorRunning)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));

        int errors = -1;

        {
            const ScopedXErrorTrap trap (connections.displays[0], ScopedXErrorTrap::End::sync);
            failWithReply (connections.displays[0]);
            errors = trap.getNumErrors();
        }

        loader.join();
        ::alarm (0);

        ASSERT_NE (library, nullptr) << dlerror();
        dlclose (library);
        EXPECT_EQ (errors, 1);
        EXPECT_EQ (loading.constructorErrors, 1);
        EXPECT_TRUE (HostHandler::errors().empty());
    }
}
