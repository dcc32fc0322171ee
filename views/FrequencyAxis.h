#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <cmath>

/** The spectrum's displayed frequency range, shared by its drawing and pointer code, the peak
    hold, the probe and the target curve: x positions are logarithmic in frequency. */
struct FrequencyAxis
{
    float minFreq = 20.0f;
    float maxFreq = 20000.0f;
    float octaves = std::log2 (20000.0f / 20.0f);

    FrequencyAxis() = default;

    FrequencyAxis (float minHz, float maxHz)
        : minFreq (minHz), maxFreq (maxHz), octaves (std::log2 (maxHz / minHz)) {}

    /** 0 for a non-positive frequency or an empty range, else log2 (f / min) / octaves * width. */
    float xForFrequency (float frequency, float width) const
    {
        if (frequency <= 0.0f || octaves == 0.0f)
            return 0.0f;

        return std::log2 (frequency / minFreq) / octaves * width;
    }

    /** min * 2^(x / width * octaves), clamped to min..max. */
    float frequencyForX (float x, float width) const
    {
        const auto frequency = minFreq * std::exp2 (x / width * octaves);
        return juce::jlimit (minFreq, maxFreq, frequency);
    }
};

/** One band of the spectrum's band strip. */
struct FrequencyBand
{
    const char* name;
    float lowHz;
    float highHz;
};

/** The band strip's bands, low to high. */
inline constexpr std::array<FrequencyBand, 7> frequencyBands {{
    { "Sub",        20.0f,    80.0f },
    { "Low",        80.0f,   300.0f },
    { "Low-Mid",   300.0f,   600.0f },
    { "Mid",       600.0f,  2000.0f },
    { "Hi-Mid",   2000.0f,  6000.0f },
    { "High",     6000.0f, 12000.0f },
    { "Air",     12000.0f, 20000.0f },
}};
