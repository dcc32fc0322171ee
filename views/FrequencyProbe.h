#pragma once

#include "SpectrumDisplayRange.h"

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <vector>

/** What the pointer over the spectrum's plot shows: a crosshair, a marker on each shown curve,
    a box with the frequency, the level at the pointer's height and the note name, and small
    bars at the plot's left edge with the range of the last 20 readings of each curve.
    Message thread only. */
class FrequencyProbe
{
public:
    static constexpr int ringSize = 20;

    /** The four curve colours the analyser keeps: mid, side, reference mid, reference side. */
    struct CurveColours
    {
        juce::Colour mid, side, refMid, refSide;
    };

    FrequencyProbe() = default;

    /** Takes the pointer position (component pixels) and what lies under it; becomes active. */
    void setPosition (float x, float y, const SpectrumDisplayRange& range, juce::Rectangle<float> plotBounds);

    /** Inactive; the readings stay. */
    void hide() noexcept                          { active = false; }

    /** One reading of the four curves at bin (clamped to each array). */
    void pushReading (int bin, const std::vector<float>& primaryDb, const std::vector<float>& secondaryDb,
                      const std::vector<float>& ghostPrimaryDb, const std::vector<float>& ghostSecondaryDb) noexcept;

    /** Forgets the readings (their values stay but no longer count). */
    void clearReadings() noexcept                 { ringPos = 0; ringFull = false; }

    /** The bin nearest to the frequency, clamped to 0..numBins-1; 0 when the rate, the FFT
        size or the frequency gives no usable position. */
    static int binForFrequency (float frequency, double sampleRate, int fftSize, int numBins) noexcept;

    /** The range bars at the plot's left edge (main pair, then the ghost pair when shown). */
    void drawRangeBars (juce::Graphics& g, juce::Rectangle<float> plotBounds, const SpectrumDisplayRange& range,
                        bool showPrimary, bool showSecondary, bool showGhost, bool referenceMode,
                        const CurveColours& colours) const;

    /** Crosshair, curve markers and the readout box; primaryDb and secondaryDb are the current
        main spectra. */
    void drawReadout (juce::Graphics& g, juce::Rectangle<float> plotBounds, const SpectrumDisplayRange& range,
                      int fftSize, int numBins, double sampleRate,
                      const std::vector<float>& primaryDb, const std::vector<float>& secondaryDb,
                      bool showPrimary, bool showSecondary, bool referenceMode, const CurveColours& colours) const;

    /** "1.25 kHz" from 1000 Hz up, else whole hertz as "440 Hz". */
    static juce::String frequencyText (float hz);

    /** One decimal: "-12.3 dB". */
    static juce::String levelText (float db);

    /** The readout box beside the pointer: right of it and above, flipped to its left when it
        would pass the plot's right edge, and kept inside the plot when the plot is larger. */
    static juce::Rectangle<float> placeBox (float pointerX, float pointerY, float boxWidth, float boxHeight,
                                            juce::Rectangle<float> plotBounds) noexcept;

    bool isActive() const noexcept                { return active; }
    float getPointerX() const noexcept            { return pointerX; }
    float getPointerY() const noexcept            { return pointerY; }
    float getFrequency() const noexcept           { return frequency; }
    float getLevelDb() const noexcept             { return levelDb; }
    int getRingPos() const noexcept               { return ringPos; }
    bool isRingFull() const noexcept              { return ringFull; }

    /** The number of readings that count (at most 20). */
    int getNumReadings() const noexcept           { return ringFull ? ringSize : ringPos; }

    /** Smallest and largest counted reading of ring 0..3 (primary, secondary, ghost primary,
        ghost secondary); (0, 0) without readings. */
    juce::Range<float> getReadingRange (int ring) const noexcept;

private:
    void drawBar (juce::Graphics& g, juce::Rectangle<float> plotBounds, const SpectrumDisplayRange& range,
                  int ring, float x, juce::Colour colour) const;

    bool active = false;
    float pointerX = 0.0f, pointerY = 0.0f;
    float frequency = 0.0f;
    float levelDb = 0.0f;
    std::array<std::array<float, ringSize>, 4> readings {};
    int ringPos = 0;
    bool ringFull = false;
};
