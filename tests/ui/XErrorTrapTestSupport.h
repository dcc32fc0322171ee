#pragma once

// What the tests of the plug-in's X error trap share: handlers that record the errors they get
// (on any thread), connections to the display, and requests that fail.
#include "host/X11Support.h"

#include <X11/Xlib.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace XErrorTrapTestSupport
{
    /** An X error handler installed for the test's duration, which records the connection of
        each error it gets. Passing on, it then gives the error to the handler it replaced, as a
        client that installs a handler of its own during a trap may. */
    template <bool passesOn>
    class RecordingHandler
    {
    public:
        RecordingHandler()      { state().previous = XSetErrorHandler (handle); }

        ~RecordingHandler()
        {
            XSetErrorHandler (state().previous);
            const std::scoped_lock lock (state().mutex);
            state().seen.clear();
        }

        static std::vector<::Display*> errors()
        {
            const std::scoped_lock lock (state().mutex);
            return state().seen;
        }

        /** Whether this is the process's handler (looked up without changing it). */
        static bool isInPlace()
        {
            auto* const installed = XSetErrorHandler (handle);
            XSetErrorHandler (installed);
            return installed == handle;
        }

        RecordingHandler (const RecordingHandler&) = delete;
        RecordingHandler& operator= (const RecordingHandler&) = delete;

    private:
        struct State
        {
            std::mutex mutex;
            std::vector<::Display*> seen;
            std::atomic<XErrorHandler> previous { nullptr };
        };

        static State& state()
        {
            static State instance;
            return instance;
        }

        static int handle (::Display* display, XErrorEvent* error)
        {
            {
                const std::scoped_lock lock (state().mutex);
                state().seen.push_back (display);
            }

            if constexpr (passesOn)
                return state().previous.load() (display, error);
            else
                return 0;
        }
    };

    /** The host's handler, which the process had before any trap. */
    using HostHandler = RecordingHandler<false>;

    /** A handler that another client of Xlib installs, passing errors on. */
    using OtherClientsHandler = RecordingHandler<true>;

    /** Three connections to the display. */
    struct Connections
    {
        Connections()
        {
            for (auto*& display : displays)
                display = X11Support::openDisplay();
        }

        ~Connections()
        {
            for (auto* display : displays)
                if (display != nullptr)
                    XCloseDisplay (display);
        }

        bool isValid() const        { return displays[0] != nullptr && displays[1] != nullptr && displays[2] != nullptr; }

        ::Display* displays[3] {};
    };

    /** A request that waits for its reply reports its error within the call. */
    inline void failWithReply (::Display* display)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, 1, &attributes);
    }

    /** A request that is only queued reports its error at a later read of the connection. */
    inline void failQueued (::Display* display)
    {
        XMapWindow (display, 1);
    }
}
