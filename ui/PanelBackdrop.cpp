#include "PanelBackdrop.h"

PanelBackdrop::PanelBackdrop() = default;
PanelBackdrop::~PanelBackdrop() = default;

void PanelBackdrop::mouseDown (const juce::MouseEvent&)
{
    // The handler closes the panel and may delete this backdrop with it: call it from a copy
    // and touch nothing afterwards.
    if (auto handler = onClick)
        handler();
}
