/*
 * Paints the processor's timing statistics as two coloured text lines on a translucent dark panel,
 * repaints on a timer and resets the statistics on a click. The timer runs from construction until
 * destruction, so paint reads the atomics every refreshIntervalMs whether or not they changed.
 * Both paint and mouseDown handle a null processor, which paint reports in place of the numbers.
 */
#include "PerformanceDisplay.h"

#include "UIFonts.h"
#include "core/PluginProcessor.h"

namespace
{
    const juce::Colour good { 0xFF90EE90 };
    const juce::Colour warning { 0xFFFFFF00 };
    const juce::Colour bad { 0xFFFF0000 };

    constexpr float fontHeight = 12.0f;
    constexpr int margin = 5;
    constexpr int lineHeight = 14;

    // The thresholds are half-open: a value equal to warningFrom is already a warning and one
    // equal to badFrom is already bad. NaN fails both comparisons and ends up bad.
    juce::Colour trafficLight (double value, double warningFrom, double badFrom)
    {
        if (value < warningFrom)  return good;
        if (value < badFrom)      return warning;
        return bad;
    }
}

PerformanceDisplay::PerformanceDisplay()
{
    startTimer (refreshIntervalMs);
}

PerformanceDisplay::~PerformanceDisplay()
{
    stopTimer();
}

// juce::String (double, decimals) formats with the classic locale; printf-style formatting
// would follow the host's C locale and could show "0,999".
PerformanceDisplay::Line PerformanceDisplay::averageLine (double averageMs)
{
    // Three decimals and thresholds at 1 ms and 3 ms: 0.999 is good, 2.5 is a warning, 3.0 is bad.
    return { "Avg: " + juce::String (averageMs, 3) + " ms", trafficLight (averageMs, 1.0, 3.0) };
}

PerformanceDisplay::Line PerformanceDisplay::loadLine (double loadPercent)
{
    // One decimal and thresholds at 25 % and 75 %: 24.9 is good, 50 is a warning, 75.0 is bad.
    return { "CPU: " + juce::String (loadPercent, 1) + "%", trafficLight (loadPercent, 25.0, 75.0) };
}

void PerformanceDisplay::timerCallback()
{
    repaint();
}

void PerformanceDisplay::mouseDown (const juce::MouseEvent&)
{
    if (processor == nullptr)
        return;

    processor->performanceStats.reset();
    // Repaints at once, so the cleared values show without waiting up to refreshIntervalMs.
    repaint();
}

void PerformanceDisplay::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    g.fillAll (juce::Colour (0xCC000000));
    g.setColour (juce::Colour (0xFF808080));
    g.drawRect (0, 0, w, h, 1);

    g.setFont (UIFonts::getMonoFont (fontHeight));

    if (processor == nullptr)
    {
        g.setColour (juce::Colours::white);
        g.drawText ("No processor", 0, 0, w, h, juce::Justification::centred, true);
        return;
    }

    // Both margins come off the width, or the width is 0 when the panel is too narrow (w = 10
    // gives 0, w = 11 gives 1), so drawText never gets a negative width.
    const auto textWidth = w >= 2 * margin + 1 ? w - 2 * margin : 0;
    const auto& stats = processor->performanceStats;

    // Each atomic is loaded once per paint. The lines sit lineHeight apart, at y = 5 and y = 19.
    for (const auto& [line, y] : { std::pair { averageLine (stats.averageMs.load()), margin },
                                   std::pair { loadLine (stats.cpuLoadPercent.load()), margin + lineHeight } })
    {
        g.setColour (line.colour);
        g.drawText (line.text, margin, y, textWidth, lineHeight, juce::Justification::centredLeft, true);
    }
}
