#include "WindowMapState.h"
#include "ScopedXErrorTrap.h"

#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xatom.h>
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>

 #include <algorithm>
 #include <optional>
 #include <vector>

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

    /** The component's native window, with the connection on which to ask about it; nothing
        for a component without a window, or without a display connection. */
    struct NativeWindow
    {
        ::Display* display;
        ::Window window;
    };

    std::optional<NativeWindow> findNativeWindow (const juce::Component& component)
    {
        auto* peer = component.getPeer();

        if (peer == nullptr)
            return {};

        auto* display = DisplayConnection::getInstance()->get();

        if (display == nullptr)
            return {};

        return NativeWindow { display, (::Window) (juce::pointer_sized_uint) peer->getNativeHandle() };
    }

    /** The values of a window's 32-bit property of this type; empty when it has none. */
    std::vector<long> readProperty (::Display* display, ::Window window, Atom property, Atom type)
    {
        Atom actualType = None;
        int actualFormat = 0;
        unsigned long numItems = 0, bytesAfter = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;

        if (XGetWindowProperty (display, window, property, 0, 32, False, type, &actualType, &actualFormat,
                                &numItems, &bytesAfter, &data) == Success
            && actualType == type && actualFormat == 32 && data != nullptr)
        {
            // Xlib hands 32-bit items over as longs.
            const auto* items = reinterpret_cast<const long*> (data);
            values.assign (items, items + numItems);
        }

        if (data != nullptr)
            XFree (data);

        return values;
    }

    /** The ICCCM state that a window manager recorded on the window; nothing when it has none. */
    std::optional<long> readWindowManagerState (::Display* display, ::Window window, Atom wmState)
    {
        // An atom that no client has named yet is on no window.
        if (wmState == None)
            return {};

        const auto values = readProperty (display, window, wmState, wmState);

        if (values.empty())
            return {};

        return values.front();
    }

    /** Whether EWMH's state of the window marks it minimised. */
    bool isMarkedHidden (::Display* display, ::Window window)
    {
        const auto netWmState = XInternAtom (display, "_NET_WM_STATE", True);
        const auto hidden = XInternAtom (display, "_NET_WM_STATE_HIDDEN", True);

        if (netWmState == None || hidden == None)
            return false;

        const auto states = readProperty (display, window, netWmState, XA_ATOM);
        return std::find (states.begin(), states.end(), (long) hidden) != states.end();
    }
}

bool WindowMapState::isViewable (const juce::Component& component)
{
    const auto native = findNativeWindow (component);

    if (! native.has_value())
        return true;

    auto* display = native->display;
    XWindowAttributes attributes {};

    // A window that the server does not know (any more) answers with a failed status, after a
    // BadWindow error that must not reach the host's error handler. The request waits for its
    // reply, so the error comes within the trap.
    const ScopedXErrorTrap errorTrap { display };

    if (XGetWindowAttributes (display, native->window, &attributes) == 0)
        return true;

    return attributes.map_state == IsViewable;
}

bool WindowMapState::isWithdrawn (const juce::Component& component)
{
    const auto native = findNativeWindow (component);

    if (! native.has_value())
        return false;

    auto* display = native->display;

    // A window destroyed meanwhile fails the requests below after a BadWindow error; each of
    // them waits for its reply, so the errors come within the trap.
    const ScopedXErrorTrap errorTrap { display };

    // Up from the plug-in's window through the host's windows: the first one with WM_STATE is
    // the application's client window, inside the window manager's frame.
    const auto wmState = XInternAtom (display, "WM_STATE", True);
    auto window = native->window;

    for (;;)
    {
        if (const auto state = readWindowManagerState (display, window, wmState))
            return *state == WithdrawnState;

        ::Window root = None, parent = None, *children = nullptr;
        unsigned int numChildren = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
            return false;

        if (children != nullptr)
            XFree (children);

        if (parent == root || parent == None)
            break;

        window = parent;
    }

    // Nothing records ICCCM's state on the top-level window: without a window manager an
    // unmapped one was hidden by its application (nothing else minimises it or shows another
    // desktop), unless a window manager that keeps only EWMH's state minimised it.
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return false;

    return attributes.map_state == IsUnmapped && ! isMarkedHidden (display, window);
}

#else

bool WindowMapState::isViewable (const juce::Component&)
{
    return true;
}

bool WindowMapState::isWithdrawn (const juce::Component&)
{
    return false;
}

#endif
