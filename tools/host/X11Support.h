#pragma once

#include <juce_graphics/juce_graphics.h>

/** The little Xlib that a console host needs beside JUCE: thread support and a forgiving error
    handler (without a window manager, as under Xvfb, harmless errors would otherwise end the
    process), and reading a window's pixels for a snapshot. */
namespace X11Support
{
    /** Call at the very start of main, before anything opens a display connection. */
    void initialise();

    /** True when an X display can be opened. */
    bool hasDisplay();

    /** The pixels of a mapped window, children included, as the server shows them; an invalid
        image when the window cannot be read. */
    juce::Image captureWindow (void* nativeWindowHandle);
}
