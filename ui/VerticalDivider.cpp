/*
 * Paints a one-pixel vertical line in the theme's border colour, placed by getLineArea inside the
 * component's bounds less its insets; it ignores clicks.
 */
#include "VerticalDivider.h"

#include "views/ThemePalette.h"

#include <cmath>

VerticalDivider::VerticalDivider (float verticalInsetToUse, float horizontalInsetToUse)
    : verticalInset (verticalInsetToUse), horizontalInset (horizontalInsetToUse)
{
    setInterceptsMouseClicks (false, false);
}

juce::Rectangle<float> VerticalDivider::getLineArea() const
{
    const auto width = juce::jmax ((float) getWidth() - 2.0f * horizontalInset, 0.0f);
    const auto height = juce::jmax ((float) getHeight() - 2.0f * verticalInset, 0.0f);

    if (height <= 0.0f)
        return {};

    // A whole-pixel column, so that the line is one crisp pixel wide.
    const auto x = std::floor (horizontalInset + width * 0.5f);
    return { x, verticalInset, 1.0f, height };
}

void VerticalDivider::paint (juce::Graphics& g)
{
    const auto line = getLineArea();

    if (line.isEmpty())
        return;

    g.setColour (ThemePalette::border);
    g.fillRect (line);
}
