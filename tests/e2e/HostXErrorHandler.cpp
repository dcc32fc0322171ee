// Installs a process-wide Xlib error handler for the lifetime of a HostXErrorHandler and records
// the errors that reach it from connections not listed as the host's. The constructor collects the
// host connections, makes its Installation the static current one and installs handle, keeping the
// handler it replaced. The destructor puts that handler back and clears current. One static mutex
// guards current and the recorded errors across handle, the constructor, the destructor and
// getPluginErrors.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "HostXErrorHandler.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <mutex>

struct HostXErrorHandler::Installation
{
    static int handle (::Display* connection, XErrorEvent* error)
    {
        const std::lock_guard<std::mutex> lock (mutex);

        // Errors on a host connection, or arriving while nothing is installed, are dropped. The
        // previous handler is never called, so no error reaches it while this one is in place.
        if (current == nullptr || current->hostConnections.contains (connection))
            return 0;

        // The zero-filled buffer stays terminated even if XGetErrorText writes nothing. Each entry
        // reads "<error text>, request <major>.<minor>".
        char text[128] = {};
        XGetErrorText (connection, error->error_code, text, static_cast<int> (sizeof (text)));
        current->pluginErrors.add (juce::String (text) + ", request " + juce::String (error->request_code)
                                   + "." + juce::String (error->minor_code));
        return 0;
    }

    static inline std::mutex mutex;
    static inline Installation* current = nullptr;

    juce::Array<void*> hostConnections;
    juce::StringArray pluginErrors;
    XErrorHandler previous = nullptr;
};

HostXErrorHandler::HostXErrorHandler (juce::Array<void*> moreHostConnections)
    : installation (std::make_unique<Installation>())
{
    installation->hostConnections = std::move (moreHostConnections);
    // JUCE's own display connection always counts as the host's, so errors from the test process's
    // JUCE windows are never recorded.
    installation->hostConnections.add (juce::XWindowSystem::getInstance()->getDisplay());

    const std::lock_guard<std::mutex> lock (Installation::mutex);
    Installation::current = installation.get();
    // current is set before the handler goes in, both under the lock, so handle never sees an
    // installation that is only partly set up.
    installation->previous = XSetErrorHandler (Installation::handle);
}

HostXErrorHandler::~HostXErrorHandler()
{
    const std::lock_guard<std::mutex> lock (Installation::mutex);
    // Restores the handler that was in place at construction, even if another was installed since.
    XSetErrorHandler (installation->previous);
    Installation::current = nullptr;
}

juce::StringArray HostXErrorHandler::getPluginErrors() const
{
    const std::lock_guard<std::mutex> lock (Installation::mutex);
    return installation->pluginErrors;
}

bool HostXErrorHandler::isInPlace() const
{
    // Setting a handler returns the one in place; this one stays installed either way.
    return XSetErrorHandler (Installation::handle) == Installation::handle;
}
