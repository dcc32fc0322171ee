/*
 * Wraps a bare Xlib window: the constructor opens a display and creates and maps the window, and
 * the destructor destroys it and closes the display. When the display fails to open, every method
 * returns without doing anything.
 */
#include "NativeHostWindow.h"
#include "host/X11Support.h"

#include <X11/Xlib.h>

namespace
{
    ::Display* asDisplay (void* display)    { return static_cast<::Display*> (display); }
}

NativeHostWindow::NativeHostWindow (int width, int height) : display (X11Support::openDisplay())
{
    if (display == nullptr)
        return;

    window = XCreateSimpleWindow (asDisplay (display), DefaultRootWindow (asDisplay (display)), 0, 0,
                                  static_cast<unsigned int> (width), static_cast<unsigned int> (height), 0, 0, 0);
    setMapped (true);
}

NativeHostWindow::~NativeHostWindow()
{
    if (display == nullptr)
        return;

    XDestroyWindow (asDisplay (display), window);
    XCloseDisplay (asDisplay (display));
}

void* NativeHostWindow::getHandle() const noexcept
{
    // An X window id is an integer, so it is widened to a pointer-sized integer before it becomes
    // the void* that addToDesktop takes.
    return reinterpret_cast<void*> (static_cast<juce::pointer_sized_uint> (window));
}

void NativeHostWindow::setMapped (bool shouldBeMapped)
{
    if (display == nullptr)
        return;

    if (shouldBeMapped)
        XMapWindow (asDisplay (display), window);
    else
        XUnmapWindow (asDisplay (display), window);

    // XSync flushes the request and waits for the server to handle it, so the window is mapped or
    // unmapped before this returns.
    XSync (asDisplay (display), False);
}
