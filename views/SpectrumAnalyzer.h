#pragma once

#include "AudioVisualizerBase.h"
#include "CurveAreaFill.h"
#include "FrequencyAxis.h"
#include "FrequencyProbe.h"
#include "GhostSpectrum.h"
#include "HintManager.h"
#include "ISpectrumControls.h"
#include "ISpectrumDisplaySettings.h"
#include "PeakHoldCurves.h"
#include "SpectrumEngine.h"
#include "SpectrumDisplayRange.h"
#include "TargetCurve.h"
#include "TargetCurveDialogs.h"
#include "ToggleButton.h"
#include "core/IAudioDataSink.h"
#include "core/IGhostDataSink.h"

#include <array>
#include <functional>
#include <memory>
#include <vector>

/** The main analysis view: the spectra of the two parts of the current channel mode, with the
    side-chain's spectra (the ghost) behind them, peak hold, a loaded target curve, a readout
    under the pointer, a band strip and two audition gestures.

    Audio arrives through the sink interfaces on the host's threads and is queued without
    locks; the view's timer analyses it on the message thread, one frame per hop of new
    samples. Everything but the two pushes and setSampleRate runs on the message thread.
*/
class SpectrumAnalyzer : public AudioVisualizerBase,
                         public IAudioDataSink,
                         public IGhostDataSink,
                         public ISpectrumControls,
                         public ISpectrumDisplaySettings
{
public:
    SpectrumAnalyzer();
    ~SpectrumAnalyzer() override;

    /** (active, frequency in Hz, Q): the right-button audition of the frequency under the pointer. */
    std::function<void (bool, float, float)> onFrequencyAudition;

    /** (active, centre in Hz, Q): the audition of a band of the band strip. */
    std::function<void (bool, float, float)> onBandAudition;

    /** The "FS" switch's new state: compact mode on or off. */
    std::function<void (bool)> onFullscreenToggled;

    //==============================================================================
    // IAudioDataSink (the queue and the posted rate of the base) and IGhostDataSink.
    void pushSamples (const juce::AudioBuffer<float>& buffer) override   { AudioVisualizerBase::pushSamples (buffer); }
    void setSampleRate (double newSampleRate) override                  { AudioVisualizerBase::setSampleRate (newSampleRate); }
    void setTransport (double, bool) override                           {}
    void pushGhostSamples (const juce::AudioBuffer<float>& buffer) override;

    //==============================================================================
    // IVisualizerControls and ISpectrumControls.
    void setShowPrimary (bool shouldShow) override;
    void setShowSecondary (bool shouldShow) override;
    void setShowGhost (bool shouldShow) override;
    void setFrozen (bool shouldBeFrozen) override;
    bool isFrozen() override                                            { return frozen; }
    void setChannelMode (int mode) override;
    void setSidechainConnected (bool isConnected) override              { sidechainConnected = isConnected; }
    void setReferenceMode (bool isReference) override;

    void setPeakHold (bool shouldHold) override;
    bool isPeakHold() override;
    void auditionBand (bool active, float centreHz, float q) override;
    void saveTargetCurve() override;
    void loadTargetCurve (std::function<void (bool)> onLoaded) override;
    void clearTargetCurve() override;
    bool hasTargetCurve() override;
    void setTargetVisible (bool shouldShow) override;
    bool isTargetVisible() override                                     { return targetVisible; }

    //==============================================================================
    // ISpectrumDisplaySettings. Non-finite values are ignored.
    void setDbRange (float newMinDb, float newMaxDb) override;
    void setFreqRange (float minHz, float maxHz) override;
    float getMinDb() override                                           { return minDb; }
    float getMaxDb() override                                           { return maxDb; }
    float getMinFreq() override                                         { return axis.minFreq; }
    float getMaxFreq() override                                         { return axis.maxFreq; }

    void setMidColour (juce::Colour colour) override;
    void setSideColour (juce::Colour colour) override;
    void setRefMidColour (juce::Colour colour) override;
    void setRefSideColour (juce::Colour colour) override;
    juce::Colour getMidColour() override                                { return midColour; }
    juce::Colour getSideColour() override                               { return sideColour; }
    juce::Colour getRefMidColour() override                             { return refMidColour; }
    juce::Colour getRefSideColour() override                            { return refSideColour; }

    /** Bounded to 11..14 (2048 to 16384 points); resizes and restarts everything. */
    void setFftOrder (int order) override;
    int getFftOrder() override                                          { return fftOrder; }
    void setOverlapFactor (int factor) override;
    int getOverlapFactor() override                                     { return overlapFactor; }
    void setSmoothingMode (int mode) override;
    int getSmoothingMode() override                                     { return smoothingMode; }
    void setCurveDecay (float decay) override;
    float getCurveDecay() override                                      { return curveDecay; }
    void setSlopeDb (float dbPerOctave) override;
    float getSlopeDb() override                                         { return slope; }

    //==============================================================================
    /** Sets the "FS" switch without calling onFullscreenToggled. */
    void setFullscreenButtonState (bool isOn);

    /** The hint bar's manager (null: no hints). */
    void setHintManager (HintManager* manager)                          { hintManager = manager; }

    /** Whether the band strip is shown and answers the pointer; call renderBackgroundImage after. */
    bool bandHints = true;

    /** Clears the spectra, the ghost, the hold and the probe's readings, and repaints. */
    void resetDisplay();

    /** Renews the copies of the theme's colours and redraws the grid. */
    void applyThemeColours();

    /** Recomputes the plot area and redraws the cached grid, labels and band strip. */
    void renderBackgroundImage();

    //==============================================================================
    // juce::Component
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    //==============================================================================
    /** One display column: its x in the plot and where it reads the spectrum. Where columns
        lie closer than bins, a column interpolates between bin and bin + 1 at fraction; where
        its share of the axis (half-way to each neighbour) holds bins, it shows the highest of
        them, firstBin to lastBin, so that no narrow peak falls between two columns. */
    struct DisplayPoint
    {
        float x = 0.0f;
        int bin = 0;
        float fraction = 0.0f;
        int firstBin = 0;
        int lastBin = -1;    // below firstBin: no bin in the column's share
    };

    static constexpr int numDisplayPoints = 256;

    /** The band of the band strip that holds hz (low edge included), -1 for none. */
    static int findFrequencyBand (float hz) noexcept;

    /** The audition's Q for a vertical offset inside a plot of the given height: 10 at the top,
        0.5 at the bottom and beyond. */
    static float qForOffset (float offset, float plotHeight) noexcept;

    /** A band-pass's magnitude in dB at hz: 0 at its centre. */
    static float auditionResponseDb (float hz, float centreHz, float q) noexcept;

    /** The audition label's text: "1.0 kHz" from 1000 Hz up (one decimal), else whole hertz "440 Hz". */
    static juce::String formatAuditionFrequency (float hz);

    /** The highest bin the low-frequency glow inspects: the first bin at or above 20 Hz
        (at least 1, at most numValues - 1). */
    static int glowTopBin (double sampleRate, int fftSize, int numValues) noexcept;

    /** The glow after one frame whose strongest low level is strongestDb: it rises fast
        towards its target (0 at -20 dB and below, 1 from -1 dB up) and falls slowly. */
    static float nextGlowLevel (float glow, float strongestDb) noexcept;

    // Read by tests and by the editor's layout.
    juce::Rectangle<float> getPlotBounds() const noexcept               { return plotBounds; }
    const std::array<DisplayPoint, numDisplayPoints>& getDisplayPoints() const noexcept  { return displayPoints; }
    const std::vector<float>& getPrimaryDb() const noexcept             { return primaryDb; }
    const std::vector<float>& getSecondaryDb() const noexcept           { return secondaryDb; }
    const GhostSpectrum& getGhost() const noexcept                      { return ghost; }
    const juce::Path& getPrimaryPath() const noexcept                   { return primaryPath; }
    const juce::Path& getAuditionPath() const noexcept                  { return audition.path; }
    const juce::String& getAuditionLabel() const noexcept               { return audition.label; }
    int getSelectedBand() const noexcept                                { return selectedBand; }
    int getFftSize() const noexcept                                     { return fftSize; }
    int getNumBins() const noexcept                                     { return numBins; }
    int getHopSize() const noexcept                                     { return hopSize; }
    float getGlowLevel() const noexcept                                 { return glowLevel; }
    double getAppliedSampleRate() const noexcept                        { return sampleRate; }
    const juce::Image& getBackgroundImage() const noexcept              { return backgroundImage; }
    const SpectrumEngine& getEngine() const noexcept                    { return engine; }
    const PeakHoldCurves& getPeakHold() const noexcept                  { return peakHold; }
    const FrequencyProbe& getProbe() const noexcept                     { return probe; }
    const TargetCurve& getTargetCurve() const noexcept                  { return targetCurve; }
    TargetCurve& getTargetCurve() noexcept                              { return targetCurve; }

protected:
    void processNewSamples (int numNewSamples) override;
    void sampleRateChanged() override;
    bool isDisplaySuspended() const override   { return true; }   // the pass repaints what it changed

private:
    //==============================================================================
    // Analysis (SpectrumAnalyzer.cpp)
    bool isAnalysisSuspended() const noexcept;
    int analyseMainFrames (int numNewSamples) noexcept;
    void analyseFrame (const std::vector<float>& historyL, const std::vector<float>& historyR, int endIndex,
                       std::vector<float>& primary, std::vector<float>& secondary, SpectrumEngine::Stream stream) noexcept;
    void updateGlow() noexcept;
    /** Rebuilds the main (or ghost) held curves when a frame raised them and this is the third tick. */
    void rebuildPeakHold (bool ghostPair, int tick);
    void takeProbeReading() noexcept;
    void applyEngineSampleRate();
    void fillDb (std::vector<float>& values) const;
    void repaintCurves();

    //==============================================================================
    // Drawing (SpectrumAnalyzerPaint.cpp)
    void updateDisplayMapping() noexcept;
    void buildCurvePath (juce::Path& path, const std::vector<float>& db, float width, float height, bool closed) const;
    void drawBandStrip (juce::Graphics& g) const;
    void drawGrid (juce::Graphics& g) const;
    void drawGlow (juce::Graphics& g) const;
    void drawModeLabel (juce::Graphics& g) const;
    void renderScene (float scale);
    void drawCurveLayers (juce::Graphics& g, const CurveAreaFill::Target& fillTarget);
    void drawSpectrumCurves (juce::Graphics& g, const CurveAreaFill::Target& fillTarget);
    /** A curve's y in a plot of the given height, held within a few plot heights of it. */
    static float heldNearPlot (float y, float height) noexcept;

    /** A position truncated to whole pixels, held within a million pixels first: a far-off
        level or frequency must not overflow the conversion. */
    static float truncatedPixel (float v) noexcept
    {
        return (float) (int) juce::jlimit (-1.0e6f, 1.0e6f, std::isfinite (v) ? v : 0.0f);
    }

    juce::Colour mainPrimaryColour() const noexcept   { return referenceMode ? refMidColour : midColour; }
    juce::Colour mainSecondaryColour() const noexcept { return referenceMode ? refSideColour : sideColour; }
    juce::Colour ghostPrimaryColour() const noexcept  { return referenceMode ? midColour : refMidColour; }
    juce::Colour ghostSecondaryColour() const noexcept { return referenceMode ? sideColour : refSideColour; }
    SpectrumDisplayRange displayRange() const noexcept      { return { axis, minDb, maxDb }; }
    FrequencyProbe::CurveColours curveColours() const noexcept { return { midColour, sideColour, refMidColour, refSideColour }; }
    CurvePathBuilder curveBuilder();

    //==============================================================================
    // Pointer and auditioning (SpectrumAnalyzerMouse.cpp)
    int zoneAt (juce::Point<float> position) const noexcept;
    bool isInPlot (juce::Point<float> position) const noexcept;
    bool isInBandStrip (juce::Point<float> position) const noexcept;
    void selectBand (int band);
    void endBandAudition();
    void endFrequencyAudition();
    void setAuditionPoint (float plotX, float plotY);
    void updateAuditionLabel();
    void buildAuditionCurve (float width, float height);
    void drawFrequencyAudition (juce::Graphics& g) const;
    void drawBandHighlight (juce::Graphics& g) const;
    void updateHintZone (int zone);

    //==============================================================================
    ToggleButton fullscreenButton;

    int fftOrder = 13;
    int fftSize = 8192;
    int queueCapacity = 16384;
    int numBins = 4097;
    int overlapFactor = 4;
    int hopSize = 2048;

    SpectrumEngine engine;
    int hopCounter = 0;
    std::vector<float> primaryDb, secondaryDb;
    juce::Path primaryPath, secondaryPath;

    juce::Image backgroundImage;
    float backgroundScale = 0.0f;    // the pixel scale of backgroundImage; 0 before the first rendering
    juce::Rectangle<float> plotBounds;
    FrequencyAxis axis;
    float minDb = -70.0f, maxDb = 3.0f;
    std::array<DisplayPoint, numDisplayPoints> displayPoints {};

    juce::Colour midColour, sideColour, refMidColour, refSideColour;
    bool referenceMode = false;
    bool showPrimary = true, showSecondary = true, showGhost = false;
    bool sidechainConnected = false;   // stored for the controls; the analysis does not depend on it

    juce::Colour backgroundColour, gridColour, labelColour, auditionColour;
    float glowLevel = 0.0f;
    FrequencyProbe probe;

    int selectedBand = -1;
    float selectedBandLow = 0.0f, selectedBandHigh = 0.0f;

    bool frozen = false;
    TargetCurve targetCurve;
    bool targetVisible = true;
    PeakHoldCurves peakHold;
    int tickCounter = 0;
    bool holdDirty = false, ghostHoldDirty = false;
    float slope = 0.0f;

    struct FrequencyAudition
    {
        bool active = false;
        float frequency = 1000.0f;
        float q = 4.0f;
        juce::Path path;
        juce::String label;
        int labelWidth = 0;
    };

    FrequencyAudition audition;

    struct CurveFillCache
    {
        juce::ColourGradient primary, secondary;
        juce::Colour primaryColour, secondaryColour;
        float plotY = -1.0f, plotHeight = -1.0f;
    };

    CurveFillCache fillCache;

    // The grid with everything drawn over it that changes only with a frame or a setting (glow,
    // mode label, ghost, curves, hold, target), opaque, drawn again only after such a change:
    // a paint between two frames (the pointer moved) copies it and draws the overlays.
    juce::Image sceneImage;
    bool sceneDirty = true;

    int smoothingMode = 0;
    float curveDecay = 0.95f;
    GhostSpectrum ghost;
    int channelMode = 0;

    HintManager* hintManager = nullptr;
    HintManager::ScopedHint hint;
    int hintZone = 0;

    TargetCurveDialogs targetDialogs;   // owns the save and load dialogs' file chooser

    // Fonts made once: text layout is the costly part of the grid and the audition label.
    juce::Font bandFont, gridFont, labelFont, modeFont;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumAnalyzer)
};
