#!/usr/bin/env python3
"""Clicks as a hand makes them at a point of the screen, each expected to open a menu: the
pointer moved there (a pixel aside each time), a pause, the left button pressed, held 90 ms and
released through XTEST; then the time until a new window is shown right below the root (a JUCE
menu has no frame of the window manager's), checked every 2 ms up to 3 s, and whether it is
still there 200 ms later (one that went by itself is counted); then Escape closes it.

    HandClicks.py X Y CLICKS [AWAY_X AWAY_Y]      (screen coordinates; uses $DISPLAY)

With AWAY_X AWAY_Y, each click is made after a plain click there (into a window of the host's,
which then has the keyboard focus) and a pause of 300 ms.

Prints a line per click that was late (over 100 ms), missed (none within 3 s) or closed by
itself, and a summary line last. Only ctypes and the X libraries: nothing to install."""
import ctypes
import ctypes.util
import sys
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))

Window = ctypes.c_ulong
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                           ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]



class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
IS_VIEWABLE = 2


def shown_top_windows(display, root):
    root_ret, parent, count = Window(), Window(), ctypes.c_uint()
    children = ctypes.POINTER(Window)()
    if not x11.XQueryTree(display, root, ctypes.byref(root_ret), ctypes.byref(parent),
                          ctypes.byref(children), ctypes.byref(count)):
        return set()
    shown = set()
    attributes = XWindowAttributes()
    for i in range(count.value):
        if x11.XGetWindowAttributes(display, children[i], ctypes.byref(attributes)) \
                and attributes.map_state == IS_VIEWABLE:
            shown.add(children[i])
    if children:
        x11.XFree(children)
    return shown


# A window may go between the listing and the question about it: its error is ignored (Xlib's
# own handler would end the script).
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]


def main():
    x11.XSetErrorHandler(ctypes.cast(ERROR_HANDLER, ctypes.c_void_p))
    x, y, clicks = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    away = (int(sys.argv[4]), int(sys.argv[5])) if len(sys.argv) > 5 else None
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("no display")
    root = x11.XDefaultRootWindow(display)
    escape = x11.XKeysymToKeycode(display, x11.XStringToKeysym(b"Escape"))

    def sync():
        x11.XSync(display, 0)

    opened = late = missed = closed_by_itself = 0
    slowest = 0.0
    for n in range(1, clicks + 1):
        if away is not None:
            xtst.XTestFakeMotionEvent(display, -1, away[0], away[1], 0)
            xtst.XTestFakeButtonEvent(display, 1, 1, 0)
            xtst.XTestFakeButtonEvent(display, 1, 0, 50)
            sync()
            time.sleep(0.3)
        before = shown_top_windows(display, root)
        xtst.XTestFakeMotionEvent(display, -1, x + n % 3 - 1, y, 0)
        sync()
        time.sleep(0.15)
        xtst.XTestFakeButtonEvent(display, 1, 1, 0)
        sync()
        time.sleep(0.09)
        xtst.XTestFakeButtonEvent(display, 1, 0, 0)
        sync()
        released = time.monotonic()
        menu = None
        while time.monotonic() - released < 3.0:
            new = shown_top_windows(display, root) - before
            if new:
                menu = new.pop()
                break
            time.sleep(0.002)
        took = (time.monotonic() - released) * 1000.0
        if menu is None:
            missed += 1
            print(f"click {n}: no menu within 3 s", flush=True)
            # A release held back shows at the next event: the menu opens then, Escape closes it.
            xtst.XTestFakeMotionEvent(display, -1, x, y - 3, 0)
            sync()
            time.sleep(0.5)
        else:
            opened += 1
            slowest = max(slowest, took)
            if took > 100.0:
                late += 1
                print(f"click {n}: the menu opened after {took:.0f} ms", flush=True)
            time.sleep(0.2)
            if menu not in shown_top_windows(display, root):
                closed_by_itself += 1
                print(f"click {n}: the menu closed by itself within 200 ms", flush=True)
                continue
        xtst.XTestFakeKeyEvent(display, escape, 1, 0)
        xtst.XTestFakeKeyEvent(display, escape, 0, 0)
        sync()
        time.sleep(0.4)
    print(f"SUMMARY: {clicks} clicks, {opened} menus opened ({late} after 100 ms, slowest {slowest:.0f} ms), "
          f"{missed} not within 3 s, {closed_by_itself} closed by themselves", flush=True)


main()
