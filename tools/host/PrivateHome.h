#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <sys/types.h>

/** A folder of this process's own that stands in for HOME while the object lives, so that
    whatever a hosted plug-in writes under the home folder never reaches the user's.

    The folder is made in TMPDIR (or /tmp) with mode 0700 and a random name (mkdir, which fails
    on a name that exists: no other user can read it, or put a folder or link of theirs in its
    place).

    It is removed however the process ends. The object removes it when destroyed. For every
    other ending (Ctrl-C, which reaches the whole process group; SIGTERM; SIGKILL; Xlib ending
    the process when the X connection is lost; a crash) a watcher removes it: a shell that waits
    on a pipe from this process, and removes the folder when the pipe closes, which it does
    when this process ends, whatever ends it (the object closes it too, after removing the
    folder itself, and waits for the watcher). The watcher makes the folder itself: the forked
    child leaves the process group first, ignores the usual signals, then makes the folder and
    runs the shell (nothing but async-signal-safe calls from fork to exec). So there is no moment
    at which the folder exists while nothing is bound to remove it: a signal to the whole
    group (a SIGKILL in the first milliseconds of the run too) either comes before the watcher
    left the group, and ends it before any folder is made, or finds it out of reach. */
class PrivateHome
{
public:
    /** Makes the folder and points HOME at it; check getError(). */
    PrivateHome();

    /** Removes the folder and points HOME back where it pointed before. */
    ~PrivateHome();

    /** Empty when the folder is in place, else why it is not. */
    const juce::String& getError() const noexcept    { return error; }

    /** The folder; a default File when it could not be made. */
    const juce::File& getFolder() const noexcept     { return folder; }

private:
    /** Starts the watcher, which makes the folder at path; an error number of mkdir when the
        folder could not be made (EEXIST: try another name), -1 for any other failure (with
        error set), 0 when the watcher runs. */
    int startWatcher (const std::string& path);
    void stopWatcher();

    juce::File folder;
    juce::String error;
    std::optional<juce::String> previousHome;
    bool setsAuthority = false;
    int watcherPipe = -1;
    pid_t watcher = -1;

    JUCE_DECLARE_NON_COPYABLE (PrivateHome)
};
