#pragma once

#include <juce_events/juce_events.h>

#include <cstdlib>

namespace juce
{
    // JUCE's own Linux message dispatch; modal loops are off, so tests pump through it.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace testing_helpers
{
    /** Menus and windows need an X display (the test script runs the suites under Xvfb). */
    inline bool hasDisplay()
    {
        const auto* display = std::getenv ("DISPLAY");
        return display != nullptr && *display != 0;
    }

    /** Runs the message loop for the whole of the given time: timers, asynchronous callbacks,
        menu results. */
    inline void pumpMessages (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (juce::Time::getMillisecondCounter() < end)
            if (! juce::dispatchNextMessageOnSystemQueue (true))
                juce::Thread::sleep (1);
    }
}
