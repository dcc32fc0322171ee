#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Asynchronous alert boxes that belong to a component of the window. */
namespace AlertBoxes
{
    /** Opens a box as juce::AlertWindow::showAsync does, but drawn with the owner's
        look-and-feel and centred on the owner, and returns it so that the owner can dismiss it
        (dismiss) when the owner goes first. With two buttons the result is 1 for the first and 0
        for the second or for a box closed otherwise. The box deletes itself once dismissed; the
        callback always runs later, on the message thread, and must check that what it touches
        still exists. */
    juce::Component* show (const juce::MessageBoxOptions& options, juce::Component& owner,
                           std::function<void (int)> onResult);

    /** Deletes the box at once when it is still open; its callback then runs with 0. */
    void dismiss (juce::Component::SafePointer<juce::Component>& box);
}
