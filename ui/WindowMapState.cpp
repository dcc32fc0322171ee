#include "WindowMapState.h"
#include "ScopedXErrorTrap.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib.h>

namespace
{
    /** A connection of our own to the display: the window's id means the same on every
        connection, and JUCE keeps its own connection to itself. Opened at the first question
        (again at the next one when a busy server refused it), closed when JUCE shuts down. */
    class DisplayConnection final : public juce::DeletedAtShutdown
    {
    public:
        DisplayConnection() = default;

        ~DisplayConnection() override
        {
            if (display != nullptr)
                XCloseDisplay (display);

            clearSingletonInstance();
        }

        ::Display* get()
        {
            if (display == nullptr)
                display = XOpenDisplay (nullptr);

            return display;
        }

        JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (DisplayConnection)

    private:
        ::Display* display = nullptr;

        JUCE_DECLARE_NON_COPYABLE (DisplayConnection)
    };

    JUCE_IMPLEMENT_SINGLETON (DisplayConnection)
}

bool WindowMapState::isViewable (const juce::Component& component)
{
    auto* peer = component.getPeer();

    if (peer == nullptr)
        return true;

    auto* display = DisplayConnection::getInstance()->get();

    if (display == nullptr)
        return true;

    XWindowAttributes attributes {};

    // A window that the server does not know (any more) answers with a failed status, after a
    // BadWindow error that must not reach the host's error handler. The request waits for its
    // reply, so the error comes within the trap.
    const ScopedXErrorTrap errorTrap { display };

    if (XGetWindowAttributes (display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle(), &attributes) == 0)
        return true;

    return attributes.map_state == IsViewable;
}

#else

bool WindowMapState::isViewable (const juce::Component&)
{
    return true;
}

#endif
