#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class qVextrelAudioProcessor;

/** A small overlay with the processor's timing statistics: the running average of the time
    per block and of the load as a share of the block's real-time duration, each coloured like
    a traffic light. It repaints every 100 ms, shown or not; a click restarts the statistics.

    Message thread only; the statistics themselves are atomics that the audio thread updates.
*/
class PerformanceDisplay : public juce::Component,
                           public juce::Timer
{
public:
    PerformanceDisplay();
    ~PerformanceDisplay() override;

    /** The processor whose statistics are shown and reset; null shows "No processor". Not
        owned: the processor outlives the overlay. */
    void setProcessor (qVextrelAudioProcessor* newProcessor) noexcept   { processor = newProcessor; }

    /** One line of the overlay: its text and its colour. */
    struct Line
    {
        juce::String text;
        juce::Colour colour;
    };

    /** The lines for an average block time in ms and a load in percent. The numbers always
        use a decimal point, whatever the C locale of the host process says. */
    static Line averageLine (double averageMs);
    static Line loadLine (double loadPercent);

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;

    static constexpr int refreshIntervalMs = 100;

private:
    void timerCallback() override;

    qVextrelAudioProcessor* processor = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceDisplay)
};
