// The plug-in's X error trap: errors of its connection stay with it, errors of any other
// connection reach the handler that was in place, traps nest, and the handler in place before
// is exactly the one in place after. Needs an X display (Xvfb will do).
#include "ui/ScopedXErrorTrap.h"
#include "host/X11Support.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <vector>

namespace
{
    /** The host's handler for the test's duration: it records the connection of each error. */
    class RecordingHostHandler
    {
    public:
        RecordingHostHandler()      { previous = XSetErrorHandler (handle); }
        ~RecordingHostHandler()     { XSetErrorHandler (previous); errors().clear(); }

        static std::vector<::Display*>& errors()
        {
            static std::vector<::Display*> seen;
            return seen;
        }

        static bool isInPlace()     { return XSetErrorHandler (handle) == handle; }

    private:
        static int handle (::Display* display, XErrorEvent*)
        {
            errors().push_back (display);
            return 0;
        }

        XErrorHandler previous = nullptr;
    };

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

    // A request that waits for its reply reports its error within the call.
    void failWithReply (::Display* display)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes (display, 1, &attributes);
    }

    // A request that is only queued reports its error at a later read of the connection.
    void failQueued (::Display* display)
    {
        XMapWindow (display, 1);
    }

    TEST (ScopedXErrorTrap, KeepsItsConnectionsErrorsAndPassesOthersOnNestedOrNot)
    {
        const Connections connections;

        if (! connections.isValid())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        auto* const a = connections.displays[0];
        auto* const b = connections.displays[1];
        auto* const c = connections.displays[2];
        const RecordingHostHandler host;
        auto& hostErrors = RecordingHostHandler::errors();

        {
            ScopedXErrorTrap outer (a);
            failWithReply (a);
            failWithReply (b);
            EXPECT_EQ (outer.getNumErrors(), 1);
            EXPECT_EQ (hostErrors, std::vector<::Display*> { b });

            {
                ScopedXErrorTrap inner (b);
                failWithReply (a);
                failWithReply (b);
                failWithReply (c);
                EXPECT_EQ (inner.getNumErrors(), 1);

                ScopedXErrorTrap innermostOfA (a);
                failWithReply (a);
                EXPECT_EQ (innermostOfA.getNumErrors(), 1);
            }

            EXPECT_EQ (outer.getNumErrors(), 2);
            EXPECT_EQ (hostErrors, (std::vector<::Display*> { b, c }));

            failWithReply (b);
            EXPECT_EQ (hostErrors, (std::vector<::Display*> { b, c, b }));
        }

        EXPECT_TRUE (RecordingHostHandler::isInPlace());
        failWithReply (a);
        EXPECT_EQ (hostErrors, (std::vector<::Display*> { b, c, b, a }));
    }

    TEST (ScopedXErrorTrap, EndingWithSyncKeepsTheErrorsOfRequestsItOnlyQueued)
    {
        const Connections connections;

        if (! connections.isValid())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        auto* const a = connections.displays[0];
        const RecordingHostHandler host;

        {
            const ScopedXErrorTrap trap (a, ScopedXErrorTrap::End::sync);
            failQueued (a);
        }

        XSync (a, False);
        EXPECT_TRUE (RecordingHostHandler::errors().empty());
        EXPECT_TRUE (RecordingHostHandler::isInPlace());
    }
}
