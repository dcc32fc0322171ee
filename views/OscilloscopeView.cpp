/*
 * Implements the oscilloscope's controls, window geometry and mouse handling on the message
 * thread; only setTransport runs on the audio thread and just stores two atomics. Most setters
 * store a value, set waveformDirty so the waveform image is rebuilt, re-render the grid image when
 * labels or spacing change, and repaint. The static helpers turn tempo, division and sample rate
 * into a window length and a sweep position, bounding each result in double before it becomes an
 * int. Zoom and scroll select the visible part of the window: scroll is its left edge as a
 * fraction, and setScroll clamps it to 0..1 - 1/zoom.
 */
#include "OscilloscopeView.h"

#include "ThemePalette.h"
#include "core/ChannelMode.h"

#include <cmath>

OscilloscopeView::OscilloscopeView()
    : AudioVisualizerBase (fifoCapacity, historyLength)
{
    applyThemeColours();
    setOpaque (true);
}

OscilloscopeView::~OscilloscopeView()
{
    // Stopped first so no timer callback reaches members that are being destroyed.
    stopTimer();
}

void OscilloscopeView::applyThemeColours()
{
    backgroundColour = ThemePalette::background;
    gridColour = ThemePalette::surface.withAlpha ((juce::uint8) 0x80);
    primaryColour = ThemePalette::primaryAccent;
    secondaryColour = ThemePalette::secondaryAccent;
    refPrimaryColour = ThemePalette::referencePrimary;
    refSecondaryColour = ThemePalette::referenceSecondary;

    waveformDirty = true;
    renderGridImage();
    repaint();
}

void OscilloscopeView::setTransport (double ppqPosition, bool isPlaying)
{
    // Relaxed stores into two separate atomics: a reader may see a new position together with the
    // old playing flag.
    transportPpq.store (ppqPosition, std::memory_order_relaxed);
    transportPlaying.store (isPlaying, std::memory_order_relaxed);
}

//==============================================================================
void OscilloscopeView::setShowPrimary (bool shouldShow)
{
    showPrimary = shouldShow;
    waveformDirty = true;
    repaint();
}

void OscilloscopeView::setShowSecondary (bool shouldShow)
{
    showSecondary = shouldShow;
    waveformDirty = true;
    repaint();
}

void OscilloscopeView::setShowGhost (bool shouldShow)
{
    showGhost = shouldShow;
    repaint();
}

void OscilloscopeView::setFrozen (bool shouldBeFrozen)
{
    frozen = shouldBeFrozen;
}

void OscilloscopeView::setChannelMode (int mode)
{
    // The envelopes restart at zero so the new mode does not begin from the previous mode's
    // levels.
    fastEnvelope = 0.0f;
    slowEnvelope = 0.0f;
    channelMode = (mode == ChannelMode::leftRight || mode == ChannelMode::tonalTransient) ? mode : ChannelMode::midSide;
    waveformDirty = true;
    repaint();
}

void OscilloscopeView::setReferenceMode (bool isReference)
{
    referenceMode = isReference;
    waveformDirty = true;
    repaint();
}

void OscilloscopeView::setVerticalScale (float scale)
{
    waveformDirty = true;

    // jlimit lets NaN through; a NaN scale would put every trace and label nowhere.
    verticalScale = std::isfinite (scale) ? juce::jlimit (minVerticalScale, maxVerticalScale, scale) : verticalScale;
    renderGridImage();
    repaint();
}

void OscilloscopeView::setTimeDivision (int divisionIndex)
{
    // Out-of-range indices clamp, e.g. 9 becomes 7 (eight bars).
    timeDivision = juce::jlimit (0, numDivisions - 1, divisionIndex);
    updateDisplayDuration();
    // Positions written for the old division do not line up with the new window, so the picture
    // and every write position restart from 0.
    clearDisplay();
}

void OscilloscopeView::setBpm (double newBpm)
{
    // A host may report anything: NaN passes every comparison, and a huge tempo makes the
    // window and its grid step 0. Only a finite tempo in the usable range gets through.
    if (! std::isfinite (newBpm))
        return;

    const auto t = juce::jlimit (minBpm, maxBpm, newBpm);

    // Changes under 0.01 BPM are dropped, so a slightly wavering host tempo does not re-render the
    // grid each time.
    if (std::abs (t - bpm) < 0.01)
        return;

    bpm = t;
    updateDisplayDuration();
}

void OscilloscopeView::setSpectralColoring (bool shouldColour)
{
    spectralColoring = shouldColour;
    waveformDirty = true;
    repaint();
}

//==============================================================================
void OscilloscopeView::updateDisplayDuration()
{
    // E.g. 120 BPM and division 2 (one beat) give 500 ms.
    displayMs = computeDisplayMs (bpm, timeDivision);
    renderGridImage();
    repaint();
}

void OscilloscopeView::clearDisplay()
{
    std::fill (primaryBuffer.begin(), primaryBuffer.end(), 0.0f);
    std::fill (secondaryBuffer.begin(), secondaryBuffer.end(), 0.0f);
    std::fill (primaryHues.begin(), primaryHues.end(), 0.0f);
    std::fill (secondaryHues.begin(), secondaryHues.end(), 0.0f);

    // Write, draw and hue positions all restart at slot 0 together, matching the zeroed buffers.
    writeIndex = 0;
    drawnLength = 0;
    samplesSinceClear = 0;
    hueWriteIndex = 0;

    clearWaveformImage();
    repaint();
}

void OscilloscopeView::sampleRateChanged()
{
    renderGridImage();
    repaint();
}

void OscilloscopeView::resized()
{
    // The sweep position stays: a resize while the host is stopped must not lose the held
    // picture, which the next paint redraws in full at the new size.
    waveformDirty = true;
    // Margins are 40 px left, 22 right, 24 top and 26 bottom; jmax keeps the size at 0 when the
    // view is smaller than them.
    plotArea = { 40.0f, 24.0f,
                 (float) juce::jmax (0, getWidth() - 62),
                 (float) juce::jmax (0, getHeight() - 50) };
    renderGridImage();
}

//==============================================================================
float OscilloscopeView::computeDisplayMs (double tempo, int divisionIndex) noexcept
{
    const auto beats = divisionBeats[(size_t) juce::jlimit (0, numDivisions - 1, divisionIndex)];
    // 60000 / tempo is one beat in ms: 120 BPM with four beats (division 4) gives 500 × 4 = 2000
    // ms.
    return (float) (60000.0 / tempo) * (float) beats;
}

int OscilloscopeView::computeWindowLength (double windowMs, double rate, int historySize) noexcept
{
    // E.g. 500 ms at 48 kHz gives 24000 samples; eight bars at 20 BPM (96000 ms) would give
    // 4608000 and is capped at the history, 1048576 here.
    const auto exact = windowMs * rate / 1000.0;

    // Bounded in double before the conversion: an infinite or huge product must not reach an int.
    if (! (exact > 0.0) || historySize < 1)
        return 0;

    return exact >= (double) historySize ? historySize : (int) exact;
}

int OscilloscopeView::computeSweepPosition (double ppq, double beats, double tempo, double rate, int windowLength) noexcept
{
    if (! std::isfinite (ppq) || ! (beats > 0.0) || ! (tempo > 0.0) || ! std::isfinite (rate) || windowLength < 1)
        return 0;

    // fmod keeps the sign of ppq, so a position of -1 beat in a 4-beat window stays -1 and is
    // shifted to 3.
    auto phase = std::fmod (ppq, beats);

    if (phase < 0.0)
        phase += beats;

    // Beats to samples: phase 1.5 at 120 BPM and 48 kHz gives 1.5 × 60 × 48000 / 120 = 36000.
    const auto position = phase * 60.0 * rate / tempo;

    if (! (position > 0.0))
        return 0;

    return position >= (double) windowLength ? windowLength : (int) position;
}

float OscilloscopeView::getShownWindowMs() const noexcept
{
    // Without a usable rate the history cannot be turned into time, so displayMs is reported
    // unchanged.
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return displayMs;

    // The 1048576-sample history at 48 kHz lasts about 21845 ms, so a longer window shows only
    // that much.
    return (float) juce::jmin ((double) displayMs, (double) fifo.getHistorySize() * 1000.0 / sampleRate);
}

//==============================================================================
OscilloscopeView::VisibleRange OscilloscopeView::getVisibleRange (int windowSize) const noexcept
{
    const auto s = getClampedScroll();
    // E.g. zoom 4, scroll 0.5 and a 24000-sample window give positions 12000 up to 18000.
    const auto first = (int) ((float) windowSize * s);
    const auto end = juce::jmin ((int) ((s + 1.0f / zoom) * (float) windowSize), windowSize);
    return { first, end };
}

float OscilloscopeView::getClampedScroll() const noexcept
{
    // At zoom 1 the upper bound is 0, so the whole window is shown.
    return juce::jlimit (0.0f, 1.0f - 1.0f / zoom, scroll);
}

void OscilloscopeView::setScroll (float newScroll)
{
    scroll = juce::jlimit (0.0f, 1.0f - 1.0f / zoom, newScroll);
    waveformDirty = true;
    renderGridImage();
    repaint();
}

juce::MouseCursor::StandardCursorType OscilloscopeView::getPanCursor() noexcept
{
   #if JUCE_LINUX || JUCE_BSD
    // JUCE draws its grabbing hand on X11 from an embedded GIF, and its GIF decoder reads
    // outside an array while doing so; the pointing hand is a native X cursor.
    return juce::MouseCursor::PointingHandCursor;
   #else
    return juce::MouseCursor::DraggingHandCursor;
   #endif
}

bool OscilloscopeView::isInPlot (juce::Point<float> position) const noexcept
{
    // Half-open: a point on the right or bottom edge lies outside.
    return position.x >= plotArea.getX() && position.y >= plotArea.getY()
        && position.x < plotArea.getRight() && position.y < plotArea.getBottom();
}

void OscilloscopeView::mouseDown (const juce::MouseEvent& e)
{
    // Panning needs zoom above 1, since at zoom 1 the scroll range is empty.
    if (zoom <= 1.0f || ! isInPlot (e.position))
        return;

    dragging = true;
    dragStartScroll = scroll;
    dragStartX = e.x;
    setMouseCursor (getPanCursor());
}

void OscilloscopeView::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging || plotArea.getWidth() <= 0.0f)
        return;

    // Dragging to the right brings earlier samples into view.
    setScroll (dragStartScroll - ((float) (e.x - dragStartX) / plotArea.getWidth()) / zoom);
}

void OscilloscopeView::mouseUp (const juce::MouseEvent&)
{
    if (! dragging)
        return;

    dragging = false;
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void OscilloscopeView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isInPlot (e.position))
        return;

    if (zoom > 1.0f && std::abs (wheel.deltaX) > 0.001f)
        setScroll (scroll - (1.0f / zoom) * wheel.deltaX * 2.0f);

    if (std::abs (wheel.deltaY) >= 0.001f)
    {
        // Zoom about the pointer: the time under it stays under it.
        const auto oldZoom = zoom;
        // Zoom scales by 1 + 2 × deltaY, e.g. deltaY 0.1 from zoom 1 gives 1.2, kept within 1..32.
        const auto newZoom = juce::jlimit (1.0f, maxZoom, (1.0f + 2.0f * wheel.deltaY) * oldZoom);
        const auto f = (e.position.x - plotArea.getX()) / plotArea.getWidth();

        // zoom is set before setScroll so the clamp uses the new visible width; with the pointer
        // mid-plot (f 0.5), zooming from 1 to 1.2 adds 0.5 - 0.4167 ≈ 0.083 to scroll, keeping
        // scroll + f / zoom fixed.
        zoom = newZoom;
        setScroll (scroll + f / oldZoom - f / newZoom);
    }
}
