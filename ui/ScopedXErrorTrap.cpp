#include "ScopedXErrorTrap.h"

#if defined (__linux__) || defined (__FreeBSD__) || defined (__NetBSD__) || defined (__OpenBSD__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
 #include <juce_gui_basics/juce_gui_basics.h>

 #include <atomic>

struct ScopedXErrorTrap::Chain
{
    // The innermost trap; each one links to the trap that was innermost when it began.
    static inline std::atomic<ScopedXErrorTrap*> innermost { nullptr };

    static XErrorHandler toHandler (void (*function)())     { return reinterpret_cast<XErrorHandler> (function); }
    static void (*toFunction (XErrorHandler handler))()     { return reinterpret_cast<void (*)()> (handler); }

    static int handleError (::Display* connection, XErrorEvent* error)
    {
        for (auto* trap = innermost.load(); trap != nullptr; trap = trap->outer)
        {
            if (trap->display == connection)
            {
                ++trap->numErrors;
                return 0;
            }

            // Not ours: to the handler that this trap found in place, unless that is a trap of
            // ours too, which is the next one out.
            if (auto* previous = toHandler (trap->previousHandler); previous != handleError)
                return previous (connection, error);
        }

        return 0;
    }
};

ScopedXErrorTrap::ScopedXErrorTrap (_XDisplay* connection, End endWith)
    : display (connection), end (endWith)
{
    if (display == nullptr)
        return;

    outer = Chain::innermost.load();
    Chain::innermost = this;
    previousHandler = Chain::toFunction (XSetErrorHandler (Chain::handleError));
}

ScopedXErrorTrap::~ScopedXErrorTrap()
{
    if (display == nullptr)
        return;

    if (end == End::sync)
        XSync (display, False);

    XSetErrorHandler (Chain::toHandler (previousHandler));
    Chain::innermost = outer;
}

_XDisplay* ScopedXErrorTrap::getJuceConnection()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

#else

struct ScopedXErrorTrap::Chain {};

ScopedXErrorTrap::ScopedXErrorTrap (_XDisplay* connection, End endWith)
    : display (connection), end (endWith) {}

ScopedXErrorTrap::~ScopedXErrorTrap() = default;

_XDisplay* ScopedXErrorTrap::getJuceConnection()
{
    return nullptr;
}

#endif
