#!/usr/bin/env python3
"""Types W into whichever window has the keyboard focus, as a user does (XTEST, no click), and
tells after each W whether the plug-in's window is in compact mode: there the view covers the
header's strip, which otherwise shows the same pixels as before the first key.

    TypedKeys.py X Y WIDTH HEIGHT COUNT      (the header's strip in screen coordinates; uses $DISPLAY)

The pointer is first moved to the screen's bottom right corner (a move, not a click), so that
no hover mark changes the strip. Prints a line per W and a summary line last: how many W
switched compact mode (on or off). Only ctypes and the X libraries (XInput.py): nothing to install."""
import sys
import time

from XInput import capture, keycode, open_display, x11, xtst


def strip(display, root, x, y, width, height):
    pixels = capture(display, root, x, y, width, height)
    if pixels is None:
        sys.exit("cannot read the screen")
    return pixels[0]


def main():
    x, y, width, height, count = (int(a) for a in sys.argv[1:6])
    display = open_display()
    root = x11.XDefaultRootWindow(display)
    w = keycode(display, "w")
    xtst.XTestFakeMotionEvent(display, -1, x11.XDisplayWidth(display, 0) - 1, x11.XDisplayHeight(display, 0) - 1, 0)
    x11.XSync(display, 0)
    time.sleep(1.0)
    normal = strip(display, root, x, y, width, height)
    compact = False
    switched = 0
    for n in range(1, count + 1):
        xtst.XTestFakeKeyEvent(display, w, 1, 0)
        xtst.XTestFakeKeyEvent(display, w, 0, 30)
        x11.XSync(display, 0)
        time.sleep(0.6)
        now = strip(display, root, x, y, width, height) != normal
        print(f"W {n}: {'switched' if now != compact else 'no change'} ({'compact' if now else 'normal'})", flush=True)
        switched += now != compact
        compact = now
    print(f"SUMMARY: {count} W typed without a click, {switched} switched compact mode", flush=True)


main()
