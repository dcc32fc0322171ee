#pragma once

#include "CurveAreaFill.h"
#include "SpectrumDisplayRange.h"
#include "StereoSampleFifo.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The spectrum's second analysis path, for the side-chain (ghost) signal: its own sample
    queue and history, hop counter, the two spectra in dB and their filled curves.

    pushSamples runs on the audio thread and touches only the producer side of the queue;
    everything else runs on the message thread. */
class GhostSpectrum
{
public:
    static constexpr int queueCapacity = 32768;

    /** The queue with capacity 32768 and a one-sample history, until the first reset. */
    GhostSpectrum();

    /** Audio thread: queues the side-chain block (a mono block counts as identical left and right). */
    void pushSamples (const juce::AudioBuffer<float>& block) noexcept   { fifo.push (block); }

    /** Drops everything queued (while the analyser is frozen or hidden). */
    void discardPending() noexcept                                     { fifo.discardAll(); }

    /** Empties the queue and limits it to the capacity. */
    void resetFifo (int capacity) noexcept                             { fifo.reset (capacity); }

    /** Makes the history long enough for frames of fftSize samples (zeros, write position 0),
        restarts the hop count and fills both spectra with fftSize / 2 + 1 copies of floorDb.
        Allocates; the queue and the paths stay. */
    void reset (int fftSize, float floorDb);

    /** Moves the queue into the history and analyses one frame per hopSize new samples, each
        the fftSize samples that end at its sample. analyse is called as
        analyse (historyL, historyR, endIndex, primaryDb, secondaryDb), endIndex being the
        history slot one past the frame's newest sample. True when a frame was made. */
    template <typename Analyse>
    bool process (int fftSize, int hopSize, Analyse&& analyse)
    {
        const auto numNew = fifo.popIntoHistory();
        const auto historySize = fifo.getHistorySize();

        if (numNew <= 0 || historySize < fftSize || fftSize <= 0)
            return false;

        // Slot of the newest sample before this pop; each new sample lies one slot further.
        auto newest = ((fifo.getHistoryWritePos() - numNew - 1) % historySize + historySize) % historySize;
        bool madeFrame = false;

        for (int i = 0; i < numNew; ++i)
        {
            newest = (newest + 1) % historySize;

            if (++hopCounter >= hopSize)
            {
                analyse (fifo.getHistoryL(), fifo.getHistoryR(), (newest + 1) % historySize, primaryDb, secondaryDb);
                hopCounter = 0;
                madeFrame = true;
            }
        }

        return madeFrame;
    }

    /** Rebuilds both curves from the spectra as closed shapes in plot coordinates. */
    void rebuildPaths (float width, float height, const CurvePathBuilder& buildPath);
    void clearPaths();

    /** Draws the secondary then the primary curve, each when shown; nothing while the primary
        curve is empty. Paths are in plot coordinates, moved to the plot's origin. With a fill
        target (the image g draws into), the fills go straight into its pixels, the same ones. */
    void draw (juce::Graphics& g, float plotX, float plotY, bool showPrimary, bool showSecondary,
               juce::Colour primaryColour, juce::Colour secondaryColour,
               const CurveAreaFill::Target& fillTarget = {}) const;

    /** One curve: a faint fill under a thin line, both in the colour. */
    static void drawCurve (juce::Graphics& g, const juce::Path& path, juce::Colour colour, float plotX, float plotY,
                           const CurveAreaFill::Target& fillTarget = {});

    const std::vector<float>& getPrimaryDb() const noexcept     { return primaryDb; }
    const std::vector<float>& getSecondaryDb() const noexcept   { return secondaryDb; }
    const juce::Path& getPrimaryPath() const noexcept           { return primaryPath; }
    const juce::Path& getSecondaryPath() const noexcept         { return secondaryPath; }
    const StereoSampleFifo& getFifo() const noexcept            { return fifo; }
    int getHopCounter() const noexcept                          { return hopCounter; }

private:
    StereoSampleFifo fifo;
    int hopCounter = 0;
    std::vector<float> primaryDb, secondaryDb;
    juce::Path primaryPath, secondaryPath;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GhostSpectrum)
};
