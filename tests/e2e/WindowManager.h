#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

/** A real window manager (openbox) on the test's display for the object's lifetime, as a
    desktop and a DAW run under one: it frames, places and focuses the top-level windows that
    map while it runs, and gives the focus to a window that opens over another. Stopped when
    destroyed; the windows it managed go back to the screen's root as they were. */
class WindowManager
{
public:
    /** Starts the window manager and returns once it manages the screen; check getError(). */
    WindowManager();
    ~WindowManager();

    /** Empty when the window manager runs. */
    const juce::String& getError() const noexcept    { return error; }

    /** Whether the window manager's program is installed. */
    static bool isInstalled();

private:
    /** Starts the program and waits until it manages the screen; false when it did not. */
    bool start();
    bool managesTheScreen() const;
    void stop();

    pid_t process = -1;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (WindowManager)
};
