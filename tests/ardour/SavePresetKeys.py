#!/usr/bin/env python3
"""Saves presets through the plug-in's Save Preset window as a user does, typing the name at once:
a click on the preset pill, a pause, a click on the menu's "Save Preset..." (its last item but
one, found by the rows of ink in the menu's image), a pause, then the name typed (XTEST, no click
into the window) and Return. After each: whether the window had the input focus, and whether
the preset file of the typed name is there.

    SavePresetKeys.py PILL_X PILL_Y PRESET_FOLDER COUNT      (screen coordinates; uses $DISPLAY)

Prints a line per window and a summary line last. Only ctypes and the X libraries (XInput.py)."""
import collections
import ctypes
import os
import sys
import time

from XInput import Window, XTextProperty, XWindowAttributes, capture, click_like_a_hand, keycode, open_display, shown_top_windows, x11, xtst


def inked_rows(display, window):
    """The rows of the window's image that hold anything but its most common colour."""
    attributes = XWindowAttributes()
    x11.XGetWindowAttributes(display, window, ctypes.byref(attributes))
    image = capture(display, window, 0, 0, attributes.width, attributes.height)
    if image is None:
        return []
    data, stride = image
    height = attributes.height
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
    pill_x, pill_y, folder, count = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
    display = open_display()
    root = x11.XDefaultRootWindow(display)

    def sync():
        x11.XSync(display, 0)

    def key(name):
        code = keycode(display, name)
        xtst.XTestFakeKeyEvent(display, code, 1, 0)
        xtst.XTestFakeKeyEvent(display, code, 0, 30)
        sync()
        time.sleep(0.1)

    focused = saved = 0
    for n in range(1, count + 1):
        name = "typed" + "abcdefghijklmnopqrstuvwxyz"[(n - 1) % 26] * (1 + (n - 1) // 26)
        before = shown_top_windows(display, root)
        click_like_a_hand(display, pill_x, pill_y)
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
        click_like_a_hand(display, mx.value + attributes.width // 2, my.value + (row[0] + row[1]) // 2)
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
