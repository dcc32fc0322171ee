#pragma once

#include "StereoSampleFifo.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** The common base of the audio views.

    The audio thread hands blocks to pushSamples, which copies them into a lock-free queue; a
    sample rate may be posted from any thread. Every 16 ms, on the message thread, the timer
    applies a posted rate, moves the queued samples into the queue's history, lets the view
    analyse them and repaints when anything changed. Views read the history and the applied
    rate on the message thread only.

    A view also derives from IAudioDataSink; its overrides of pushSamples and setSampleRate
    serve both bases.
*/
class AudioVisualizerBase : public juce::Component,
                            public juce::Timer
{
public:
    AudioVisualizerBase (int fifoCapacity, int historySize);
    ~AudioVisualizerBase() override;

    /** Audio thread: queues the block (a mono block as identical left and right). */
    virtual void pushSamples (const juce::AudioBuffer<float>& buffer);

    /** Any thread: posts the rate; the next tick applies it if it is positive. */
    virtual void setSampleRate (double newSampleRate);

    /** One tick of the 16 ms timer. Public so that a test can step a view without waiting. */
    void timerCallback() final;

    static constexpr int timerIntervalMs = 16;

    /** Message thread: whether the window that holds the view is shown on the screen. A host
        may hide a plug-in's window without telling its components; while it is not viewable the
        view analyses and paints nothing (queued audio may be dropped, as while hidden). */
    void setWindowViewable (bool isViewable) noexcept    { windowViewable = isViewable; }
    bool isWindowViewable() const noexcept               { return windowViewable; }

protected:
    /** Called on every tick after the pop, with the number of new history samples (maybe 0). */
    virtual void processNewSamples (int numNewSamples) = 0;

    /** Called on the tick that applied a new rate; sampleRate holds it. */
    virtual void sampleRateChanged() {}

    /** While true the ticks still move samples and call processNewSamples, but do not repaint
        (a frozen view keeps its picture; a view that repaints only what its analysis changed
        asks for that itself). */
    virtual bool isDisplaySuspended() const   { return false; }

    /** True while this view and every component above it is visible and its window, if it has
        one, is viewable and not minimised; a view not placed in any parent counts as shown when
        it is visible itself (a view in a hidden editor, or switched away, analyses nothing). */
    bool isShownInHierarchy() const noexcept;

    void resetFifo (int capacity) noexcept     { fifo.reset (capacity); }
    void setHistorySize (int size)             { fifo.resizeHistory (size); }

    StereoSampleFifo fifo;
    double sampleRate = 44100.0;

private:
    std::atomic<double> pendingSampleRate { 0.0 };
    bool windowViewable = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioVisualizerBase)
};

/** Fills bounds with the background and draws a bar of value (0..1) rising from the bottom: a
    fading gradient topped by a 1 px line in barColour. */
void drawLevelBar (juce::Graphics& g, juce::Rectangle<float> bounds, float value,
                   juce::Colour barColour, juce::Colour backgroundColour);
