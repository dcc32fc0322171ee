// The plug-in's X error trap: errors of its connections stay with it, errors of any other
// connection reach the handler that was in place, traps nest, and the handler in place before
// is the one in place after, unless someone else installed one meanwhile. Needs an X display
// (Xvfb will do). The traps of several threads are in the concurrency suite.
#include "ui/ScopedXErrorTrap.h"

#include <gtest/gtest.h>

#include <optional>

// After GoogleTest, whose names Xlib's macros would replace.
#include "ui/XErrorTrapTestSupport.h"

namespace
{
    using namespace XErrorTrapTestSupport;

    TEST (ScopedXErrorTrap, KeepsItsConnectionsErrorsAndPassesOthersOnNestedOrNot)
    {
        const Connections connections;

        if (! connections.isValid())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        auto* const a = connections.displays[0];
        auto* const b = connections.displays[1];
        auto* const c = connections.displays[2];
        const HostHandler host;

        {
            ScopedXErrorTrap outer (a);
            failWithReply (a);
            failWithReply (b);
            EXPECT_EQ (outer.getNumErrors(), 1);
            EXPECT_EQ (HostHandler::errors(), std::vector<::Display*> { b });

            {
                ScopedXErrorTrap inner (b);
                failWithReply (a);
                failWithReply (b);
                failWithReply (c);
                EXPECT_EQ (inner.getNumErrors(), 1);

                // Both traps of the connection see its error.
                ScopedXErrorTrap nestedOfA (a);
                failWithReply (a);
                EXPECT_EQ (nestedOfA.getNumErrors(), 1);
            }

            EXPECT_EQ (outer.getNumErrors(), 3);
            EXPECT_EQ (HostHandler::errors(), (std::vector<::Display*> { b, c }));

            failWithReply (b);
            EXPECT_EQ (HostHandler::errors(), (std::vector<::Display*> { b, c, b }));
        }

        EXPECT_TRUE (HostHandler::isInPlace());
        failWithReply (a);
        EXPECT_EQ (HostHandler::errors(), (std::vector<::Display*> { b, c, b, a }));
    }

    TEST (ScopedXErrorTrap, EndingWithSyncKeepsTheErrorsOfRequestsItOnlyQueued)
    {
        const Connections connections;

        if (! connections.isValid())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        auto* const a = connections.displays[0];
        const HostHandler host;

        {
            const ScopedXErrorTrap trap (a, ScopedXErrorTrap::End::sync);
            failQueued (a);
        }

        XSync (a, False);
        EXPECT_TRUE (HostHandler::errors().empty());
        EXPECT_TRUE (HostHandler::isInPlace());
    }

    // Another client installs its handler during a trap and keeps the trap's handler as the one
    // to pass errors on to: its handler stays after the trap, and through the trap's handler
    // the errors it passes on reach the host's handler again.
    TEST (ScopedXErrorTrap, LeavesInPlaceAHandlerThatSomeoneElseInstalledDuringIt)
    {
        const Connections connections;

        if (! connections.isValid())
            GTEST_SKIP() << "no X display: run under xvfb-run";

        auto* const a = connections.displays[0];
        const HostHandler host;
        std::optional<ScopedXErrorTrap> trap { std::in_place, a };

        const OtherClientsHandler otherClient;
        failWithReply (a);
        EXPECT_EQ (trap->getNumErrors(), 1);

        trap.reset();
        EXPECT_TRUE (OtherClientsHandler::isInPlace());

        failWithReply (a);
        EXPECT_EQ (OtherClientsHandler::errors(), (std::vector<::Display*> { a, a }));
        EXPECT_EQ (HostHandler::errors(), std::vector<::Display*> { a });
    }
}
