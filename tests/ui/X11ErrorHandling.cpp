#include "host/X11Support.h"

namespace
{
    // Before main, and so before JUCE opens its display connection: Xlib thread support and an
    // error handler that reports instead of ending the process.
    const bool x11Initialised = []
    {
        X11Support::initialise();
        return true;
    }();
}
