#!/usr/bin/env python3
"""Saves presets through the plug-in's Save Preset window as a user does, typing the name at once:
a click on the preset pill, a pause, a click on the menu's "Save Preset..." (its last item but
one, found by the rows of ink in the menu's image), a pause, then the name typed (XTEST, no click
into the window) and Return. After each: whether the window had the input focus, and whether
the preset file of the typed name is there.

    SavePresetKeys.py PILL_X PILL_Y PRESET_FOLDER COUNT      (screen coordinates; uses $DISPLAY)

Prints a line per window and a summary line last. Only ctypes and the X libraries."""
import collections
import ctypes
import ctypes.util
import os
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


class XTextProperty(ctypes.Structure):
    _fields_ = [("value", ctypes.c_void_p), ("encoding", ctypes.c_ulong), ("format", ctypes.c_int),
                ("nitems", ctypes.c_ulong)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                           ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XGetInputFocus.argtypes = [ctypes.c_void_p, ctypes.POINTER(Window), ctypes.POINTER(ctypes.c_int)]
x11.XGetWMName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XTextProperty)]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, Window, Window, ctypes.c_int, ctypes.c_int,
                                      ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_int), ctypes.POINTER(Window)]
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
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
IS_VIEWABLE, Z_PIXMAP, ALL_PLANES = 2, 2, 0xFFFFFFFF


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


def inked_rows(display, window):
    """The rows of the window's image that hold anything but its most common colour."""
    attributes = XWindowAttributes()
    x11.XGetWindowAttributes(display, window, ctypes.byref(attributes))
    image = x11.XGetImage(display, window, 0, 0, attributes.width, attributes.height, ALL_PLANES, Z_PIXMAP)
    if not image:
        return []
    stride, height = image.contents.bytes_per_line, image.contents.height
    data = ctypes.string_at(image.contents.data, stride * height)
    x11.XFree(image.contents.data)
    x11.XFree(image)
    width = attributes.width
    pixels = [[data[y * stride + 4 * x: y * stride + 4 * x + 3] for x in range(width)] for y in range(height)]
    background = collections.Counter(p for row in pixels for p in row).most_common(1)[0][0]
    rows = []
    for y in range(4, height - 4):
        if any(p != background for p in pixels[y][4:width - 4]):
            if rows and rows[-1][1] == y:
                rows[-1][1] = y + 1
            else:
                rows.append([y, y + 1])
    return rows


def focus_name(display):
    focus, revert = Window(), ctypes.c_int()
    x11.XGetInputFocus(display, ctypes.byref(focus), ctypes.byref(revert))
    name = XTextProperty()
    if focus.value > 1 and x11.XGetWMName(display, focus, ctypes.byref(name)) and name.value:
        text = ctypes.string_at(name.value, name.nitems).decode("utf-8", "replace")
        x11.XFree(name.value)
        return text
    return ""


def main():
    x11.XSetErrorHandler(ctypes.cast(ERROR_HANDLER, ctypes.c_void_p))
    pill_x, pill_y, folder, count = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("no display")
    root = x11.XDefaultRootWindow(display)

    def sync():
        x11.XSync(display, 0)

    def click(x, y):
        xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
        sync()
        time.sleep(0.15)
        xtst.XTestFakeButtonEvent(display, 1, 1, 0)
        sync()
        time.sleep(0.09)
        xtst.XTestFakeButtonEvent(display, 1, 0, 0)
        sync()

    def key(name):
        code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
        xtst.XTestFakeKeyEvent(display, code, 1, 0)
        xtst.XTestFakeKeyEvent(display, code, 0, 30)
        sync()
        time.sleep(0.1)

    focused = saved = 0
    for n in range(1, count + 1):
        name = "typed" + "abcdefghijklmnopqrstuvwxyz"[(n - 1) % 26] * (1 + (n - 1) // 26)
        before = shown_top_windows(display, root)
        click(pill_x, pill_y)
        time.sleep(1.0)
        new = shown_top_windows(display, root) - before
        if not new:
            print(f"window {n}: the preset pill opened no menu", flush=True)
            continue
        menu = new.pop()
        rows = inked_rows(display, menu)
        if len(rows) < 4:
            print(f"window {n}: the menu shows {len(rows)} rows", flush=True)
            key("Escape")
            continue
        mx, my, child = ctypes.c_int(), ctypes.c_int(), Window()
        x11.XTranslateCoordinates(display, menu, root, 0, 0, ctypes.byref(mx), ctypes.byref(my), ctypes.byref(child))
        attributes = XWindowAttributes()
        x11.XGetWindowAttributes(display, menu, ctypes.byref(attributes))
        row = rows[-2]
        click(mx.value + attributes.width // 2, my.value + (row[0] + row[1]) // 2)
        time.sleep(1.5)
        has_focus = focus_name(display) == "Save Preset"
        focused += has_focus
        for letter in name:
            key(letter)
        key("Return")
        time.sleep(1.0)
        there = os.path.isfile(os.path.join(folder, name + ".xml"))
        saved += there
        print(f"window {n}: {'had' if has_focus else 'lacked'} the input focus; \"{name}\" "
              f"{'saved' if there else 'not saved'}", flush=True)
    print(f"SUMMARY: {count} Save Preset windows, {focused} had the input focus, {saved} saved the name typed at once",
          flush=True)


main()
