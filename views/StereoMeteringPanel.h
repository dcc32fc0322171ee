#pragma once

#include "AudioVisualizerBase.h"
#include "HintManager.h"
#include "core/IAudioDataSink.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

/** The narrow panel beside the analysis view that shows the input's stereo image, from top to
    bottom: a goniometer (a slowly fading dot image, mid upwards, side sideways), the phase
    correlation of left and right (-1..+1, a bar from the centre) and the share of side energy
    in ten octave bands from 31.5 Hz to 16 kHz (0 mono, 0.5 uncorrelated, 1 out of phase).

    The processor feeds it through the base's queue; every tick with new samples analyses the
    last 1024 samples, whether or not the panel is shown, so that the trail and the smoothed
    values are current when it appears. Message thread only, apart from the sink calls.
*/
class StereoMeteringPanel : public AudioVisualizerBase,
                            public IAudioDataSink
{
public:
    StereoMeteringPanel();
    ~StereoMeteringPanel() override;

    static constexpr int numBands = 10;
    static constexpr int fftOrder = 10;
    static constexpr int frameSize = 1 << fftOrder;
    static constexpr std::array<float, numBands> bandCentres { 31.5f, 63.0f, 125.0f, 250.0f, 500.0f,
                                                              1000.0f, 2000.0f, 4000.0f, 8000.0f, 16000.0f };
    static const std::array<const char*, numBands> bandLabels;

    /** The FFT bins lo..hi (inclusive) that a band sums at the given rate: fc / sqrt 2 to
        fc * sqrt 2, bin 0 and bins above the half frame left out. Empty (lo > hi) when the
        band is narrower than one bin there. */
    struct BinRange
    {
        int lo = 1, hi = 0;
        bool isEmpty() const noexcept   { return lo > hi; }
    };

    static BinRange getBandBinRange (int band, double rate) noexcept;

    /** Stores the manager that shows the panel's hint; null shows none. Not owned. */
    void setHintManager (HintManager* manager) noexcept   { hintManager = manager; }

    //==============================================================================
    void pushSamples (const juce::AudioBuffer<float>& buffer) override   { AudioVisualizerBase::pushSamples (buffer); }
    void setSampleRate (double newSampleRate) override                 { AudioVisualizerBase::setSampleRate (newSampleRate); }
    void setTransport (double, bool) override {}

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

    //==============================================================================
    // What the panel measured and where it draws it, for its owner and its tests.
    float getCorrelation() const noexcept                  { return correlation; }
    float getBandWidth (int band) const noexcept           { return bandWidths[(size_t) band]; }
    const juce::Image& getGoniometerImage() const noexcept { return goniometerImage; }
    juce::Rectangle<int> getGoniometerArea() const noexcept    { return goniometerArea; }
    juce::Rectangle<int> getCorrelationArea() const noexcept   { return correlationArea; }
    juce::Rectangle<int> getWidthArea() const noexcept         { return widthArea; }
    juce::Rectangle<int> getGoniometerSquare() const noexcept  { return goniometerSquare; }

    /** The correlation bar inside the correlation section, and the width bar of a band inside
        the width section. */
    juce::Rectangle<int> getCorrelationBarBounds() const noexcept;
    juce::Rectangle<float> getWidthBarBounds (int band) const noexcept;

    static constexpr int fifoCapacity = 8192;
    static constexpr int correlationHeight = 62;
    static constexpr int widthHeight = 96;
    static constexpr int minimumGoniometerSide = 60;
    static constexpr int titleHeight = 20;

protected:
    void processNewSamples (int numNewSamples) override;

private:
    void updateGoniometerImage();
    float computeCorrelation() const noexcept;
    void updateWidthPerOctave() noexcept;

    void drawGoniometerSection (juce::Graphics& g, const juce::Font& font);
    void drawCorrelationSection (juce::Graphics& g, const juce::Font& font);
    void drawWidthSection (juce::Graphics& g, const juce::Font& font);

    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> window;
    std::vector<float> midBuffer, sideBuffer;

    juce::Image goniometerImage;
    juce::Rectangle<int> goniometerSquare;
    juce::Colour goniometerFillColour;

    float correlation = 0.0f;
    std::array<float, numBands> bandWidths {};

    juce::Rectangle<int> goniometerArea, correlationArea, widthArea;

    HintManager* hintManager = nullptr;
    HintManager::ScopedHint hint;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoMeteringPanel)
};
