#!/usr/bin/env python3
"""Types W into whichever window has the keyboard focus, as a user does (XTEST, no click), and
tells after each W whether the plug-in's window is in compact mode: there the view covers the
header's strip, which otherwise shows the same pixels as before the first key.

    TypedKeys.py X Y WIDTH HEIGHT COUNT      (the header's strip in screen coordinates; uses $DISPLAY)

The pointer is first moved to the screen's bottom right corner (a move, not a click), so that
no hover mark changes the strip. Prints a line per W and a summary line last: how many W
switched compact mode (on or off). Only ctypes and the X libraries: nothing to install."""
import ctypes
import ctypes.util
import sys
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))

Window = ctypes.c_ulong


class XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, up to the ones read here.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XDisplayWidth.argtypes = x11.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
Z_PIXMAP, ALL_PLANES = 2, 0xFFFFFFFF


def capture(display, root, x, y, width, height):
    image = x11.XGetImage(display, root, x, y, width, height, ALL_PLANES, Z_PIXMAP)
    if not image:
        sys.exit("cannot read the screen")
    pixels = ctypes.string_at(image.contents.data, image.contents.bytes_per_line * image.contents.height)
    x11.XFree(image.contents.data)
    x11.XFree(image)
    return pixels


def main():
    x, y, width, height, count = (int(a) for a in sys.argv[1:6])
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("no display")
    root = x11.XDefaultRootWindow(display)
    w = x11.XKeysymToKeycode(display, x11.XStringToKeysym(b"w"))
    xtst.XTestFakeMotionEvent(display, -1, x11.XDisplayWidth(display, 0) - 1, x11.XDisplayHeight(display, 0) - 1, 0)
    x11.XSync(display, 0)
    time.sleep(1.0)
    normal = capture(display, root, x, y, width, height)
    compact = False
    switched = 0
    for n in range(1, count + 1):
        xtst.XTestFakeKeyEvent(display, w, 1, 0)
        xtst.XTestFakeKeyEvent(display, w, 0, 30)
        x11.XSync(display, 0)
        time.sleep(0.6)
        now = capture(display, root, x, y, width, height) != normal
        print(f"W {n}: {'switched' if now != compact else 'no change'} ({'compact' if now else 'normal'})", flush=True)
        switched += now != compact
        compact = now
    print(f"SUMMARY: {count} W typed without a click, {switched} switched compact mode", flush=True)


main()
