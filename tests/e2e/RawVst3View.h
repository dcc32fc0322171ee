#pragma once

#include "RawVst3Host.h"

#include <memory>

/** The plug-in's editor view of a RawVst3Host attached to a window of the host's own, as an X11
    DAW shows it: the host's top-level window on a display connection of its own, and a run loop
    (IRunLoop) that serves the view's file descriptors and timers when the caller runs it. Calls
    reach the view as a DAW's do, with nothing in between. Needs an X display (Xvfb will do). */
class RawVst3View
{
public:
    /** Creates the view, shows the host's window (in the screen's top left corner) and attaches
        the view to it; check getError(). */
    explicit RawVst3View (RawVst3Host& host);

    /** Removes and releases the view, then closes the host's window. */
    ~RawVst3View();

    /** Empty when the view is attached. */
    const juce::String& getError() const noexcept    { return error; }

    Steinberg::IPlugView* getView() const noexcept    { return view; }

    /** The host's window that holds the view (an X Window, for X11Support and X11Observation). */
    void* getHostWindow() const noexcept;

    /** Gives the host's window the keyboard focus, as a window manager gives it to the DAW's
        window that the user works in. */
    void focusHostWindow();

    /** Runs the host's loop for about this time: the view's descriptors are served as they
        become readable, its timers when due. */
    void run (int milliseconds);

private:
    struct Frame;

    Steinberg::IPlugView* view = nullptr;
    std::unique_ptr<Frame> frame;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (RawVst3View)
};
