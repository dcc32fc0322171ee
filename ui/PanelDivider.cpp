/*
 * A thin vertical handle that highlights on hover or drag and reports horizontal drag movement to
 * onDrag.
 */
#include "PanelDivider.h"

#include "views/ThemePalette.h"

PanelDivider::PanelDivider()
{
    setMouseCursor (juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));
}

PanelDivider::~PanelDivider() = default;

void PanelDivider::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void PanelDivider::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

void PanelDivider::mouseDown (const juce::MouseEvent& event)
{
    dragging = true;
    // Screen coordinates stay steady while the owner's relayout moves this divider, which local
    // ones would not.
    lastScreenX = event.getScreenX();
    repaint();
}

void PanelDivider::mouseDrag (const juce::MouseEvent& event)
{
    const auto screenX = event.getScreenX();
    // Positive when moving left: going from 500 to 490 gives 10, and each event reports only the
    // change since the last one.
    const auto step = lastScreenX - screenX;
    lastScreenX = screenX;

    // The owner's relayout repaints; the handler runs last, from a copy.
    if (auto handler = onDrag)
        handler (step);
}

void PanelDivider::mouseUp (const juce::MouseEvent&)
{
    dragging = false;
    repaint();
}

void PanelDivider::paint (juce::Graphics& g)
{
    if (getHeight() <= 0)
        return;

    g.setColour (isHighlighted() ? ThemePalette::primaryAccent.withAlpha ((juce::uint8) 0x73) : ThemePalette::border);
    // A 1-pixel line down the centre of the divider.
    g.fillRect (getWidth() / 2, 0, 1, getHeight());
}
