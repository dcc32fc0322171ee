/*
 * Inspects and drives the X server from the test's side. Each free function opens a short-lived
 * connection of its own and closes it on return, so no call depends on another's connection.
 * Windows travel as void* handles and are converted with toWindow. Two tree walks built on
 * XQueryTree serve the checks: one climbs to the root's child that holds a window, the other
 * collects a window and all its descendants for the focus, name and image-upload checks.
 * WindowFrame and BusyServer keep a connection for their lifetime, imitating a manager's frame and
 * a server grabbed by another client. ImageUploadCounter records image requests through the RECORD
 * extension when it is built in.
 */
#include "X11Observation.h"
#include "host/X11Support.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <set>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>

#ifdef QVEXTREL_HAS_XRECORD
 #include <X11/extensions/record.h>
#endif

namespace X11Observation
{
    namespace
    {
        ::Window toWindow (void* handle)    { return static_cast<::Window> (reinterpret_cast<juce::pointer_sized_uint> (handle)); }

        // Owns one display connection for a scope. display is null when no connection opened, and
        // every user checks that before making any call.
        struct Connection
        {
            Connection() : display (X11Support::openDisplay()) {}
            ~Connection()    { if (display != nullptr) XCloseDisplay (display); }

            ::Display* const display;
            JUCE_DECLARE_NON_COPYABLE (Connection)
        };

        /** The window's ancestor that is a child of the root window (the window itself when
            it is one; under a window manager, the frame around it). */
        ::Window findTopLevelOf (::Display* display, ::Window window)
        {
            // Climbs one parent per step. For example, a view inside a host window that sits
            // inside a manager's frame yields the frame, because its parent is the root.
            for (;;)
            {
                ::Window root = 0, parent = 0, *children = nullptr;
                unsigned int numChildren = 0;

                // A failed query, such as one for a window that no longer exists, ends the climb
                // at the last window reached.
                if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
                    return window;

                if (children != nullptr)
                    XFree (children);

                if (parent == root || parent == 0)
                    return window;

                window = parent;
            }
        }

        // Depth-first, inserting the window before its children. When a query fails, the window
        // itself is kept but nothing below it.
        void addWindowAndDescendants (::Display* display, ::Window window, std::set<::Window>& windows)
        {
            windows.insert (window);
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int numChildren = 0;

            if (XQueryTree (display, window, &root, &parent, &children, &numChildren) == 0)
                return;

            for (unsigned int i = 0; i < numChildren; ++i)
                addWindowAndDescendants (display, children[i], windows);

            if (children != nullptr)
                XFree (children);
        }
    }

    bool setMapped (void* window, bool shouldBeMapped)
    {
        const Connection connection;

        if (connection.display == nullptr || window == nullptr)
            return false;

        if (shouldBeMapped)
            XMapWindow (connection.display, toWindow (window));
        else
            XUnmapWindow (connection.display, toWindow (window));

        // The sync makes the map or unmap reach the server before returning, so the next
        // observation on another connection sees it.
        XSync (connection.display, False);
        return true;
    }

    bool setManagedState (void* window, ManagedState state)
    {
        const Connection connection;
        auto* display = connection.display;

        if (display == nullptr || window == nullptr)
            return false;

        const auto wmState = XInternAtom (display, "WM_STATE", False);
        const auto netWmState = XInternAtom (display, "_NET_WM_STATE", False);

        // none removes WM_STATE entirely. The other states write it in its two-item form.
        if (state == ManagedState::none)
        {
            XDeleteProperty (display, toWindow (window), wmState);
        }
        else
        {
            // The state, then the icon window (none).
            const long values[] { state == ManagedState::withdrawn ? WithdrawnState
                                  : state == ManagedState::iconic ? IconicState : NormalState, 0 };
            XChangeProperty (display, toWindow (window), wmState, wmState, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (values), 2);
        }

        // Only the iconic state also sets _NET_WM_STATE_HIDDEN, replacing the whole list. Every
        // other state deletes _NET_WM_STATE, so no earlier hidden flag lingers.
        if (state == ManagedState::iconic)
        {
            const long hidden = static_cast<long> (XInternAtom (display, "_NET_WM_STATE_HIDDEN", False));
            XChangeProperty (display, toWindow (window), netWmState, XA_ATOM, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (&hidden), 1);
        }
        else
        {
            XDeleteProperty (display, toWindow (window), netWmState);
        }

        XSync (display, False);
        return true;
    }

    void* findTopmostWindowOtherThan (void* window)
    {
        const Connection connection;

        if (connection.display == nullptr)
            return nullptr;

        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int numChildren = 0;

        if (XQueryTree (connection.display, DefaultRootWindow (connection.display), &root, &parent, &children, &numChildren) == 0)
            return nullptr;

        void* found = nullptr;
        // The root lists frames and top-level windows, never the window inside them, so the
        // caller's window is compared through its top-level ancestor. A null window gives 0, which
        // matches no child.
        const auto own = window != nullptr ? findTopLevelOf (connection.display, toWindow (window)) : 0;

        // The server lists the children from the bottom of the stack to its top.
        for (auto i = static_cast<int> (numChildren); --i >= 0 && found == nullptr;)
        {
            XWindowAttributes attributes {};

            // A window manager keeps small windows of its own mapped off the screen.
            if (children[i] != own
                && XGetWindowAttributes (connection.display, children[i], &attributes) != 0
                && attributes.map_state == IsViewable
                && attributes.x + attributes.width > 0 && attributes.y + attributes.height > 0)
                found = reinterpret_cast<void*> (static_cast<juce::pointer_sized_uint> (children[i]));
        }

        // The child list is freed on every path after a successful query, found or not.
        if (children != nullptr)
            XFree (children);

        return found;
    }

    void* findShownWindowNamed (const juce::String& name)
    {
        const Connection connection;

        if (connection.display == nullptr)
            return nullptr;

        // The whole tree is searched because under a window manager the named window sits below a
        // frame. The set orders windows by id, so among several shown windows of one name the
        // lowest id wins.
        std::set<::Window> windows;
        addWindowAndDescendants (connection.display, DefaultRootWindow (connection.display), windows);

        for (const auto window : windows)
        {
            // Whatever the name's encoding (JUCE writes UTF-8), its bytes.
            XTextProperty windowName {};
            XWindowAttributes attributes {};
            // Only 8-bit names match, and their nitems bytes are compared as UTF-8. A named window
            // that is not viewable, because it or an ancestor is unmapped, does not match.
            const auto matches = XGetWMName (connection.display, window, &windowName) != 0 && windowName.value != nullptr
                                 && windowName.format == 8
                                 && name == juce::String::fromUTF8 (reinterpret_cast<const char*> (windowName.value), static_cast<int> (windowName.nitems))
                                 && XGetWindowAttributes (connection.display, window, &attributes) != 0
                                 && attributes.map_state == IsViewable;

            // The name is freed whenever the server returned one, whether it matched or not.
            if (windowName.value != nullptr)
                XFree (windowName.value);

            if (matches)
                return reinterpret_cast<void*> (static_cast<juce::pointer_sized_uint> (window));
        }

        return nullptr;
    }

    namespace
    {
        // Whether the focus is on neither the window nor its descendants, on the window itself, or
        // on one of its descendants.
        enum class FocusPlace { elsewhere, onTheWindow, below };

        FocusPlace findFocus (void* window)
        {
            const Connection connection;

            if (connection.display == nullptr || window == nullptr)
                return FocusPlace::elsewhere;

            ::Window focus = 0;
            int revertTo = 0;
            // The focus may also be None or PointerRoot. Neither is in the collected set, so both
            // count as elsewhere.
            XGetInputFocus (connection.display, &focus, &revertTo);

            if (focus == toWindow (window))
                return FocusPlace::onTheWindow;

            std::set<::Window> below;
            addWindowAndDescendants (connection.display, toWindow (window), below);
            return below.count (focus) != 0 ? FocusPlace::below : FocusPlace::elsewhere;
        }
    }

    // True only when a descendant holds the focus, not the window itself.
    bool isFocusBelow (void* window)
    {
        return findFocus (window) == FocusPlace::below;
    }

    // True when either the window or a descendant holds the focus.
    bool isFocusWithin (void* window)
    {
        return findFocus (window) != FocusPlace::elsewhere;
    }

    // The frame's connection stays open for the object's lifetime because X destroys a
    // connection's windows when it closes.
    WindowFrame::WindowFrame (void* window, juce::Rectangle<int> windowArea)
        : display (X11Support::openDisplay())
    {
        auto* connection = static_cast<::Display*> (display);

        if (connection == nullptr || window == nullptr)
            return;

        // Room for a title bar above the window.
        constexpr int titleHeight = 20;
        // The frame is windowArea's size plus 20 rows, at windowArea's position, and the window is
        // reparented into it at (0, 20). For example, a 400×300 area at (10, 10) gives a 400×320
        // frame with the window's top at frame row 20.
        frame = XCreateSimpleWindow (connection, DefaultRootWindow (connection), windowArea.getX(), windowArea.getY(),
                                     static_cast<unsigned int> (windowArea.getWidth()),
                                     static_cast<unsigned int> (windowArea.getHeight() + titleHeight), 0, 0, 0);
        XReparentWindow (connection, toWindow (window), frame, 0, titleHeight);
        XMapWindow (connection, frame);
        XSync (connection, False);
    }

    WindowFrame::~WindowFrame()
    {
        destroy();

        if (display != nullptr)
            XCloseDisplay (static_cast<::Display*> (display));
    }

    // May run before the destructor. Setting frame to 0 makes later calls, including the
    // destructor's, do nothing.
    void WindowFrame::destroy()
    {
        if (display == nullptr || frame == 0)
            return;

        XDestroyWindow (static_cast<::Display*> (display), frame);
        XSync (static_cast<::Display*> (display), False);
        frame = 0;
    }

    // Reports only width and height, with the position at 0,0. An empty rectangle means no
    // connection, no window, or a failed query.
    juce::Rectangle<int> getSize (void* window)
    {
        const Connection connection;
        XWindowAttributes attributes {};

        if (connection.display == nullptr || window == nullptr
            || XGetWindowAttributes (connection.display, toWindow (window), &attributes) == 0)
            return {};

        return { attributes.width, attributes.height };
    }

    //==============================================================================
    struct BusyServer::Worker
    {
        // The thread starts only when the worker's own connection opened, which isValid() reads
        // through joinable().
        Worker (int holdMsToUse, int releaseMsToUse)
            : holdMs (holdMsToUse), releaseMs (releaseMsToUse)
        {
            if (connection.display != nullptr)
                thread = std::thread ([this] { run(); });
        }

        ~Worker()
        {
            // The flag is atomic because the worker thread reads it while this thread sets it. The
            // loop checks it only after a release, so the join never leaves the server grabbed.
            stop = true;

            if (thread.joinable())
                thread.join();
        }

        // While grabbed, the server serves only this connection, and other clients' requests wait
        // for up to holdMs. Each sync makes the grab or release take effect before the sleep that
        // follows it. Destruction may wait one full cycle, holdMs plus releaseMs.
        void run()
        {
            auto* display = connection.display;

            while (! stop)
            {
                XGrabServer (display);
                XSync (display, False);
                std::this_thread::sleep_for (std::chrono::milliseconds (holdMs));
                XUngrabServer (display);
                XSync (display, False);
                std::this_thread::sleep_for (std::chrono::milliseconds (releaseMs));
            }
        }

        const int holdMs, releaseMs;
        Connection connection;
        std::atomic<bool> stop { false };
        std::thread thread;
    };

    BusyServer::BusyServer (int holdMs, int releaseMs) : worker (std::make_unique<Worker> (holdMs, releaseMs)) {}
    BusyServer::~BusyServer() = default;
    // False when the worker's connection failed, so the server was never grabbed.
    bool BusyServer::isValid() const noexcept    { return worker->thread.joinable(); }

   #ifdef QVEXTREL_HAS_XRECORD
    // Uses two connections. control creates, disables and frees the context, while data is given
    // to the asynchronous enable and is read only through poll().
    struct ImageUploadCounter::Recording
    {
        explicit Recording (void* window)
        {
            if (control.display == nullptr || data.display == nullptr)
                return;

            int major = 0, minor = 0;

            if (XRecordQueryVersion (control.display, &major, &minor) == 0)
                return;

            // The windows are collected once, here, so windows created later below the given one
            // are never counted.
            addWindowAndDescendants (control.display, toWindow (window), windows);

            int firstEvent = 0, firstError = 0;
            // MIT-SHM's major opcode is assigned by the server, so it is looked up. Without the
            // extension, only core PutImage requests are recorded.
            const auto hasShm = XQueryExtension (control.display, "MIT-SHM", &shmOpcode, &firstEvent, &firstError) != 0;

            XRecordRange* ranges[2] { XRecordAllocRange(), hasShm ? XRecordAllocRange() : nullptr };
            ranges[0]->core_requests.first = ranges[0]->core_requests.last = X_PutImage;

            if (hasShm)
            {
                ranges[1]->ext_requests.ext_major.first = ranges[1]->ext_requests.ext_major.last = static_cast<unsigned char> (shmOpcode);
                ranges[1]->ext_requests.ext_minor.first = ranges[1]->ext_requests.ext_minor.last = shmPutImage;
            }

            // All clients are recorded because the uploads come from other connections, not this
            // one.
            XRecordClientSpec clients = XRecordAllClients;
            context = XRecordCreateContext (control.display, 0, &clients, 1, ranges, hasShm ? 2 : 1);

            // The ranges are needed only for creating the context and are freed right after.
            for (auto* range : ranges)
                if (range != nullptr)
                    XFree (range);

            XSync (control.display, False);

            // record() runs only while poll() calls XRecordProcessReplies on the data connection,
            // so count changes on the polling thread alone.
            if (context != 0)
                enabled = XRecordEnableContextAsync (data.display, context, record, reinterpret_cast<XPointer> (this)) != 0;
        }

        ~Recording()
        {
            if (context == 0)
                return;

            // Disabled through the control connection and synced before the context is freed.
            XRecordDisableContext (control.display, context);
            XSync (control.display, False);
            XRecordFreeContext (control.display, context);
            XSync (control.display, False);
        }

        static void record (XPointer closure, XRecordInterceptData* intercepted)
        {
            auto& self = *reinterpret_cast<Recording*> (closure);

            // A request's first byte is its opcode (an extension's major opcode with the minor
            // one after it); both image requests name their drawable in bytes 4 to 7.
            if (intercepted->category == XRecordFromClient && intercepted->data_len >= 2)
            {
                const auto* bytes = intercepted->data;
                const auto isImage = bytes[0] == X_PutImage || (bytes[0] == self.shmOpcode && bytes[1] == shmPutImage);
                // data_len counts 4-byte units, so at least two units cover the eight bytes read.
                // memcpy reads the drawable without assuming alignment.
                std::uint32_t drawable = 0;
                std::memcpy (&drawable, bytes + 4, sizeof (drawable));

                if (isImage && self.windows.count (drawable) > 0)
                    ++self.count;
            }

            // Every intercepted block is freed, counted or not, including those of other
            // categories.
            XRecordFreeData (intercepted);
        }

        static constexpr unsigned char shmPutImage = 3;

        Connection control, data;
        XRecordContext context = 0;
        bool enabled = false;
        int shmOpcode = -1;
        std::set<::Window> windows;
        int count = 0;
    };

    ImageUploadCounter::ImageUploadCounter (void* window) : recording (std::make_unique<Recording> (window)) {}
    ImageUploadCounter::~ImageUploadCounter() = default;
    // False when any step failed: a connection, the extension query, the context or the enable. In
    // that case poll() does nothing and the count stays 0.
    bool ImageUploadCounter::isValid() const noexcept    { return recording->enabled; }
    // Delivers the intercepted requests that have arrived so far. getCount() moves only when this
    // is called.
    void ImageUploadCounter::poll()                      { if (recording->enabled) XRecordProcessReplies (recording->data.display); }
    int ImageUploadCounter::getCount() const noexcept    { return recording->count; }
    // Starts a new count without touching the recorded windows or the context.
    void ImageUploadCounter::reset() noexcept            { recording->count = 0; }
   #else
    // Built without RECORD support, the counter is never valid, poll() does nothing and the count
    // is always 0.
    struct ImageUploadCounter::Recording {};

    ImageUploadCounter::ImageUploadCounter (void*) : recording (std::make_unique<Recording>()) {}
    ImageUploadCounter::~ImageUploadCounter() = default;
    bool ImageUploadCounter::isValid() const noexcept    { return false; }
    void ImageUploadCounter::poll() {}
    int ImageUploadCounter::getCount() const noexcept    { return 0; }
    void ImageUploadCounter::reset() noexcept {}
   #endif
}
