/*
 * Wraps the few Xlib and XTEST calls that a console host needs. initialise sets two process-wide
 * handlers: one prints each kind of X error once, while reporting is on, and lets the run go on;
 * the other ends the process when the display connection is lost. It must run before any
 * connection is opened. Each public function opens its own connection through DisplayConnection
 * and closes it on return, so calls share no connection, only the error flags and the lost-display
 * settings. captureWindow copies a window's pixels into an ARGB image; the input functions work
 * only in a build with QVEXTREL_HAS_XTEST and otherwise return false.
 */
#include "X11Support.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#ifdef QVEXTREL_HAS_XTEST
 #include <X11/extensions/XTest.h>
#endif

namespace X11Support
{
    namespace
    {
        // Each kind of error (error code, request) is reported once: without a window manager
        // the same harmless one comes with every window property that JUCE looks up.
        std::array<std::atomic<bool>, 256 * 256> errorSeen {};
        // Read by the error handler, which may run on any thread that uses Xlib, and set by
        // setReportingErrors.
        std::atomic<bool> reportingErrors { true };

        int reportError (Display* display, XErrorEvent* event)
        {
            // Error and request codes each fit in a byte, so the index stays below 65536, the
            // array's size: error 3 on request 20 gives 3 * 256 + 20 = 788.
            const auto kind = static_cast<size_t> (event->error_code) * 256 + event->request_code;

            // exchange sets the flag and returns its old value, so only one thread prints a kind
            // even when two meet it at once. A kind met while reporting is off leaves its flag
            // unset and is still printed once reporting is back on. Returning 0 lets the process
            // go on.
            if (! reportingErrors || errorSeen[kind].exchange (true))
                return 0;

            // Zero-filled, so the text stays terminated if nothing is written into it.
            char text[128] = {};
            XGetErrorText (display, event->error_code, text, static_cast<int> (sizeof (text)));
            std::fprintf (stderr, "X error ignored: %s (request %d.%d); further ones of this kind not shown\n",
                          text, static_cast<int> (event->request_code), static_cast<int> (event->minor_code));
            return 0;
        }

        // Both are set only by initialise when it is given a program name, and are read by
        // reportLostDisplay.
        const char* lostDisplayProgram = nullptr;
        void (*beforeLostDisplayEnds)() noexcept = nullptr;

        // Xlib calls this once a connection is broken, on whichever thread found it; the process
        // must end here (Xlib ends it when this returns). It ends at once, as the plug-in's
        // threads may still be running: no destructor of the process's runs (the private home
        // has a watcher of its own, and files are written whole or not at all: the caller's
        // beforeEnding removes one that is being written).
        [[noreturn]] int reportLostDisplay (Display* display)
        {
            if (beforeLostDisplayEnds != nullptr)
                beforeLostDisplayEnds();

            std::fprintf (stderr, "%s: lost the X display \"%s\" (the X server ended or closed the connection): "
                                  "the run ends here\n",
                          lostDisplayProgram, display != nullptr ? DisplayString (display) : "");
            // _Exit runs no atexit handlers or destructors; stderr is unbuffered, so the message
            // is already out.
            std::_Exit (1);
        }

        // Opens a connection on construction and closes it on destruction only when one was
        // opened; a null display marks a failed open, and each caller checks for it.
        struct DisplayConnection
        {
            DisplayConnection() : display (openDisplay()) {}
            ~DisplayConnection()    { if (display != nullptr) XCloseDisplay (display); }

            Display* const display;
        };

       #ifdef QVEXTREL_HAS_XTEST
        // A point of a window in the root window's (the screen's) coordinates.
        juce::Point<int> toScreen (Display* display, Window window, int x, int y)
        {
            int rootX = 0, rootY = 0;
            Window child = 0;
            // The child window found under the point is not used.
            XTranslateCoordinates (display, window, DefaultRootWindow (display), x, y, &rootX, &rootY, &child);
            return { rootX, rootY };
        }
       #endif

        // One colour component of a pixel under a visual's mask, scaled to 0..255.
        juce::uint8 component (unsigned long pixel, unsigned long mask)
        {
            // A zero mask gives 0 and also keeps the loop below from shifting for ever.
            if (mask == 0)
                return 0;

            int shift = 0;

            // Finds the mask's lowest set bit. For mask 0xf800, shift is 11 and maximum is 31; a
            // value of 16 scales to 16 * 255 / 31 = 131, and 31 scales to 255.
            while (((mask >> shift) & 1u) == 0)
                ++shift;

            const auto maximum = mask >> shift;
            const auto value = (pixel & mask) >> shift;
            return static_cast<juce::uint8> (value * 255u / maximum);
        }
    }

    // Xvfb on a busy machine now and then refuses a connection opened right after another
    // one (a few in a hundred when opened back to back); a short retry gets through.
    _XDisplay* openDisplay()
    {
        const auto* name = std::getenv ("DISPLAY");

        // Without DISPLAY, or with an empty one, no attempt is made. There are five attempts at
        // most, each failure followed by a 10 ms pause, so about 50 ms in all before null.
        for (int attempt = 0; name != nullptr && *name != 0 && attempt < 5; ++attempt)
        {
            if (auto* display = XOpenDisplay (nullptr))
                return display;

            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }

        return nullptr;
    }

    void initialise (const char* programName, void (*beforeEnding)() noexcept)
    {
        // Xlib requires XInitThreads before any other Xlib call for its use from several threads
        // to be allowed; that is why initialise must come first.
        XInitThreads();
        XSetErrorHandler (reportError);

        if (programName != nullptr)
        {
            lostDisplayProgram = programName;
            beforeLostDisplayEnds = beforeEnding;
            // Without a program name, Xlib's own handler for a lost connection stays in place.
            XSetIOErrorHandler (reportLostDisplay);
        }
    }

    void setReportingErrors (bool shouldReport)
    {
        reportingErrors = shouldReport;
    }

    bool hasDisplay()
    {
        const DisplayConnection connection;
        return connection.display != nullptr;
    }

    juce::Image captureWindow (void* nativeWindowHandle, juce::Rectangle<int> area)
    {
        const DisplayConnection connection;
        // The native handle holds the X window id itself, not a pointer to it.
        const auto window = static_cast<Window> (reinterpret_cast<juce::pointer_sized_uint> (nativeWindowHandle));

        if (connection.display == nullptr || window == 0)
            return {};

        XWindowAttributes attributes {};

        // Only a viewable window with a positive size is read; XGetImage needs the window to be
        // viewable.
        if (XGetWindowAttributes (connection.display, window, &attributes) == 0
            || attributes.map_state != IsViewable || attributes.width <= 0 || attributes.height <= 0)
            return {};

        const juce::Rectangle<int> whole (attributes.width, attributes.height);
        // The area is clipped to the window: a 400x300 window and the area (350, 250, 100, 100)
        // give (350, 250, 50, 50).
        const auto part = area.isEmpty() ? whole : whole.getIntersection (area);

        if (part.isEmpty())
            return {};

        auto* image = XGetImage (connection.display, window, part.getX(), part.getY(),
                                 static_cast<unsigned int> (part.getWidth()),
                                 static_cast<unsigned int> (part.getHeight()),
                                 AllPlanes, ZPixmap);

        if (image == nullptr)
            return {};

        // Not cleared, as the loop below writes every pixel; Colour built from three components is
        // opaque.
        juce::Image result (juce::Image::ARGB, part.getWidth(), part.getHeight(), false);
        const juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < part.getHeight(); ++y)
        {
            for (int x = 0; x < part.getWidth(); ++x)
            {
                // XGetPixel reads one pixel at a time whatever the image's depth and byte order,
                // and the masks then pull out the components.
                const auto pixel = XGetPixel (image, x, y);
                pixels.setPixelColour (x, y, juce::Colour (component (pixel, image->red_mask),
                                                           component (pixel, image->green_mask),
                                                           component (pixel, image->blue_mask)));
            }
        }

        // The XImage is freed once its pixels are copied; result owns its own pixels.
        XDestroyImage (image);
        return result;
    }

    juce::Rectangle<int> getScreenArea()
    {
        const DisplayConnection connection;

        if (connection.display == nullptr)
            return {};

        const auto screen = DefaultScreen (connection.display);
        // The rectangle starts at (0, 0), since the screen's origin is the root window's.
        return { DisplayWidth (connection.display, screen), DisplayHeight (connection.display, screen) };
    }

    bool movePointerOutside (juce::Rectangle<int> area)
    {
        const DisplayConnection connection;

        if (connection.display == nullptr)
            return false;

        const auto screen = DefaultScreen (connection.display);
        const auto right = DisplayWidth (connection.display, screen) - 1, bottom = DisplayHeight (connection.display, screen) - 1;

        // Corners are tried bottom-right, bottom-left, top-right, then top-left; the first that
        // the area does not contain is taken.
        for (const auto corner : { juce::Point<int> (right, bottom), juce::Point<int> (0, bottom),
                                   juce::Point<int> (right, 0), juce::Point<int>() })
        {
            if (! area.contains (corner))
            {
                // Warped relative to the root window, so the corner is in screen coordinates;
                // XSync waits until the server has moved the pointer before the connection closes.
                XWarpPointer (connection.display, None, DefaultRootWindow (connection.display), 0, 0, 0, 0, corner.x, corner.y);
                XSync (connection.display, False);
                return true;
            }
        }

        return false;
    }

    bool movePointerTo (void* nativeWindowHandle, int x, int y)
    {
        const DisplayConnection connection;
        const auto window = static_cast<Window> (reinterpret_cast<juce::pointer_sized_uint> (nativeWindowHandle));

        if (connection.display == nullptr || window == 0)
            return false;

        // x and y are relative to the window's origin; this needs no XTEST.
        XWarpPointer (connection.display, None, window, 0, 0, 0, 0, x, y);
        XSync (connection.display, False);
        return true;
    }

    bool canSendInput()
    {
       #ifdef QVEXTREL_HAS_XTEST
        const DisplayConnection connection;
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        // Non-zero from XTestQueryExtension means the server has the extension.
        return connection.display != nullptr
            && XTestQueryExtension (connection.display, &eventBase, &errorBase, &major, &minor) != 0;
       #else
        return false;
       #endif
    }

    bool clickAt (void* nativeWindowHandle, int x, int y)
    {
       #ifdef QVEXTREL_HAS_XTEST
        const DisplayConnection connection;
        const auto window = static_cast<Window> (reinterpret_cast<juce::pointer_sized_uint> (nativeWindowHandle));

        // canSendInput opens a second connection of its own to check the server.
        if (connection.display == nullptr || window == 0 || ! canSendInput())
            return false;

        const auto onScreen = toScreen (connection.display, window, x, y);
        XTestFakeMotionEvent (connection.display, -1, onScreen.x, onScreen.y, CurrentTime);
        // Button 1 is the left button; the release is asked for 50 ms after the press.
        XTestFakeButtonEvent (connection.display, 1, True, CurrentTime);
        XTestFakeButtonEvent (connection.display, 1, False, 50);
        XSync (connection.display, False);
        return true;
       #else
        juce::ignoreUnused (nativeWindowHandle, x, y);
        return false;
       #endif
    }

    bool typeCharacter (char character)
    {
        // A one-character string as a keysym name: letters and digits are their own names, while a
        // character whose keysym has a longer name finds no key and gives false.
        const char name[] { character, 0 };
        return typeKey (name);
    }

    bool typeKey (const char* keysymName)
    {
       #ifdef QVEXTREL_HAS_XTEST
        const DisplayConnection connection;

        if (connection.display == nullptr || ! canSendInput())
            return false;

        const auto keycode = XKeysymToKeycode (connection.display, XStringToKeysym (keysymName));

        // 0 when the name is no keysym or no key of the keyboard map produces it.
        if (keycode == 0)
            return false;

        XTestFakeKeyEvent (connection.display, keycode, True, CurrentTime);
        // The release follows 30 ms after the press.
        XTestFakeKeyEvent (connection.display, keycode, False, 30);
        XSync (connection.display, False);
        return true;
       #else
        juce::ignoreUnused (keysymName);
        return false;
       #endif
    }

    bool movePointerAsUser (void* nativeWindowHandle, int x, int y)
    {
       #ifdef QVEXTREL_HAS_XTEST
        const DisplayConnection connection;
        const auto window = static_cast<Window> (reinterpret_cast<juce::pointer_sized_uint> (nativeWindowHandle));

        if (connection.display == nullptr || window == 0)
            return false;

        const auto onScreen = toScreen (connection.display, window, x, y);

        // False without the XTEST extension.
        const auto sent = XTestFakeMotionEvent (connection.display, -1, onScreen.x, onScreen.y, CurrentTime) != 0;
        XSync (connection.display, False);
        return sent;
       #else
        juce::ignoreUnused (nativeWindowHandle, x, y);
        return false;
       #endif
    }

    bool setLeftButtonDown (bool shouldBeDown)
    {
       #ifdef QVEXTREL_HAS_XTEST
        const DisplayConnection connection;

        if (connection.display == nullptr)
            return false;

        // False without the XTEST extension.
        const auto sent = XTestFakeButtonEvent (connection.display, 1, shouldBeDown ? True : False, CurrentTime) != 0;
        XSync (connection.display, False);
        return sent;
       #else
        juce::ignoreUnused (shouldBeDown);
        return false;
       #endif
    }
}
