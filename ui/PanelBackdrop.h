#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** An invisible cover over the whole editor, directly beneath the preference panel while it is
    open: a press anywhere outside the panel calls onClick. */
class PanelBackdrop : public juce::Component
{
public:
    PanelBackdrop();
    ~PanelBackdrop() override;

    /** Called on a mouse press. It may delete the backdrop. */
    std::function<void()> onClick;

    void mouseDown (const juce::MouseEvent&) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelBackdrop)
};
