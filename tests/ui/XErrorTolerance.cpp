#include <dlfcn.h>

namespace
{
    // Without a window manager (as under Xvfb), Xlib's default error handler ends the process on
    // harmless errors when a menu or an alert box opens. JUCE installs a forgiving handler only
    // for standalone applications, so this suite installs one before JUCE opens the display.
    // Xlib is loaded the way JUCE loads it, so both share the one handler.
    struct ForgivingXErrorHandler
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        static int ignore (void*, void*)    { return 0; }

        ForgivingXErrorHandler()
        {
            if (auto* library = dlopen ("libX11.so.6", RTLD_NOW | RTLD_GLOBAL))
                if (auto* setHandler = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler")))
                    setHandler (ignore);
        }
    };

    const ForgivingXErrorHandler forgivingXErrorHandler;
}
