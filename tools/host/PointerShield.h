#pragma once

#include <juce_graphics/juce_graphics.h>

struct _XDisplay;

/** An invisible window laid over an area of the screen, above every window there, for as long
    as the object lives. The pointer over that area is over this window, so the windows below
    never see it enter or move: they stay at rest, with no hover drawn, wherever the pointer
    is. The window only takes input (an X "InputOnly" window): it draws nothing and hides
    nothing, so what the windows below show can still be read. It keeps a display connection
    of its own for its life. */
class PointerShield
{
public:
    /** The area in screen coordinates; the shield is inactive without a display. */
    explicit PointerShield (juce::Rectangle<int> screenArea);
    ~PointerShield();

    bool isActive() const noexcept    { return window != 0; }

private:
    _XDisplay* display = nullptr;
    unsigned long window = 0;

    JUCE_DECLARE_NON_COPYABLE (PointerShield)
};
