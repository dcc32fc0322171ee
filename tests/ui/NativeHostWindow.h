#pragma once

#include <juce_core/juce_core.h>

/** A host's window of its own, made straight on the X server as a DAW makes it, for embedding
    an editor in; the test shows and hides it without telling the editor. Needs an X display. */
class NativeHostWindow
{
public:
    NativeHostWindow (int width, int height);
    ~NativeHostWindow();

    bool isValid() const noexcept    { return display != nullptr; }

    /** The X window, as JUCE's addToDesktop takes a native parent. */
    void* getHandle() const noexcept;

    /** Maps or unmaps the window and waits until the server has done it. */
    void setMapped (bool shouldBeMapped);

private:
    void* display = nullptr;
    unsigned long window = 0;

    JUCE_DECLARE_NON_COPYABLE (NativeHostWindow)
};
