#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>
#include <optional>

class PrivateHome;

/** Runs the plug-in on a private copy of the user's settings file, where it remembers its
    window size (the keys "editorWidth" and "editorHeight") and its display settings, at a
    window size of the caller's choosing if one is given. While the object lives, HOME points
    at a PrivateHome holding that copy: the plug-in reads its settings as the user left them,
    and all it writes under the home folder (its window size when the editor closes, its
    presets folder) goes to the private folder, which goes when the object goes. Nothing of
    the user's is written, whether the editor's window opened or not. */
class ScopedEditorSize
{
public:
    /** The sizes that the editor takes. */
    static constexpr int minWidth = 1100, minHeight = 600, maxWidth = 2200, maxHeight = 1200;

    /** Reads "WxH" within the editor's limits; false with a message otherwise. */
    static bool parse (const juce::String& text, juce::Rectangle<int>& size, juce::String& error);

    /** The plug-in's settings file under the current HOME. */
    static juce::File getSettingsFile();

    /** Copies the user's settings file, with this window size in it when one is given;
        check getError(). What the plug-in would not read (a named pipe or a device, which is
        not opened, or a file over its size limit) is not copied. */
    explicit ScopedEditorSize (std::optional<juce::Rectangle<int>> size = {});
    ~ScopedEditorSize();

    /** Empty when the copy is in place, else why it is not. */
    const juce::String& getError() const noexcept    { return error; }

private:
    std::unique_ptr<PrivateHome> home;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (ScopedEditorSize)
};
