#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <sys/types.h>

/** A folder of this process's own that stands in for HOME while the object lives, so that
    whatever a hosted plug-in writes under the home folder never reaches the user's.

    The folder is made by mkdtemp in TMPDIR (or /tmp): mode 0700 and a name no one can know
    beforehand, so no other user can read it, or put a folder or link of theirs in its place.

    It is removed however the process ends. The object removes it when destroyed. For every
    other ending (Ctrl-C, which reaches the whole process group; SIGTERM; Xlib ending the
    process when the X connection is lost; a crash) a watcher removes it: a shell started at
    once (fork, then nothing but async-signal-safe calls up to exec), in a process group of its
    own and ignoring the usual signals, that waits on a pipe from this process. The pipe closes
    when this process ends, whatever ends it, and the watcher then removes the folder (the
    object closes it too, after removing the folder itself, and waits for the watcher). */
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
    bool startWatcher();
    void stopWatcher();

    juce::File folder;
    juce::String error;
    std::optional<juce::String> previousHome;
    bool setsAuthority = false;
    int watcherPipe = -1;
    pid_t watcher = -1;

    JUCE_DECLARE_NON_COPYABLE (PrivateHome)
};
