#pragma once

#include "AudioVisualizerBase.h"
#include "IOscilloscopeControls.h"
#include "SpectralCentroidTracker.h"
#include "core/IAudioDataSink.h"

#include <array>
#include <atomic>
#include <limits>
#include <vector>

class HintManager;

/** The oscilloscope: the two parts of the channel mode (mid and side, left and right, or
    transient and tonal) as two overlaid waveforms over a window of one musical division of the
    host tempo, from a sixteenth note to eight bars.

    Three sweeps fill the window. Before the host has ever played, the newest samples are written
    round the window like a tape loop (free-running). While the host plays, the window is locked
    to the bar grid: its left edge is the last multiple of the division at or before the play
    position, and a sweep cursor marks that position (tempo-locked). After the host stops, the
    picture is held. Each stretch of a trace can be coloured by its spectral centroid.

    Drawing is incremental: the grid lives in its own image, and each analysis pass redraws only
    the columns of the waveform image whose window positions it wrote, so the work per pass
    follows the number of new samples, not the window length (up to a million samples).

    setTransport (and the base's pushSamples / setSampleRate) are called on the audio thread;
    everything else runs on the message thread.
*/
class OscilloscopeView : public AudioVisualizerBase,
                         public IAudioDataSink,
                         public IOscilloscopeControls
{
public:
    static constexpr int fifoCapacity = 8192;
    static constexpr int historyLength = 1 << 20;
    static constexpr int numDivisions = 8;

    /** Beats (quarter notes) per window for each time division, from 1/16 to 8 bars. */
    static constexpr std::array<double, numDivisions> divisionBeats { 0.25, 0.5, 1.0, 2.0, 4.0, 8.0, 16.0, 32.0 };

    /** The tempo range that reaches the window computation; anything outside is clamped, a
        non-finite tempo is ignored. */
    static constexpr double minBpm = 20.0;
    static constexpr double maxBpm = 999.0;

    static constexpr float minVerticalScale = 0.1f;
    static constexpr float maxVerticalScale = 5.0f;
    static constexpr float maxZoom = 32.0f;

    /** Window positions per spectral-colouring block: one hue per trace per block. */
    static constexpr int hueBlockSize = 512;

    /** The most hue blocks one tempo-locked pass computes (two transforms each); a longer
        stretch without hues is caught up over the following passes. */
    static constexpr int maxHueBlocksPerPass = 16;

    OscilloscopeView();
    ~OscilloscopeView() override;

    /** Copies the theme's colours and redraws both images. Called after every theme change. */
    void applyThemeColours();

    /** Stored only: the oscilloscope pushes no hint. */
    void setHintManager (HintManager* manager) noexcept   { hintManager = manager; }

    //==============================================================================
    // IAudioDataSink
    void pushSamples (const juce::AudioBuffer<float>& buffer) override    { AudioVisualizerBase::pushSamples (buffer); }
    void setSampleRate (double newSampleRate) override                   { AudioVisualizerBase::setSampleRate (newSampleRate); }

    /** Audio thread: stores the position and the playing flag, nothing else. */
    void setTransport (double ppqPosition, bool isPlaying) override;

    //==============================================================================
    // IVisualizerControls
    void setShowPrimary (bool shouldShow) override;
    void setShowSecondary (bool shouldShow) override;
    void setShowGhost (bool shouldShow) override;
    void setFrozen (bool shouldBeFrozen) override;
    bool isFrozen() override                                             { return frozen; }
    void setChannelMode (int mode) override;
    void setSidechainConnected (bool isConnected) override               { sidechainConnected = isConnected; }
    void setReferenceMode (bool isReference) override;

    // IOscilloscopeControls
    void setVerticalScale (float scale) override;
    float getVerticalScale() override                                    { return verticalScale; }
    void setTimeDivision (int divisionIndex) override;
    float getDisplayMs() override                                        { return displayMs; }
    void setBpm (double newBpm) override;
    void setSpectralColoring (bool shouldColour) override;
    bool getSpectralColoring() override                                  { return spectralColoring; }

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

    //==============================================================================
    /** The window's length in milliseconds for a tempo and a division index (clamped to 0..7). */
    static float computeDisplayMs (double bpm, int divisionIndex) noexcept;

    /** Samples in a window of displayMs at the rate, truncated and capped at historySize;
        0 when the window is empty or the inputs are not usable numbers. */
    static int computeWindowLength (double displayMs, double rate, int historySize) noexcept;

    /** Samples from the window's left edge to the play position ppq for a window of beats
        beats, bounded to 0..windowLength; 0 when any input is not a usable number. */
    static int computeSweepPosition (double ppq, double beats, double bpm, double rate, int windowLength) noexcept;

    /** "125ms", "1.5s": whole milliseconds below a second, else seconds with one decimal. */
    static juce::String formatTimeLabel (float ms);

    /** The amplitude at a grid level for the scale: "0" for level 0, else level / scale with
        two decimals. */
    static juce::String formatAmplitudeLabel (float level, float scale);

    /** The window times (ms) of the grid lines between startMs and endMs, one per eighth of
        windowMs, and whether each carries a label at the zoom. */
    struct TimeGridLine
    {
        float ms;
        bool labelled;
    };

    static std::vector<TimeGridLine> computeTimeGrid (float windowMs, float startMs, float endMs, float zoom);

    //==============================================================================
    // State for tests and for the owner's diagnostics.
    int getTimeDivision() const noexcept                       { return timeDivision; }
    double getBpm() const noexcept                             { return bpm; }
    int getChannelMode() const noexcept                        { return channelMode; }
    int getWindowLength() const noexcept                       { return windowLength; }
    int getWriteIndex() const noexcept                         { return writeIndex; }
    int getDrawnLength() const noexcept                        { return drawnLength; }
    float getZoom() const noexcept                             { return zoom; }
    float getScroll() const noexcept                           { return scroll; }
    juce::Rectangle<float> getPlotArea() const noexcept        { return plotArea; }
    const std::vector<float>& getPrimaryBuffer() const noexcept    { return primaryBuffer; }
    const std::vector<float>& getSecondaryBuffer() const noexcept  { return secondaryBuffer; }
    const std::vector<float>& getPrimaryHues() const noexcept      { return primaryHues; }
    const std::vector<float>& getSecondaryHues() const noexcept    { return secondaryHues; }
    const juce::Image& getWaveformImage() const noexcept           { return waveformImage; }
    const juce::Image& getGridImage() const noexcept               { return gridImage; }
    bool needsWaveformRebuild() const noexcept                     { return waveformDirty; }

    /** The length the window really shows, in ms: displayMs, or less when the window is capped
        at the history. The time labels follow it. */
    float getShownWindowMs() const noexcept;

protected:
    void processNewSamples (int numNewSamples) override;
    void sampleRateChanged() override;
    bool isDisplaySuspended() const override                  { return true; }   // the pass repaints what it changed

private:
    struct VisibleRange
    {
        int first = 0, end = 0;
    };

    // Analysis
    void splitSample (float left, float right, float& primary, float& secondary) noexcept;
    void writeFromHistory (int firstPosition, int count, int firstSlot) noexcept;
    void runTempoLockedSweep (double ppq, int windowSize, int newSamples);
    void runFreeRunningSweep (int windowSize, int newSamples);
    float hueOfFrame (const std::vector<float>& buffer, int frameEnd, int newest);
    void resizeWindow (int newLength);

    // Drawing
    void updateDisplayDuration();
    void clearDisplay();
    void renderGridImage();
    void renderWaveformRange (int from, int to);
    void drawNewColumns (int from, int to);
    void refreshWaveformImage();
    void clearWaveformImage();
    void restoreGrid (juce::Graphics& g, juce::Rectangle<int> area) const;
    void drawAmplitudeLabel (juce::Graphics& g, float level, float y) const;
    VisibleRange getVisibleRange (int windowSize) const noexcept;
    float getClampedScroll() const noexcept;
    void setScroll (float newScroll);
    bool isInPlot (juce::Point<float> position) const noexcept;
    static juce::MouseCursor::StandardCursorType getPanCursor() noexcept;

    double bpm = 120.0;
    int timeDivision = 2;
    float displayMs = 500.0f;
    float verticalScale = 0.75f;
    bool spectralColoring = false;
    int channelMode = 0;
    bool frozen = false;
    bool showPrimary = true;
    bool showSecondary = true;
    bool showGhost = false;
    bool referenceMode = false;
    bool sidechainConnected = false;

    juce::Colour primaryColour, secondaryColour, refPrimaryColour, refSecondaryColour;
    juce::Colour backgroundColour, gridColour;

    std::vector<float> primaryBuffer, secondaryBuffer;
    int windowLength = 0;

    juce::Image gridImage;
    juce::Image waveformImage;
    bool waveformDirty = true;
    bool columnsDrawn = false;      // set by a pass that drew or wrote columns
    juce::Rectangle<float> plotArea;

    std::atomic<double> transportPpq { 0.0 };
    std::atomic<bool> transportPlaying { false };
    bool hasPlayed = false;

    SpectralCentroidTracker centroidTracker;
    std::vector<float> primaryHues, secondaryHues;
    std::vector<float> hueFrame = std::vector<float> ((size_t) SpectralCentroidTracker::fftSize);
    int hueWriteIndex = 0;

    int writeIndex = 0;
    int drawnLength = 0;            // positions 0 .. drawnLength - 1 hold a picture worth redrawing
    int samplesSinceClear = std::numeric_limits<int>::max();
    float fastEnvelope = 0.0f, slowEnvelope = 0.0f;

    float zoom = 1.0f;
    float scroll = 0.0f;
    bool dragging = false;
    float dragStartScroll = 0.0f;
    int dragStartX = 0;

    HintManager* hintManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OscilloscopeView)
};
