#pragma once

struct _XDisplay;

/** Keeps the X errors of one display connection from the process's X error handler for as
    long as it exists: they are counted and ignored.

    Xlib has one error handler per process, and a plug-in shares it with its host, whose
    handler may end the process on any error (GDK's does). Wrap every call from the host
    through which the plug-in talks to the server on that connection. Errors of any other
    connection (the host's own) go on to the handler that was in place, and that handler is
    put back exactly when the trap ends. Traps nest: the innermost trap of a connection takes
    its errors.

    Xlib reports an error when it reads the server's answer: within the call for a request that
    waits for a reply, at a later read for one that was only queued. A trap that ends with sync
    waits for the answers to every request made so far (one round trip) so that none of its
    errors comes later, outside it.

    Message thread only. Self-contained (no JUCE header), as the patched VST3 wrapper includes it.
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

    /** The errors of the connection so far that this trap took. */
    int getNumErrors() const noexcept    { return numErrors; }

    /** JUCE's own connection to the display; null while JUCE has none. */
    static _XDisplay* getJuceConnection();

    ScopedXErrorTrap (const ScopedXErrorTrap&) = delete;
    ScopedXErrorTrap& operator= (const ScopedXErrorTrap&) = delete;

private:
    struct Chain;

    _XDisplay* const display;
    const End end;
    void (*previousHandler)() = nullptr;   // Xlib's XErrorHandler, kept without Xlib's header
    ScopedXErrorTrap* outer = nullptr;
    int numErrors = 0;
};
