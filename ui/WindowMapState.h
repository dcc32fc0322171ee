#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether the X server shows a component's window, and why not.

    A host may hide a plug-in's window by unmapping its own window around it while the editor
    lives on; JUCE then still reports the editor as showing. The server's map state of the
    editor's native window tells: it is viewable only while it and all its ancestors are mapped.

    A window manager unmaps windows too: those of a minimised application, and (most of them)
    those of another virtual desktop. What it records on the application's top-level window
    tells these apart from a window that its application hid (ICCCM's WM_STATE).
*/
namespace WindowMapState
{
    /** False only when the X server reports the component's native window as not viewable;
        true for a component without a window, without a display connection, and off Linux.
        Message thread only. */
    bool isViewable (const juce::Component& component);

    /** True when the application has hidden the top-level window that holds the component's
        native window ("withdrawn" in ICCCM's terms): the nearest window at or above it that
        carries WM_STATE, the application's top-level client window, is in WithdrawnState; or
        no window does (no window manager manages it, or one has let it go) and the top-level
        window below the root is unmapped without EWMH's _NET_WM_STATE_HIDDEN. False while the
        window is shown, minimised (IconicState) or on another virtual desktop (NormalState
        stays), and when the server cannot tell (no window, no display connection, off Linux).
        Message thread only. */
    bool isWithdrawn (const juce::Component& component);
}
