/*
 * Base of the audio views: the constructor starts a 16 ms timer. Each tick applies a posted sample
 * rate, moves queued samples into the fifo's history and passes the count to processNewSamples. It
 * repaints only when something changed and painting is allowed.
 */
#include "AudioVisualizerBase.h"
#include "WindowShowingState.h"

AudioVisualizerBase::AudioVisualizerBase (int fifoCapacity, int historySize)
    : fifo (fifoCapacity, historySize)
{
    startTimer (timerIntervalMs);
}

AudioVisualizerBase::~AudioVisualizerBase()
{
    stopTimer();
}

void AudioVisualizerBase::pushSamples (const juce::AudioBuffer<float>& buffer)
{
    fifo.push (buffer);
}

void AudioVisualizerBase::setSampleRate (double newSampleRate)
{
    pendingSampleRate.store (newSampleRate);
}

void AudioVisualizerBase::timerCallback()
{
    // exchange reads and clears the posted rate in one step, so each posting is applied on one
    // tick only; zero or negative posts are dropped.
    const auto posted = pendingSampleRate.exchange (0.0);
    const auto rateApplied = posted > 0.0;

    if (rateApplied)
    {
        sampleRate = posted;
        sampleRateChanged();
    }

    const auto numNew = fifo.popIntoHistory();
    processNewSamples (numNew);

    // processNewSamples has already run above, so an unviewable or suspended view keeps its
    // analysis but paints nothing.
    if ((numNew > 0 || rateApplied) && windowViewable && ! isDisplaySuspended())
        repaint();
}

bool AudioVisualizerBase::isShownInHierarchy() const noexcept
{
    if (! windowViewable)
        return false;

    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    // A window that the host minimised shows nothing either (asked of the X server at most a
    // few times a second, not at every frame).
    if (auto* peer = getPeer())
        return ! WindowShowingState::isMinimised (*peer);

    return true;
}

//==============================================================================
void drawLevelBar (juce::Graphics& g, juce::Rectangle<float> bounds, float value,
                   juce::Colour barColour, juce::Colour backgroundColour)
{
    const auto v = juce::jlimit (0.0f, 1.0f, value);

    g.setColour (backgroundColour);
    g.fillRect (bounds);

    const auto barHeight = bounds.getHeight() * v;

    // The value is clamped to 0..1 first, so 1.3 draws a full bar; a bar of half a pixel or less
    // leaves just the background.
    if (barHeight <= 0.5f)
        return;

    const auto barTop = bounds.getBottom() - barHeight;

    g.setGradientFill (juce::ColourGradient (barColour.withAlpha (0.3f), bounds.getX(), barTop,
                                             barColour.withAlpha (0.0f), bounds.getX(), bounds.getBottom(),
                                             false));
    g.fillRect (bounds.getX(), barTop, bounds.getWidth(), barHeight);

    g.setColour (barColour);
    g.fillRect (bounds.getX(), barTop, bounds.getWidth(), 1.0f);
}
