#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

class EditorWindow;
class PointerShield;

/** A hosted plug-in's editor kept open in a window of its own, as a DAW shows it, for as long
    as the caller needs: the caller runs the message loop in slices (processing audio between
    them, as a host's audio thread would) and reads the window's pixels whenever it likes.
    Needs an X display (Xvfb will do). Message thread only. */
class EditorSession
{
public:
    /** Whether the pointer can reach the window: a test drives the editor with it, a
        snapshot wants the window at rest. */
    enum class Pointer
    {
        reachesWindow,  ///< moved off the window before it opens, where the screen leaves room
        keptAway        ///< also kept from the window when it lies over it (a screen no larger than the window)
    };

    /** Creates the editor and shows it in the screen's top left corner, with the pointer
        moved off it first (and kept from it, if asked); check isOpen() and getError() (also
        set when the window would not fit on the screen). */
    explicit EditorSession (juce::AudioPluginInstance& instance, Pointer pointer = Pointer::reachesWindow);

    /** Closes the window and deletes the editor as a host does. */
    ~EditorSession();

    bool isOpen() const noexcept                       { return editor != nullptr; }
    const juce::String& getError() const noexcept      { return error; }
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    /** Runs the message loop for about the given time in slices of sliceMs, calling
        betweenSlices (if set) before each slice. */
    void run (int milliseconds, const std::function<void()>& betweenSlices = {}, int sliceMs = 16);

    /** What the window shows now; invalid when it cannot be read. */
    juce::Image capture() const;

    /** The X window that holds the editor, for synthetic input; null when closed. */
    void* getNativeWindowHandle() const;

    /** Closes the editor now (the destructor does it otherwise). */
    void close();

    /** "W x H", as the session's messages give sizes. */
    static juce::String describeSize (juce::Rectangle<int> area);

private:
    juce::AudioPluginInstance& instance;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<EditorWindow> window;
    std::unique_ptr<PointerShield> shield;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (EditorSession)
};
