/*
 * Drives the spectrum view. Audio fills a FIFO history, and processNewSamples cuts it into frames
 * every hopSize samples. The engine turns each frame into primary and secondary dB curves, which
 * become paths scaled to the plot. The side-chain ghost stream runs through the same analyseFrame
 * with its own FIFO. Both streams raise the peak hold, whose paths are rebuilt at most every third
 * tick. Setters forward to the engine and then call repaintCurves or resetDisplay. setFftOrder
 * sizes every buffer, history and FIFO, and the constructor calls it once so all sizes are set
 * before samples arrive.
 */
#include "SpectrumAnalyzer.h"

#include "ThemePalette.h"
#include "UIFonts.h"
#include "core/ChannelMode.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int baseQueueCapacity = 32768;   // the largest FFT size twice: both queues' storage
    // This is only the starting size: setFftOrder, which the constructor calls, resizes the
    // history for the chosen FFT size.
    constexpr int initialHistorySize = 8192;

    // Four corner brackets: the "FS" switch shows these instead of its text.
    const char* const fullscreenIcon =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 12 12">)"
        R"(<path d="M0 3.5 L0 0 L3.5 0" fill="none" stroke="#000000" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/>)"
        R"(<path d="M8.5 0 L12 0 L12 3.5" fill="none" stroke="#000000" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/>)"
        R"(<path d="M0 8.5 L0 12 L3.5 12" fill="none" stroke="#000000" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/>)"
        R"(<path d="M12 8.5 L12 12 L8.5 12" fill="none" stroke="#000000" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"/>)"
        R"(</svg>)";

    // The glow follows the strongest primary level at and below this frequency.
    constexpr double glowTopHz = 20.0;
    constexpr float glowDarkDb = -20.0f;   // dark at and below
    constexpr float glowSpanDb = 19.0f;    // fully lit from -1 dB up
    // Per-frame easing: a rising glow closes 60 % of the gap to its target, a falling one 5 %, so
    // it lights quickly and fades slowly.
    constexpr float glowRise = 0.6f;
    constexpr float glowFall = 0.05f;

    constexpr int holdRebuildTicks = 3;    // held curves are rebuilt at most every third tick
}

SpectrumAnalyzer::SpectrumAnalyzer()
    : AudioVisualizerBase (baseQueueCapacity, initialHistorySize),
      fullscreenButton ("FS", ThemePalette::accent, 14.0f),
      primaryDb ((size_t) numBins, minDb),
      secondaryDb ((size_t) numBins, minDb),
      midColour (ThemePalette::primaryAccent),
      sideColour (ThemePalette::secondaryAccent),
      refMidColour (ThemePalette::referencePrimary),
      refSideColour (ThemePalette::referenceSecondary),
      bandFont (UIFonts::getMonoBoldFont (12.0f)),
      gridFont (UIFonts::getMonoLightFont (12.0f)),
      labelFont (UIFonts::getMonoBoldFont (12.0f)),
      modeFont (32.0f, juce::Font::bold)
{
    applyThemeColours();

    // The engine takes the current mode, slope and decay before setFftOrder prepares it, so its
    // first frames already use them.
    engine.channelMode = channelMode;
    engine.slopeDb = slope;
    engine.updateSlopeGains();
    engine.decay = juce::jlimit (0.0f, 1.0f, curveDecay);

    setFftOrder (fftOrder);
    setOpaque (true);

    fullscreenButton.setIconOnly (fullscreenIcon);
    // Reports the button's new toggle state. The callback may be unset.
    fullscreenButton.onClick = [this]
    {
        if (onFullscreenToggled)
            onFullscreenToggled (fullscreenButton.getToggleState());
    };

    addAndMakeVisible (fullscreenButton);
}

SpectrumAnalyzer::~SpectrumAnalyzer()
{
    stopTimer();
    hint.release();
}

void SpectrumAnalyzer::pushGhostSamples (const juce::AudioBuffer<float>& buffer)
{
    ghost.pushSamples (buffer);
}

//==============================================================================
void SpectrumAnalyzer::setShowPrimary (bool shouldShow)
{
    showPrimary = shouldShow;
    repaintCurves();
}

void SpectrumAnalyzer::setShowSecondary (bool shouldShow)
{
    showSecondary = shouldShow;
    repaintCurves();
}

void SpectrumAnalyzer::setShowGhost (bool shouldShow)
{
    showGhost = shouldShow;
    repaintCurves();
}

void SpectrumAnalyzer::setFrozen (bool shouldBeFrozen)
{
    frozen = shouldBeFrozen;
}

void SpectrumAnalyzer::setChannelMode (int mode)
{
    // Any other value falls back to mid/side. The reset clears the curves, the ghost and the hold,
    // because they were measured under the previous channel split.
    channelMode = (mode == ChannelMode::leftRight || mode == ChannelMode::tonalTransient) ? mode : ChannelMode::midSide;
    engine.channelMode = channelMode;
    resetDisplay();
}

void SpectrumAnalyzer::setReferenceMode (bool isReference)
{
    referenceMode = isReference;
    repaintCurves();
}

void SpectrumAnalyzer::setPeakHold (bool shouldHold)
{
    peakHold.setEnabled (shouldHold);
    // Switching the hold either way restarts everything from the floor, so a fresh hold never
    // starts from stale curves.
    resetDisplay();
}

bool SpectrumAnalyzer::isPeakHold()
{
    return peakHold.isEnabled();
}

void SpectrumAnalyzer::auditionBand (bool active, float centreHz, float q)
{
    if (onBandAudition)
        onBandAudition (active, centreHz, q);
}

//==============================================================================
void SpectrumAnalyzer::setDbRange (float newMinDb, float newMaxDb)
{
    // Non-finite bounds are ignored. The top stays at least 1 dB above the floor: (-60, -70)
    // becomes (-60, -59). The background is re-rendered because the grid depends on the range.
    if (! std::isfinite (newMinDb) || ! std::isfinite (newMaxDb))
        return;

    engine.floorDb = newMinDb;
    minDb = newMinDb;
    maxDb = std::max (newMaxDb, newMinDb + 1.0f);
    renderBackgroundImage();
    repaintCurves();
}

void SpectrumAnalyzer::setFreqRange (float minHz, float maxHz)
{
    if (! std::isfinite (minHz) || ! std::isfinite (maxHz))
        return;

    // The low edge is at least 1 Hz, and the high edge at least 1 Hz above it: (0, 0) becomes (1,
    // 2). The mapping needs a plot width, so it waits for the first layout.
    const auto newMin = std::max (minHz, 1.0f);
    axis = FrequencyAxis (newMin, std::max (maxHz, newMin + 1.0f));

    if (plotBounds.getWidth() > 0.0f)
        updateDisplayMapping();

    renderBackgroundImage();
    repaintCurves();
}

void SpectrumAnalyzer::setMidColour (juce::Colour colour)      { midColour = colour;     repaintCurves(); }
void SpectrumAnalyzer::setSideColour (juce::Colour colour)     { sideColour = colour;    repaintCurves(); }
void SpectrumAnalyzer::setRefMidColour (juce::Colour colour)   { refMidColour = colour;  repaintCurves(); }
void SpectrumAnalyzer::setRefSideColour (juce::Colour colour)  { refSideColour = colour; repaintCurves(); }

void SpectrumAnalyzer::setFftOrder (int order)
{
    // Every size follows from the clamped order. For example, order 11 gives fftSize 2048, numBins
    // 1025, queueCapacity 4096, and hopSize 512 at overlap 4.
    fftOrder = juce::jlimit (SpectrumEngine::minOrder, SpectrumEngine::maxOrder, order);
    fftSize = 1 << fftOrder;
    queueCapacity = 2 * fftSize;
    numBins = fftSize / 2 + 1;
    hopSize = std::max (1, fftSize / overlapFactor);

    engine.prepare (fftOrder, minDb);
    applyEngineSampleRate();

    // Every frame is the FFT-size samples that end at its sample, also for the samples of a
    // long pop that are not the newest: the history keeps a frame behind the oldest of them.
    setHistorySize (fifo.getHistorySizeForFrames (fftSize));

    hopCounter = 0;
    fillDb (primaryDb);
    fillDb (secondaryDb);

    // The ghost, the hold and both FIFOs are rebuilt because their sizes depend on fftSize and
    // numBins.
    ghost.reset (fftSize, minDb);
    peakHold.reset (numBins, minDb);

    resetFifo (queueCapacity);
    ghost.resetFifo (queueCapacity);

    if (plotBounds.getWidth() > 0.0f)
        renderBackgroundImage();

    repaintCurves();
}

void SpectrumAnalyzer::setOverlapFactor (int factor)
{
    // Overlap is clamped to 2 .. 8. The hop count restarts, so the next frame comes a full new hop
    // after this call.
    overlapFactor = juce::jlimit (2, 8, factor);
    hopSize = std::max (1, fftSize / overlapFactor);
    hopCounter = 0;
}

void SpectrumAnalyzer::setSmoothingMode (int mode)
{
    smoothingMode = mode;
    engine.setSmoothingMode (mode);
    repaint();
}

void SpectrumAnalyzer::setCurveDecay (float decay)
{
    if (! std::isfinite (decay))
        return;

    curveDecay = juce::jlimit (0.0f, 1.0f, decay);
    engine.decay = curveDecay;
}

void SpectrumAnalyzer::setSlopeDb (float dbPerOctave)
{
    if (! std::isfinite (dbPerOctave))
        return;

    slope = juce::jlimit (-9.0f, 9.0f, dbPerOctave);
    engine.slopeDb = slope;
    engine.updateSlopeGains();
    repaint();
}

void SpectrumAnalyzer::setFullscreenButtonState (bool isOn)
{
    // dontSendNotification keeps onClick from firing back to the owner that set the state.
    fullscreenButton.setToggleState (isOn, juce::dontSendNotification);
}

//==============================================================================
void SpectrumAnalyzer::resetDisplay()
{
    fillDb (primaryDb);
    fillDb (secondaryDb);
    engine.floorDb = minDb;
    ghost.reset (fftSize, minDb);
    primaryPath.clear();
    secondaryPath.clear();
    ghost.clearPaths();
    peakHold.reset (numBins, minDb);
    // With the tick counter back at 0, the first hold rebuild comes three ticks after the reset.
    tickCounter = 0;
    holdDirty = false;
    ghostHoldDirty = false;
    probe.clearReadings();
    repaintCurves();
}

void SpectrumAnalyzer::fillDb (std::vector<float>& values) const
{
    values.assign ((size_t) numBins, minDb);
}

void SpectrumAnalyzer::repaintCurves()
{
    // The flag is raised before the repaint request, so the coming paint rebuilds the curve scene.
    sceneDirty = true;
    repaint();
}

void SpectrumAnalyzer::sampleRateChanged()
{
    applyEngineSampleRate();

    if (plotBounds.getWidth() > 0.0f)
        updateDisplayMapping();
}

void SpectrumAnalyzer::applyEngineSampleRate()
{
    engine.setSampleRate (sampleRate);
}

//==============================================================================
bool SpectrumAnalyzer::isAnalysisSuspended() const noexcept
{
    // Analysis pauses while frozen or while the view or any parent is hidden.
    return frozen || ! isShownInHierarchy();
}

void SpectrumAnalyzer::processNewSamples (int numNewSamples)
{
    if (isAnalysisSuspended())
    {
        // Side-chain audio queued now would be stale when the view comes back.
        ghost.discardPending();
        return;
    }

    if (numNewSamples <= 0)
        return;

    const auto madeMainFrame = analyseMainFrames (numNewSamples) > 0;

    const auto madeGhostFrame = ghost.process (fftSize, hopSize,
        [this] (const std::vector<float>& historyL, const std::vector<float>& historyR, int endIndex,
                std::vector<float>& primary, std::vector<float>& secondary)
        {
            analyseFrame (historyL, historyR, endIndex, primary, secondary, SpectrumEngine::Stream::ghost);
        });

    // tick goes 1, 2, 3 and the counter wraps to 0 after 3, so rebuildPeakHold passes its tick
    // test once every three calls. The tick advances even when no frame was made.
    const auto tick = tickCounter + 1;
    tickCounter = tick >= holdRebuildTicks ? 0 : tick;

    const auto width = plotBounds.getWidth();
    const auto height = plotBounds.getHeight();
    const auto plotHasArea = width > 0.0f && height > 0.0f;

    // Paths and glow are rebuilt only for a plot with area; frames still update the dB values and
    // the hold.
    if (madeMainFrame && plotHasArea)
    {
        buildCurvePath (primaryPath, primaryDb, width, height, true);
        buildCurvePath (secondaryPath, secondaryDb, width, height, true);
        updateGlow();

        if (peakHold.isEnabled())
            rebuildPeakHold (false, tick);
    }

    if (madeGhostFrame && plotHasArea)
    {
        ghost.rebuildPaths (width, height, curveBuilder());

        if (peakHold.isEnabled())
            rebuildPeakHold (true, tick);
    }

    if (probe.isActive())
        takeProbeReading();

    // Without a new frame, only the probe's range bars change: a 30-pixel strip at the plot's
    // left, widened by a pixel on each side.
    if (madeMainFrame || madeGhostFrame)
        repaintCurves();
    else if (probe.isActive())
        repaint (plotBounds.withWidth (30.0f).getSmallestIntegerContainer().expanded (1));   // the range bars
}

int SpectrumAnalyzer::analyseMainFrames (int numNewSamples) noexcept
{
    const auto historySize = fifo.getHistorySize();

    // A history shorter than a frame yields no frame and leaves hopCounter where it was.
    if (historySize < fftSize)
        return 0;

    // One past the newest sample before this pop; each frame ends one past the sample that
    // completed its hop.
    auto end = ((fifo.getHistoryWritePos() - numNewSamples) % historySize + historySize) % historySize;
    // The double modulo keeps the index non-negative: write position 100 after 300 new samples in
    // an 8192 history gives (-200 % 8192 + 8192) % 8192 = 7992.
    auto remaining = numNewSamples;
    int frames = 0;

    while (hopCounter + remaining >= hopSize)
    {
        // Hop 512 with hopCounter 400 and 300 new samples: one frame ends 112 samples in, and the
        // remaining 188 carry over as hopCounter.
        const auto step = hopSize - hopCounter;
        end = (end + step) % historySize;
        remaining -= step;
        hopCounter = 0;

        analyseFrame (fifo.getHistoryL(), fifo.getHistoryR(), end, primaryDb, secondaryDb, SpectrumEngine::Stream::main);
        ++frames;
    }

    hopCounter += remaining;
    return frames;
}

void SpectrumAnalyzer::analyseFrame (const std::vector<float>& historyL, const std::vector<float>& historyR, int endIndex,
                                     std::vector<float>& primary, std::vector<float>& secondary,
                                     SpectrumEngine::Stream stream) noexcept
{
    // The engine writes straight into primary and secondary, which are the main curves or the
    // ghost's.
    engine.process (historyL, historyR, endIndex, primary, secondary, stream);

    // A sample that was infinite or NaN must not stay in the curves: the decay would carry it
    // into every later frame.
    for (auto* values : { &primary, &secondary })
        for (auto& v : *values)
            if (! std::isfinite (v))
                v = minDb;

    // Every frame raises the hold, not only the last of a tick: a tick can make several frames
    // (large host blocks, high rates, high overlap, a late timer), and a short burst lives in
    // one of them. The held curves are still rebuilt by the pass, at most every third tick.
    if (peakHold.isEnabled())
    {
        const auto rose = stream == SpectrumEngine::Stream::ghost ? peakHold.updateGhost (primary, secondary, numBins)
                                                                  : peakHold.update (primary, secondary, numBins);
        auto& dirty = stream == SpectrumEngine::Stream::ghost ? ghostHoldDirty : holdDirty;
        // OR keeps a rise from an earlier frame of this tick from being cleared by a later frame
        // that did not rise.
        dirty = dirty || rose;
    }
}

int SpectrumAnalyzer::glowTopBin (double rate, int size, int numValues) noexcept
{
    // At 48 kHz with FFT size 2048, a bin is 23.44 Hz wide, so the top is bin ceil (0.85) = 1. At
    // size 32768, it is ceil (13.65) = 14. The top is capped at the last value and falls back to 1
    // Hz bins for an invalid rate.
    const auto binWidth = rate > 0.0 && size > 0 ? rate / size : 1.0;
    const auto top = std::ceil (glowTopHz / binWidth);
    return top < 1.0 ? 1 : (int) std::min (top, (double) std::max (1, numValues - 1));
}

float SpectrumAnalyzer::nextGlowLevel (float glow, float strongestDb) noexcept
{
    // For example, strongest -10 dB gives a target of 10 / 19 ≈ 0.526, and a glow at 0 rises to
    // 0.316. A NaN level falls through std::max as NaN and gives target 0.
    const auto share = (std::max (strongestDb, glowDarkDb) - glowDarkDb) / glowSpanDb;
    const auto target = std::isfinite (share) ? juce::jlimit (0.0f, 1.0f, share) : 0.0f;
    const auto next = glow + (target - glow) * (target > glow ? glowRise : glowFall);
    return std::isfinite (next) ? juce::jlimit (0.0f, 1.0f, next) : target;
}

void SpectrumAnalyzer::updateGlow() noexcept
{
    const auto top = glowTopBin (sampleRate, fftSize, (int) primaryDb.size());
    auto strongest = glowDarkDb;

    // The scan includes bin 0 (DC) and stops at the top bin or the end of the curve.
    for (int i = 0; i <= top && i < (int) primaryDb.size(); ++i)
        strongest = std::max (strongest, primaryDb[(size_t) i]);

    glowLevel = nextGlowLevel (glowLevel, strongest);
}

void SpectrumAnalyzer::rebuildPeakHold (bool ghostPair, int tick)
{
    auto& dirty = ghostPair ? ghostHoldDirty : holdDirty;

    // The paths are rebuilt only when some frame raised the hold and this is the third tick.
    if (! dirty || tick < holdRebuildTicks)
        return;

    if (ghostPair)
        peakHold.rebuildGhostPaths (plotBounds.getWidth(), plotBounds.getHeight(), curveBuilder());
    else
        peakHold.rebuildPaths (plotBounds.getWidth(), plotBounds.getHeight(), curveBuilder());

    dirty = false;
}

void SpectrumAnalyzer::takeProbeReading() noexcept
{
    // One reading takes the probe's bin from both the main curves and the ghost curves.
    const auto bin = FrequencyProbe::binForFrequency (probe.getFrequency(), sampleRate, fftSize, numBins);
    probe.pushReading (bin, primaryDb, secondaryDb, ghost.getPrimaryDb(), ghost.getSecondaryDb());
}

CurvePathBuilder SpectrumAnalyzer::curveBuilder()
{
    // The builder captures this, so it must not be kept or called after the analyser is gone.
    return [this] (juce::Path& path, const std::vector<float>& db, float width, float height, bool closed)
    {
        buildCurvePath (path, db, width, height, closed);
    };
}
