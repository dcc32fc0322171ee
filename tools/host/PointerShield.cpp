#include "PointerShield.h"
#include "X11Support.h"

#include <X11/Xlib.h>

PointerShield::PointerShield (juce::Rectangle<int> screenArea) : display (X11Support::openDisplay())
{
    if (display == nullptr || screenArea.isEmpty())
        return;

    // Override-redirect: a window manager, where there is one, leaves it where it is put.
    XSetWindowAttributes attributes {};
    attributes.override_redirect = True;

    window = XCreateWindow (display, DefaultRootWindow (display), screenArea.getX(), screenArea.getY(),
                            static_cast<unsigned int> (screenArea.getWidth()), static_cast<unsigned int> (screenArea.getHeight()),
                            0, 0, InputOnly, nullptr, CWOverrideRedirect, &attributes);

    // Mapped on top of its siblings, and in place before the caller maps anything beneath it.
    XMapRaised (display, window);
    XSync (display, False);
}

PointerShield::~PointerShield()
{
    if (display == nullptr)
        return;

    if (window != 0)
        XDestroyWindow (display, window);

    XCloseDisplay (display);
}
