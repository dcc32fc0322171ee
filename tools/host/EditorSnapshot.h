#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Opens a hosted plug-in's editor in a window of its own, as a DAW shows it, and reads what
    the window shows. Needs an X display (Xvfb will do). */
namespace EditorSnapshot
{
    /** Opens the editor (an EditorSession, with the pointer kept away: the window at rest),
        runs the message loop until the plug-in has drawn into the window (at most timeoutMs),
        reads the window's pixels and closes the editor again. Returns an invalid image and fills error when any step fails. */
    juce::Image capture (juce::AudioPluginInstance& instance, int timeoutMs, juce::String& error);

    /** The image format that a file's extension names (.png, .jpg, .jpeg); null with a message
        for any other extension. */
    std::unique_ptr<juce::ImageFileFormat> findFormatFor (const juce::File& file, juce::String& error);

    /** Writes the image in the format that the file's extension names, replacing the file. */
    bool writeImage (const juce::Image& image, const juce::File& file, juce::String& error);
}
