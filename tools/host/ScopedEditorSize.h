#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>
#include <memory>

class TemporaryHome;

/** Opens the plug-in's editor at a size of the caller's choosing without touching the user's
    settings file, where the plug-in remembers its window size (the keys "editorWidth" and
    "editorHeight"). While the object lives, HOME points at a temporary folder holding a copy
    of the user's settings file with that size: the plug-in reads its other settings as the
    user left them, and what it writes back on closing goes to the copy. */
class ScopedEditorSize
{
public:
    /** The sizes that the editor takes. */
    static constexpr int minWidth = 1100, minHeight = 600, maxWidth = 2200, maxHeight = 1200;

    /** Reads "WxH" within the editor's limits; false with a message otherwise. */
    static bool parse (const juce::String& text, juce::Rectangle<int>& size, juce::String& error);

    /** The plug-in's settings file under the current HOME. */
    static juce::File getSettingsFile();

    explicit ScopedEditorSize (juce::Rectangle<int> size);
    ~ScopedEditorSize();

private:
    const juce::File userSettings { getSettingsFile() };
    // X clients find the display's authority under HOME unless XAUTHORITY names it: keep it.
    const juce::String authorityFile { juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                           .getChildFile (".Xauthority").getFullPathName() };
    const bool setsAuthority = std::getenv ("XAUTHORITY") == nullptr;
    std::unique_ptr<TemporaryHome> home;

    JUCE_DECLARE_NON_COPYABLE (ScopedEditorSize)
};
