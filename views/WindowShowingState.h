#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether a component's window shows, as JUCE's Component::isShowing tells it, for timers that
    ask many times a second.

    JUCE asks the X server at every call whether the window is minimised (a round trip): a wait
    for the server on the host's GUI thread, and it reads the events that arrived meanwhile off
    the socket into Xlib's own queue, out of the host's sight. Here the server is asked about each
    window at most every refreshIntervalMs, whoever asks; a component's own visibility, and
    whether it is on the desktop, are read at every call. A window minimised or restored is
    seen within that interval. Message thread only. */
namespace WindowShowingState
{
    constexpr juce::uint32 refreshIntervalMs = 250;

    /** The peer's isMinimised(), asked of it at most every refreshIntervalMs. */
    bool isMinimised (juce::ComponentPeer& peer);

    /** Component::isShowing, with the window's minimised state as isMinimised gives it. */
    bool isShowing (const juce::Component& component);
}
