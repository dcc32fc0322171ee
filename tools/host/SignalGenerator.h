#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Stereo signals for feeding a hosted plug-in without an input file. */
namespace SignalGenerator
{
    /** The names that generate() knows: "demo" (a tone common to both channels, a tone of
        opposite polarity in the two channels and a click every quarter of a second, so that
        every split has something to take apart) and "sine" (1 kHz at -6 dBFS in both channels). */
    juce::StringArray getNames();

    /** Fills the buffer with two channels of the named signal; false for an unknown name. */
    bool generate (const juce::String& name, double sampleRate, int numSamples, juce::AudioBuffer<float>& buffer);

    /** Writes the frames of the named signal from firstSample on into the first numSamples
        frames of a two-channel buffer, for a signal made block by block; false for an unknown
        name. */
    bool generate (const juce::String& name, double sampleRate, juce::int64 firstSample, int numSamples,
                   juce::AudioBuffer<float>& buffer);
}
