#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Opens a hosted plug-in's editor in a window of its own, as a DAW shows it, and reads what
    the window shows. Needs an X display (Xvfb will do). */
namespace EditorSnapshot
{
    /** Creates the editor, shows it, runs the message loop until the plug-in has drawn into the
        window (at most timeoutMs), reads the window's pixels and closes the editor again.
        Returns an invalid image and fills error when any step fails. */
    juce::Image capture (juce::AudioPluginInstance& instance, int timeoutMs, juce::String& error);

    /** Writes the image as PNG, replacing the file. */
    bool writePng (const juce::Image& image, const juce::File& file, juce::String& error);
}
