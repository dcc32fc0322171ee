#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The draggable strip between the analysis view and the stereo metering panel. It reports each
    horizontal drag step through onDrag and highlights while hovered or dragged. */
class PanelDivider : public juce::Component
{
public:
    PanelDivider();
    ~PanelDivider() override;

    /** Called on every drag step with the previous screen x minus the current one: positive
        while the pointer moves left. Measured on the screen, so the value stays right while the
        divider itself moves under the pointer as the layout follows. */
    std::function<void (int)> onDrag;

    bool isHighlighted() const noexcept   { return hovered || dragging; }

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics& g) override;

private:
    int lastScreenX = 0;
    bool hovered = false;
    bool dragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PanelDivider)
};
