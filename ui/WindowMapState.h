#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Whether the X server shows a component's window.

    A host may hide a plug-in's window by unmapping its own window around it while the editor
    lives on; JUCE then still reports the editor as showing. The server's map state of the
    editor's native window tells: it is viewable only while it and all its ancestors are mapped.
*/
namespace WindowMapState
{
    /** False only when the X server reports the component's native window as not viewable;
        true for a component without a window, without a display connection, and off Linux.
        Message thread only. */
    bool isViewable (const juce::Component& component);
}
