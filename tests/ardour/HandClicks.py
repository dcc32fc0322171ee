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
itself, and a summary line last. Only ctypes and the X libraries (XInput.py): nothing to install."""
import sys
import time

from XInput import click_like_a_hand, keycode, open_display, shown_top_windows, x11, xtst


def main():
    x, y, clicks = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    away = (int(sys.argv[4]), int(sys.argv[5])) if len(sys.argv) > 5 else None
    display = open_display()
    root = x11.XDefaultRootWindow(display)
    escape = keycode(display, "Escape")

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
        released = click_like_a_hand(display, x + n % 3 - 1, y)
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
