#include "ScopedXErrorTrap.h"

#if defined (__linux__) || defined (__FreeBSD__) || defined (__NetBSD__) || defined (__OpenBSD__)
 #define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
 #include <juce_gui_basics/juce_gui_basics.h>

 #include <array>
 #include <atomic>
 #include <dlfcn.h>
 #include <link.h>
 #include <mutex>
 #include <thread>

// One trapped connection. Its error count only grows: each trap counts from where it began.
struct ScopedXErrorTrap::Entry
{
    std::atomic<::Display*> display { nullptr };    // null while the entry is free
    std::atomic<int> numErrors { 0 };
    int numTraps = 0;                               // guarded by the registry's lock
};

/*  Traps begin and end under one lock, and call nothing of Xlib under it but XSetErrorHandler
    (Xlib's global lock, which an erroring thread does not hold), nor anything of the dynamic
    loader, whose own lock is held while libraries load and unload. The error handler takes no
    lock at all: it runs on whichever thread reads the erroring connection, with Xlib holding
    that connection for it, and may pass the error to a host's handler that does anything. It
    only reads atomics here.

    An error that arrives while the last trap of its connection ends is ignored or passed on,
    whichever comes first; if a trap of another connection takes over the entry at that very
    moment, that trap may count it.
*/
struct ScopedXErrorTrap::Registry
{
    static Registry& get()
    {
        static Registry registry;
        return registry;
    }

    void add (ScopedXErrorTrap& trap)
    {
        // Before the lock: the loader's lock is never taken inside ours.
        keepLibraryLoadedOnce();

        const std::scoped_lock lock (mutex);
        auto* entry = find (trap.display);

        if (entry == nullptr)
            entry = find (nullptr);

        if (entry == nullptr)
        {
            jassertfalse;   // more connections trapped at once than the registry holds: not trapped
            return;
        }

        trap.entry = entry;
        trap.errorsBefore = entry->numErrors;

        if (entry->numTraps++ == 0)
            entry->display = trap.display;

        if (numTraps++ == 0)
            install();
    }

    void remove (Entry& entry)
    {
        const std::scoped_lock lock (mutex);

        if (--entry.numTraps == 0)
            entry.display = nullptr;

        if (--numTraps == 0)
            uninstall();
    }

private:
    Entry* find (::Display* connection)
    {
        for (auto& entry : entries)
            if (entry.display == connection)
                return &entry;

        return nullptr;
    }

    // Until the handler found is stored (just after the swap), the handler waits for it.
    void install()
    {
        findingHandler = true;

        // Our own handler comes back when someone who chained to it put it back: the one it
        // passes errors on to stays the handler found.
        if (auto* previous = XSetErrorHandler (handleError); previous != handleError)
            handlerFound = previous;

        findingHandler = false;
    }

    // Xlib only swaps handlers: put the handler found back and, when the one replaced was not
    // ours, that one again.
    void uninstall()
    {
        if (auto* replaced = XSetErrorHandler (handlerFound); replaced != handleError)
            XSetErrorHandler (replaced);
    }

    /*  Once installed, the handler may stay after the last trap: a host's own trap that saved it
        and ends after ours puts it back (GDK's does). So the shared library that holds it is
        never unloaded from then on, or the host's next X error would jump into unmapped code.
        Every trap that may be the first to install it makes the library resident before it
        takes the registry's lock, until one has done so; a module that never traps (a host
        scanning plug-ins) is still unloaded when its host closes it. Threads that trap for the
        first time at once may each do it: asking again is harmless (the library stays loaded
        whatever its count), and no lock of ours is held around the loader's.
    */
    void keepLibraryLoadedOnce()
    {
        if (keptLoaded.load (std::memory_order_acquire))
            return;

        keepLibraryLoaded();
        keptLoaded.store (true, std::memory_order_release);
    }

    // Linked into a program there is nothing to do: a program is never unloaded (glibc names it
    // by its argv[0] in dladdr, which dlopen would search for as a library; its link map has no
    // name).
    static void keepLibraryLoaded()
    {
        const auto* const address = reinterpret_cast<void*> (&handleError);
        Dl_info symbol {};
       #if defined (__GLIBC__)
        link_map* object = nullptr;
        const auto* name = dladdr1 (address, &symbol, reinterpret_cast<void**> (&object), RTLD_DL_LINKMAP) != 0
                             && object != nullptr ? object->l_name : nullptr;
       #else
        const auto* name = dladdr (address, &symbol) != 0 ? symbol.dli_fname : nullptr;
       #endif

        if (name != nullptr && *name != 0)
            dlopen (name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    }

    // A handler installed during a trap that passes errors on to this one still does after the
    // last trap ended: every error then goes on to the handler found.
    static int handleError (::Display* connection, XErrorEvent* error)
    {
        auto& registry = get();

        for (auto& entry : registry.entries)
        {
            if (entry.display == connection)
            {
                ++entry.numErrors;
                return 0;
            }
        }

        while (registry.findingHandler)
            std::this_thread::yield();

        auto* handler = registry.handlerFound.load();
        return handler != nullptr ? handler (connection, error) : 0;
    }

    std::mutex mutex;
    std::array<Entry, 16> entries;
    int numTraps = 0;                                       // guarded by the lock
    std::atomic<bool> keptLoaded { false };                 // the library is resident
    std::atomic<bool> findingHandler { false };
    std::atomic<XErrorHandler> handlerFound { nullptr };    // never ours; kept after the last trap
};

ScopedXErrorTrap::ScopedXErrorTrap (_XDisplay* connection, End endWith)
    : display (connection), end (endWith)
{
    if (display != nullptr)
        Registry::get().add (*this);
}

ScopedXErrorTrap::~ScopedXErrorTrap()
{
    if (entry == nullptr)
        return;

    if (end == End::sync)
        XSync (display, False);

    Registry::get().remove (*entry);
}

int ScopedXErrorTrap::getNumErrors() const noexcept
{
    return entry != nullptr ? entry->numErrors - errorsBefore : 0;
}

_XDisplay* ScopedXErrorTrap::getJuceConnection()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

#else

ScopedXErrorTrap::ScopedXErrorTrap (_XDisplay* connection, End endWith)
    : display (connection), end (endWith) {}

ScopedXErrorTrap::~ScopedXErrorTrap() = default;

int ScopedXErrorTrap::getNumErrors() const noexcept
{
    return 0;
}

_XDisplay* ScopedXErrorTrap::getJuceConnection()
{
    return nullptr;
}

#endif
