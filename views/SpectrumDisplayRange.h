#pragma once

#include "FrequencyAxis.h"

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/** What the spectrum's plot shows: the logarithmic frequency axis and the level range.
    Handed by the analyser to the parts that draw into its plot. */
struct SpectrumDisplayRange
{
    FrequencyAxis axis;
    float minDb = -70.0f;
    float maxDb = 3.0f;

    /** The height of a level inside a plot of the given height, 0 at maxDb and height at minDb;
        0 when the range is empty. Not clamped. */
    float yForDb (float db, float height) const noexcept
    {
        if (maxDb == minDb)
            return 0.0f;

        return (1.0f - (db - minDb) / (maxDb - minDb)) * height;
    }
};

/** Builds a curve from one value per FFT bin into a path in plot coordinates:
    (path to fill, dB values, plot width, plot height, closed shape or open line). */
using CurvePathBuilder = std::function<void (juce::Path&, const std::vector<float>&, float, float, bool)>;
