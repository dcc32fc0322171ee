/*
 * Runs a window manager as a child process for the object's lifetime. The constructor removes any
 * announcement left on the root window, then gives start() three tries. start() spawns the program
 * and polls until managesTheScreen() finds the announcement on a fresh connection. stop() ends the
 * child, first with SIGTERM and then by force. The process field is the only shared state: -1
 * means there is no child, and every path that reaps or abandons the child sets it back to -1.
 */
#include "WindowManager.h"
#include "host/X11Support.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <X11/Xlib.h>

// posix_spawnp takes the environment explicitly, so passing this one gives the child the same PATH
// and display variables as the tests.
extern char** environ;

namespace
{
    constexpr const char* program = "openbox";

    /** The property through which an EWMH window manager announces itself on the root window. */
    ::Atom supportingCheck (::Display* display)
    {
        return XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", False);
    }
}

bool WindowManager::isInstalled()
{
    // Only absolute PATH entries are searched, so an empty or relative entry never makes a file in
    // the working folder count as installed.
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
        if (juce::File::isAbsolutePath (folder) && juce::File (folder).getChildFile (program).existsAsFile())
            return true;

    return false;
}

WindowManager::WindowManager()
{
    auto* display = X11Support::openDisplay();

    // With no display, no start is tried and the error stays set.
    if (display == nullptr)
    {
        error = "no X display";
        return;
    }

    // A window manager that ran before may have left its announcement behind.
    XDeleteProperty (display, DefaultRootWindow (display), supportingCheck (display));
    XSync (display, False);
    XCloseDisplay (display);

    // A busy virtual server refuses a connection now and then, and the window manager ends at
    // once when it cannot connect: it is given a few tries.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        // Each try starts from an empty error. Success therefore leaves getError() empty, and
        // three failures leave the last try's reason.
        error.clear();

        if (start())
            return;
    }
}

bool WindowManager::start()
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The child's output goes to /dev/null, so its messages stay out of the test log.
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    char name[] = "openbox", noSessionManager[] = "--sm-disable";
    char* arguments[] { name, noSessionManager, nullptr };
    const auto spawned = posix_spawnp (&process, program, &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy (&actions);

    if (spawned != 0)
    {
        process = -1;
        error = juce::String ("cannot start ") + program + " (apt-get install --no-install-recommends openbox)";
        return false;
    }

    // Polls every 20 ms for up to 5000 ms, which is about 250 checks, each on a new connection.
    for (int waited = 0; waited < 5000 && ! managesTheScreen(); waited += 20)
    {
        int status = 0;

        // With WNOHANG the call returns at once, and a match means the child has ended and is
        // reaped here. Resetting process means stop() never signals that id afterwards.
        if (::waitpid (process, &status, WNOHANG) == process)
        {
            process = -1;
            // A child ended by a signal has no exit status and is reported as -1.
            error = juce::String (program) + " ended at once (exit status " + juce::String (WIFEXITED (status) ? WEXITSTATUS (status) : -1)
                  + "; another window manager on this display?)";
            return false;
        }

        juce::Thread::sleep (20);
    }

    // Checked once more because the loop also ends when time runs out, and the last sleep may have
    // been the moment the program needed.
    if (managesTheScreen())
        return true;

    error = juce::String (program) + " did not take over the screen within 5 s";
    // The program still runs at this point, so it is ended and reaped before the next try.
    stop();
    return false;
}

WindowManager::~WindowManager()
{
    stop();
}

bool WindowManager::managesTheScreen() const
{
    auto* display = X11Support::openDisplay();

    if (display == nullptr)
        return false;

    ::Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    // Counts only when the property exists and holds exactly one item. Its value is not examined
    // further.
    const auto found = XGetWindowProperty (display, DefaultRootWindow (display), supportingCheck (display), 0, 1, False,
                                           AnyPropertyType, &type, &format, &count, &remaining, &data) == Success
                       && data != nullptr && count == 1;

    if (data != nullptr)
        XFree (data);

    XCloseDisplay (display);
    return found;
}

void WindowManager::stop()
{
    // 0 or -1 means there is no child to end, which also keeps kill() from reaching a process
    // group.
    if (process <= 0)
        return;

    // Asked to end, it hands its windows back to the root window.
    ::kill (process, SIGTERM);

    // Waits up to 5000 ms in 10 ms steps for SIGTERM to take effect. After that the child is
    // killed and waited for without WNOHANG, so stop() never returns while it still runs.
    for (int waited = 0; waited < 5000; waited += 10)
    {
        if (::waitpid (process, nullptr, WNOHANG) == process)
        {
            process = -1;
            return;
        }

        juce::Thread::sleep (10);
    }

    ::kill (process, SIGKILL);
    ::waitpid (process, nullptr, 0);
    process = -1;
}
