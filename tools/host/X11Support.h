#pragma once

#include <juce_graphics/juce_graphics.h>

/** The little Xlib that a console host needs beside JUCE: thread support and a forgiving error
    handler (without a window manager, as under Xvfb, harmless errors would otherwise end the
    process), and reading a window's pixels for a snapshot. */
struct _XDisplay;

namespace X11Support
{
    /** Call at the very start of main, before anything opens a display connection. With a
        program name, a lost connection to the display (the X server ended, or dropped the
        connection) ends the process with a message of the program's own, as Xlib would end it
        with its own message; beforeEnding, when given, runs first (async-signal-safe calls
        only: the process ends at once, whatever its other threads are doing). */
    void initialise (const char* programName = nullptr, void (*beforeEnding)() noexcept = nullptr);

    /** A connection to the display, to be closed with XCloseDisplay, opened with a short retry:
        a busy virtual server refuses one now and then. Null without a display. */
    _XDisplay* openDisplay();

    /** Whether the ignored X errors are printed to stderr (once per kind): on by default, for
        the tests; the host program shows them with --verbose only. */
    void setReportingErrors (bool shouldReport);

    /** True when an X display can be opened. */
    bool hasDisplay();

    /** The pixels of a mapped window, children included, as the server shows them: the whole
        window, or the part of it in the area (window coordinates) when one is given; an invalid
        image when the window cannot be read or the area lies outside it. */
    juce::Image captureWindow (void* nativeWindowHandle, juce::Rectangle<int> area = {});

    /** The size of the default screen of the display; empty without a display. */
    juce::Rectangle<int> getScreenArea();

    /** Moves the pointer to a corner of the screen outside this area (in screen coordinates),
        so that a window shown there opens at rest, with no hover drawn. Under Xvfb the pointer
        starts at the screen's centre, inside a large window. False when every corner lies in
        the area or there is no display. */
    bool movePointerOutside (juce::Rectangle<int> area);

    /** Moves the pointer to (x, y) in the window, as a user's mouse would. */
    bool movePointerTo (void* nativeWindowHandle, int x, int y);

    /** True when the server takes synthetic input (the XTEST extension) and this build can send it. */
    bool canSendInput();

    /** Moves the pointer to (x, y) in the window and clicks the left button there, as a user
        would: the server delivers it to whichever window lies under the pointer. */
    bool clickAt (void* nativeWindowHandle, int x, int y);

    /** Presses and releases the key of a plain character ('w'), delivered where the input
        focus is (under Xvfb without a window manager: the window under the pointer). */
    bool typeCharacter (char character);

    /** Presses and releases the key of an X keysym name ("Escape"), as typeCharacter does. */
    bool typeKey (const char* keysymName);

    /** Moves the pointer to (x, y) in the window as a user's mouse does (through the server's
        input, unlike movePointerTo): the windows it leaves and enters hear of it. */
    bool movePointerAsUser (void* nativeWindowHandle, int x, int y);

    /** Presses or releases the left button where the pointer is, as a user's hand does; a
        click made of the two with the caller's own pause between them. */
    bool setLeftButtonDown (bool shouldBeDown);
}
