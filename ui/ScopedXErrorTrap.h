#pragma once

struct _XDisplay;

/** Keeps the X errors of one display connection from the process's X error handler for as
    long as it exists: they are counted and ignored.

    Xlib has one error handler per process, shared by all threads, and a plug-in shares it with
    its host, whose handler may end the process on any error (GDK's does). Wrap every call from
    the host through which the plug-in talks to the server on that connection.

    Traps may begin and end on any thread, in any order. The connections they hold form one
    registry for the process, with a count per connection, so traps of one connection nest on
    one thread or overlap on several. The plug-in's handler is installed while any trap exists:
    it ignores the errors of the connections in the registry, whichever thread reads them, and
    passes those of any other connection (the host's own) on to the handler that the first trap
    found in place. When the last trap ends, that handler is put back only if the plug-in's is
    still the one installed: a handler that someone else installed meanwhile stays. As such a
    handler may put the plug-in's back later, with no trap left, the shared library holding the
    plug-in's handler stays loaded once the handler has been installed.

    Xlib reports an error when it reads the server's answer: within the call for a request that
    waits for a reply, at a later read for one that was only queued. A trap that ends with sync
    waits for the answers to every request made so far (one round trip) so that none of its
    errors comes later, outside it.

    Self-contained (no JUCE header), as the patched VST3 wrapper includes it.
*/
class ScopedXErrorTrap
{
public:
    enum class End
    {
        leaveQueued,
        sync
    };

    /** Does nothing for a null connection. */
    explicit ScopedXErrorTrap (_XDisplay* connection, End endWith = End::leaveQueued);
    ~ScopedXErrorTrap();

    /** The errors of the connection that arrived since this trap began, on any thread: two
        traps of one connection that exist at the same time both count an error. */
    int getNumErrors() const noexcept;

    /** JUCE's own connection to the display; null while JUCE has none. */
    static _XDisplay* getJuceConnection();

    ScopedXErrorTrap (const ScopedXErrorTrap&) = delete;
    ScopedXErrorTrap& operator= (const ScopedXErrorTrap&) = delete;

private:
    struct Registry;
    struct Entry;

    _XDisplay* const display;
    const End end;
    Entry* entry = nullptr;
    int errorsBefore = 0;
};
