#include "OscilloscopeView.h"

#include "core/ChannelMode.h"

#include <cmath>

namespace
{
    int wrap (juce::int64 value, int size) noexcept
    {
        return (int) (((value % size) + size) % size);
    }

    // A sample that is not a finite number counts as silence, so that it cannot leave the
    // envelopes, the hues or the drawn spans NaN for good.
    float finiteOrZero (float value) noexcept
    {
        return std::isfinite (value) ? value : 0.0f;
    }
}

void OscilloscopeView::splitSample (float left, float right, float& primary, float& secondary) noexcept
{
    left = finiteOrZero (left);
    right = finiteOrZero (right);

    if (channelMode == ChannelMode::leftRight)
    {
        primary = left;
        secondary = right;
        return;
    }

    const auto mid = (left + right) * 0.5f;

    if (channelMode != ChannelMode::tonalTransient)
    {
        primary = mid;
        secondary = (left - right) * 0.5f;
        return;
    }

    // Transient weight: how far the fast envelope stands above the slow one.
    const auto level = std::abs (mid);
    fastEnvelope += (level - fastEnvelope) * 0.02f;
    slowEnvelope += (level - slowEnvelope) * 0.0003f;

    const auto t = fastEnvelope > 1.0e-6f ? juce::jlimit (0.0f, 1.0f, (fastEnvelope - slowEnvelope) / fastEnvelope)
                                          : 0.0f;
    primary = t * mid;
    secondary = (1.0f - t) * mid;
}

void OscilloscopeView::writeFromHistory (int firstPosition, int count, int firstSlot) noexcept
{
    const auto& historyL = fifo.getHistoryL();
    const auto& historyR = fifo.getHistoryR();
    const auto historySize = fifo.getHistorySize();

    auto slot = firstSlot;

    for (int i = 0; i < count; ++i)
    {
        const auto position = (size_t) (firstPosition + i);
        splitSample (historyL[(size_t) slot], historyR[(size_t) slot], primaryBuffer[position], secondaryBuffer[position]);

        if (++slot == historySize)
            slot = 0;
    }
}

void OscilloscopeView::resizeWindow (int newLength)
{
    windowLength = newLength;
    primaryBuffer.resize ((size_t) newLength, 0.0f);
    secondaryBuffer.resize ((size_t) newLength, 0.0f);
    primaryHues.resize ((size_t) newLength, 0.0f);
    secondaryHues.resize ((size_t) newLength, 0.0f);

    hueWriteIndex = 0;
    writeIndex = 0;
    drawnLength = 0;
    waveformDirty = true;
}

float OscilloscopeView::hueOfFrame (const std::vector<float>& buffer, int frameEnd, int newest)
{
    // The free-running window is a circle whose oldest positions follow its newest: the frame
    // is gathered in time order, with silence for whatever is older than the written picture.
    const auto windowSize = (int) buffer.size();
    const auto oldestValid = newest - juce::jmin (drawnLength, windowSize) + 1;
    const auto frameStart = frameEnd - SpectralCentroidTracker::fftSize + 1;

    for (int i = 0; i < SpectralCentroidTracker::fftSize; ++i)
    {
        const auto position = frameStart + i;
        hueFrame[(size_t) i] = position >= oldestValid ? buffer[(size_t) wrap (position, windowSize)] : 0.0f;
    }

    return centroidTracker.computeHue (hueFrame.data(), SpectralCentroidTracker::fftSize,
                                       SpectralCentroidTracker::fftSize / 2, sampleRate);
}

//==============================================================================
void OscilloscopeView::processNewSamples (int numNewSamples)
{
    // The base keeps filling the history while nothing is shown; the tempo-locked sweep
    // reads its window back from there when the view comes back.
    if (frozen || ! isVisible() || ! isWindowViewable() || numNewSamples <= 0)
        return;

    const auto historySize = fifo.getHistorySize();

    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate) || ! ((double) displayMs * sampleRate / 1000.0 > 0.0)
        || historySize < 1)
        return;

    if (samplesSinceClear < historySize)
        samplesSinceClear += numNewSamples;

    const auto newLength = computeWindowLength (displayMs, sampleRate, historySize);

    // The ticks leave repainting to this pass: a held picture costs no paint at all.
    const auto windowResized = newLength != windowLength;
    const auto oldWriteIndex = writeIndex;
    columnsDrawn = false;

    if (windowResized)
        resizeWindow (newLength);

    if (newLength >= 1)
    {
        if (transportPlaying.load (std::memory_order_relaxed))
        {
            // A position that is not a finite number says nothing about where the bar lies.
            const auto ppq = transportPpq.load (std::memory_order_relaxed);

            if (std::isfinite (ppq))
                runTempoLockedSweep (ppq, newLength, numNewSamples);
        }
        else if (! hasPlayed)
        {
            runFreeRunningSweep (newLength, numNewSamples);
        }

        // Otherwise the host has stopped after playing: the picture is held.
    }

    if (columnsDrawn || windowResized || writeIndex != oldWriteIndex)
        repaint();
}

void OscilloscopeView::runTempoLockedSweep (double ppq, int windowSize, int newSamples)
{
    // What the free-running sweep left is in no relation to the bar grid: the first locked
    // pass writes the whole stretch up to the play position.
    const auto firstLockedPass = ! hasPlayed;
    hasPlayed = true;

    const auto beats = divisionBeats[(size_t) timeDivision];
    const auto target = computeSweepPosition (ppq, beats, bpm, sampleRate, windowSize);
    auto u = juce::jmin (samplesSinceClear, target);
    const auto old = writeIndex;
    int from = 0;

    if (firstLockedPass)
    {
        from = 0;
    }
    else if (channelMode == ChannelMode::tonalTransient)
    {
        // The envelopes must see each sample once: positions already written stay as they are.
        if (old < u)
        {
            from = old;
        }
        else if (old - u > windowSize / 4)
        {
            // A new cycle (or a loop): start again from a clean picture.
            clearWaveformImage();
            drawnLength = 0;
            from = 0;
        }
        else
        {
            u = old;   // a small step back or none: wait until the play position passes the sweep
            from = u;
        }
    }
    else
    {
        // Positions left of the previous sweep position show the same history samples as
        // before while the host plays on, so only the new stretch is written. When the play
        // position moves back (a new cycle, a loop, a relocation), the samples of this pass
        // end at the new position; the previous cycle stays visible to the right of it.
        from = old <= u ? old : juce::jmax (0, u - newSamples);
    }

    writeIndex = u;

    if (from >= u)
        return;

    const auto historySize = fifo.getHistorySize();
    const auto start = wrap ((juce::int64) fifo.getHistoryWritePos() - u, historySize);
    writeFromHistory (from, u - from, wrap ((juce::int64) start + from, historySize));
    drawnLength = juce::jmax (drawnLength, u);

    if (spectralColoring)
    {
        // One hue per block of positions, from the samples up to the play position only. A
        // frame centred on a block near either end of that stretch would reach past it into
        // silence, and that edge alone reads as bright, broadband sound: frames are kept
        // inside 0..u - 1, and until the stretch holds one frame (early in a cycle) the hues
        // wait for the following passes. Windows shorter than a frame take what they have.
        //
        // Positions below hueWriteIndex have their hue. A long stretch without hues (colouring
        // switched on late in a long window, the first locked pass) is caught up a few blocks
        // per pass, so that no tick stalls the message thread for a million-sample window.
        constexpr auto halfFrame = SpectralCentroidTracker::fftSize / 2;
        const auto hueStart = juce::jmin (hueWriteIndex, from);
        const auto canColour = u >= SpectralCentroidTracker::fftSize || u == windowSize;
        auto h = hueStart;

        for (int blocks = 0; canColour && h < u && blocks < maxHueBlocksPerPass; ++blocks)
        {
            const auto e = juce::jmin (h + hueBlockSize, u);
            const auto centre = juce::jmin (juce::jmax ((h + e) / 2, juce::jmin (halfFrame, u - halfFrame)), u - halfFrame);
            const auto primaryHue = centroidTracker.computeHue (primaryBuffer.data(), u, centre, sampleRate);
            const auto secondaryHue = centroidTracker.computeHue (secondaryBuffer.data(), u, centre, sampleRate);

            std::fill (primaryHues.begin() + h, primaryHues.begin() + e, primaryHue);
            std::fill (secondaryHues.begin() + h, secondaryHues.begin() + e, secondaryHue);
            h = e;
        }

        hueWriteIndex = h;

        // Columns written by earlier passes that have only now got their hue.
        if (hueStart < from)
            drawNewColumns (hueStart, juce::jmin (h, from));
    }
    else
    {
        hueWriteIndex = juce::jmin (hueWriteIndex, from);
    }

    drawNewColumns (from, u);
}

void OscilloscopeView::runFreeRunningSweep (int windowSize, int newSamples)
{
    const auto v = juce::jmin (windowSize, newSamples);
    const auto from = writeIndex < windowSize ? writeIndex : 0;
    const auto historySize = fifo.getHistorySize();
    const auto firstSlot = wrap ((juce::int64) fifo.getHistoryWritePos() - v, historySize);

    // The v newest samples, oldest first, round the window from the sweep position on.
    const auto firstRun = juce::jmin (v, windowSize - from);
    writeFromHistory (from, firstRun, firstSlot);
    writeFromHistory (0, v - firstRun, wrap ((juce::int64) firstSlot + firstRun, historySize));

    const auto p = (from + v) % windowSize;
    writeIndex = p;
    drawnLength = from + v >= windowSize ? windowSize : juce::jmax (drawnLength, from + v);

    if (spectralColoring)
    {
        // Blocks in write order; positions count on past the window end here (q, newest) and
        // are wrapped when read. Each frame ends at the newest sample at the latest, for the
        // same reason as in the tempo-locked sweep.
        const auto newest = from + v - 1;

        for (auto q = from; q <= newest; q += hueBlockSize)
        {
            const auto k = juce::jmin (hueBlockSize, newest + 1 - q);
            const auto frameEnd = juce::jmin (q + k / 2 + SpectralCentroidTracker::fftSize / 2 - 1, newest);
            const auto primaryHue = hueOfFrame (primaryBuffer, frameEnd, newest);
            const auto secondaryHue = hueOfFrame (secondaryBuffer, frameEnd, newest);

            for (int i = 0; i < k; ++i)
            {
                const auto position = (size_t) ((q + i) % windowSize);
                primaryHues[position] = primaryHue;
                secondaryHues[position] = secondaryHue;
            }
        }
    }

    if (v < 1)
        return;

    if (from < p)
    {
        drawNewColumns (from, p);
    }
    else if (p < from)
    {
        drawNewColumns (from, windowSize);
        drawNewColumns (0, p);
    }
    else
    {
        drawNewColumns (0, windowSize);
    }
}
