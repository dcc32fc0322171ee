#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

/** What an end-to-end test sees of the plug-in's windows from the X server's side, the way a
    DAW's windows meet it: hiding a window behind the plug-in's back, finding a pop-up menu it
    opened, playing the window manager's part, and counting the images that its repaints send
    to the screen. */
namespace X11Observation
{
    /** Unmaps or maps a window straight on the server, as a DAW hides the window that holds a
        plug-in's editor without closing the editor. */
    bool setMapped (void* window, bool shouldBeMapped);

    /** What a window manager records on a top-level window that it manages (ICCCM's WM_STATE,
        EWMH's _NET_WM_STATE); a test plays the window manager on a server that has none. */
    enum class ManagedState
    {
        none,       ///< neither property: nothing manages the window, or it was withdrawn
        withdrawn,  ///< WM_STATE WithdrawnState: hidden by its application
        normal,     ///< WM_STATE NormalState: shown, or unmapped on another virtual desktop
        iconic      ///< WM_STATE IconicState and _NET_WM_STATE_HIDDEN: minimised
    };

    /** Records the state on the window, replacing what was there. */
    bool setManagedState (void* window, ManagedState state);

    /** The topmost mapped top-level window other than this one or the window manager's
        frame around it (a pop-up menu or a dialog that has just opened over it); null when
        there is none. Under a window manager, a managed window is found as its frame. */
    void* findTopmostWindowOtherThan (void* window);

    /** A shown window with this title (a top-level window's name, as a window manager
        shows it on the frame); null when there is none. */
    void* findShownWindowNamed (const juce::String& name);

    /** The window's size; empty when the window cannot be read. */
    juce::Rectangle<int> getSize (void* window);

    /** Whether the keyboard focus is on a window below this one (not on the window itself). */
    bool isFocusBelow (void* window);

    /** Whether the keyboard focus is on the window or on a window below it. */
    bool isFocusWithin (void* window);

    /** A frame around a top-level window, as a window manager puts one around each window it
        manages, made on a connection of its own (the frame lives as long as that connection):
        the window is put into it and the frame is shown. */
    class WindowFrame
    {
    public:
        WindowFrame (void* window, juce::Rectangle<int> windowArea);
        ~WindowFrame();

        bool isValid() const noexcept    { return display != nullptr && frame != 0; }

        /** The frame's own window. */
        void* getWindow() const noexcept    { return reinterpret_cast<void*> (static_cast<juce::pointer_sized_uint> (frame)); }

        /** The frame's connection to the display (an Xlib Display*). */
        void* getConnection() const noexcept    { return display; }

        /** Destroys the frame, and with it every window inside, as a window manager's frame
            goes with its window; returns when the server has done it. */
        void destroy();

    private:
        void* display = nullptr;
        unsigned long frame = 0;

        JUCE_DECLARE_NON_COPYABLE (WindowFrame)
    };

    /** The server kept busy by another client, as on a desktop where a compositor and the
        DAW's own drawing share it: from a thread of its own, it holds the server for a few
        milliseconds at a time (a server grab), so that the other clients' requests, the
        plug-in's round trips among them, wait for their answers now and then. Input from
        XTEST waits too. Stops when destroyed. */
    class BusyServer
    {
    public:
        BusyServer (int holdMs, int releaseMs);
        ~BusyServer();

        bool isValid() const noexcept;

    private:
        struct Worker;
        std::unique_ptr<Worker> worker;

        JUCE_DECLARE_NON_COPYABLE (BusyServer)
    };

    /** Counts the images (core PutImage and MIT-SHM's ShmPutImage requests) that any client
        sends to a window or to the windows below it at the start: how the repaints of a JUCE
        window reach the screen. Records through the server's RECORD extension. */
    class ImageUploadCounter
    {
    public:
        explicit ImageUploadCounter (void* window);
        ~ImageUploadCounter();

        /** False when the server or this build cannot record. */
        bool isValid() const noexcept;

        /** Takes in what the server recorded so far; call it between message-loop slices. */
        void poll();

        int getCount() const noexcept;
        void reset() noexcept;

    private:
        struct Recording;
        std::unique_ptr<Recording> recording;

        JUCE_DECLARE_NON_COPYABLE (ImageUploadCounter)
    };
}
