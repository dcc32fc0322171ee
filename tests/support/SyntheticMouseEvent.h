#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A mouse event on the component from the main mouse source, for tests that call a
    component's mouse handlers directly (no window or display needed). */
inline juce::MouseEvent syntheticMouseEvent (juce::Component& component, juce::Point<float> position = {},
                                             juce::ModifierKeys modifiers = {})
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
             &component, &component, now, position, now, 1, false };
}
