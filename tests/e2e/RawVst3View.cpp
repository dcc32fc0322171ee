/*
 * Opens a plug-in's editor view inside an X window of the test's own and drives it with a minimal
 * host run loop. Frame holds its own display connection and window, resizes the window on
 * resizeView, and keeps the descriptors and timers the view registers through IRunLoop.
 * RawVst3View asks the host's controller for the view, sizes the window to it, sets the frame and
 * attaches. Handlers and timers are called only from within run, on the calling thread.
 */
#include "RawVst3View.h"
#include "host/X11Support.h"

#include <algorithm>
#include <poll.h>
#include <vector>

#include <X11/Xlib.h>

using namespace Steinberg;

/** The host's side of the view: its window, its frame (IPlugFrame) and its run loop. */
struct RawVst3View::Frame final : public RawVst3Host::FrameBase
{
    // A display connection of its own, separate from JUCE's; when it is null, createWindow reports
    // no display.
    Frame() : display (X11Support::openDisplay()) {}

    ~Frame()
    {
        if (display == nullptr)
            return;

        if (window != 0)
            XDestroyWindow (display, window);

        XCloseDisplay (display);
    }

    bool createWindow (int width, int height)
    {
        if (display == nullptr)
            return false;

        // The window sits at the root's origin with no border, sized to the view's initial
        // rectangle.
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0,
                                      static_cast<unsigned int> (width), static_cast<unsigned int> (height), 0, 0, 0);
        XMapWindow (display, window);
        // XSync makes the window exist on the server before its ID is handed to the plug-in.
        XSync (display, False);
        return window != 0;
    }

    tresult PLUGIN_API resizeView (IPlugView* resized, ViewRect* size) override
    {
        if (resized == nullptr || size == nullptr)
            return kInvalidArgument;

        // The host window is resized first, and the view's answer to onSize becomes the frame's
        // answer.
        XResizeWindow (display, window, static_cast<unsigned int> (size->getWidth()), static_cast<unsigned int> (size->getHeight()));
        XSync (display, False);
        return resized->onSize (size);
    }

    tresult PLUGIN_API registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd) override
    {
        if (handler == nullptr)
            return kInvalidArgument;

        // Registering the same handler twice adds two entries; unregistering removes all of them.
        handlers.push_back ({ handler, fd });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterEventHandler (Linux::IEventHandler* handler) override
    {
        handlers.erase (std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& h) { return h.handler == handler; }),
                        handlers.end());
        return kResultTrue;
    }

    tresult PLUGIN_API registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds) override
    {
        if (handler == nullptr)
            return kInvalidArgument;

        // The interval is at least 1 ms, and the first call comes one interval after registration.
        timers.push_back ({ handler, static_cast<double> (juce::jmax<Linux::TimerInterval> (1, milliseconds)), now() });
        return kResultTrue;
    }

    tresult PLUGIN_API unregisterTimer (Linux::ITimerHandler* handler) override
    {
        timers.erase (std::remove_if (timers.begin(), timers.end(), [handler] (const auto& t) { return t.handler == handler; }),
                      timers.end());
        return kResultTrue;
    }

    static double now()    { return juce::Time::getMillisecondCounterHiRes(); }

    /** One turn of the loop: waits at most until the next timer is due (and no longer than
        maxWaitMs) for a readable descriptor, serves those, then the timers that are due. The
        lists are copied first: a callback may change them. */
    void turn (double maxWaitMs)
    {
        auto wait = maxWaitMs;

        for (const auto& t : timers)
            wait = juce::jmin (wait, t.last + t.interval - now());

        std::vector<pollfd> fds;

        for (const auto& h : handlers)
            fds.push_back ({ h.fd, POLLIN, 0 });

        // The copy stays index-aligned with fds even if a callback unregisters a handler during
        // this turn.
        const auto servedHandlers = handlers;

        if (::poll (fds.data(), fds.size(), juce::jmax (0, static_cast<int> (wait))) > 0)
            for (size_t i = 0; i < fds.size(); ++i)
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && isRegistered (servedHandlers[i].handler))
                    servedHandlers[i].handler->onFDIsSet (servedHandlers[i].fd);

        const auto dueTimers = timers;

        for (const auto& t : dueTimers)
        {
            if (now() < t.last + t.interval)
                continue;

            // Every entry of the handler is stamped before it runs. A handler registered twice
            // therefore fires at most once per turn, because its second copy is no longer due.
            for (auto& registered : timers)
                if (registered.handler == t.handler)
                    registered.last = now();

            // Skips timers that an earlier callback in this turn unregistered.
            if (isRegistered (t.handler))
                t.handler->onTimer();
        }
    }

    bool isRegistered (Linux::IEventHandler* handler) const
    {
        return std::any_of (handlers.begin(), handlers.end(), [handler] (const auto& h) { return h.handler == handler; });
    }

    bool isRegistered (Linux::ITimerHandler* handler) const
    {
        return std::any_of (timers.begin(), timers.end(), [handler] (const auto& t) { return t.handler == handler; });
    }

    struct Handler
    {
        Linux::IEventHandler* handler;
        Linux::FileDescriptor fd;
    };

    struct Timer
    {
        Linux::ITimerHandler* handler;
        double interval, last;
    };

    ::Display* const display;
    ::Window window = 0;
    std::vector<Handler> handlers;
    std::vector<Timer> timers;
};

RawVst3View::RawVst3View (RawVst3Host& host) : frame (std::make_unique<Frame>())
{
    if (host.getController() == nullptr)
    {
        error = "the plug-in has no edit controller";
        return;
    }

    view = host.getController()->createView (Vst::ViewType::kEditor);
    ViewRect size;

    // Without a view or its size there is nothing to size the window to, so no window is made.
    if (view == nullptr || view->getSize (&size) != kResultOk)
    {
        error = "the plug-in made no editor view";
        return;
    }

    if (! frame->createWindow (size.getWidth(), size.getHeight()))
    {
        error = "no X display for the host's window";
        return;
    }

    view->setFrame (frame.get());

    // The X window ID, widened to pointer size, is what an X11 embed attach takes.
    if (view->attached (getHostWindow(), kPlatformTypeX11EmbedWindowID) != kResultTrue)
        error = "the view did not attach to the host's window";
}

RawVst3View::~RawVst3View()
{
    if (view != nullptr)
    {
        // error is empty only when attached succeeded, so removed pairs only with a successful
        // attach. The frame is cleared and the view released in every case.
        if (error.isEmpty())
            view->removed();

        view->setFrame (nullptr);
        view->release();
    }
}

void* RawVst3View::getHostWindow() const noexcept
{
    return reinterpret_cast<void*> (static_cast<juce::pointer_sized_uint> (frame->window));
}

void RawVst3View::focusHostWindow()
{
    // XSync makes the focus change take effect on the server before returning.
    XSetInputFocus (frame->display, frame->window, RevertToParent, CurrentTime);
    XSync (frame->display, False);
}

void RawVst3View::run (int milliseconds)
{
    const auto end = Frame::now() + milliseconds;

    // Each turn waits at most the time left, so run returns close to its deadline even with no
    // events.
    while (Frame::now() < end)
        frame->turn (end - Frame::now());
}
