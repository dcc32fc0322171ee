/*
 * Makes the stereo test signals as pure functions of the absolute sample index, so a signal built
 * block by block matches one built in a single call. The one-shot generate sizes the buffer to two
 * channels and hands over to the block form with firstSample 0. The block form checks its
 * arguments and picks the filler by name. Nothing is kept between calls.
 */
#include "SignalGenerator.h"

#include <cmath>

namespace SignalGenerator
{
    namespace
    {
        float sine (double frequency, juce::int64 sample, double sampleRate)
        {
            // The phase is recomputed in double from the absolute index n rather than accumulated,
            // so consecutive blocks join with no drift.
            return static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency
                                                 * static_cast<double> (sample) / sampleRate));
        }

        void fillDemo (juce::AudioBuffer<float>& buffer, double sampleRate, juce::int64 firstSample, int numSamples)
        {
            // A quarter second in samples, at least 1 so that n % clickPeriod never divides by
            // zero. At 48000 Hz it is 12000, and clickDecay is exp(-1/96), about 0.9897 per
            // sample.
            const auto clickPeriod = static_cast<juce::int64> (juce::jmax (1, juce::roundToInt (sampleRate * 0.25)));
            const auto clickDecay = std::exp (-1.0 / (sampleRate * 0.002));

            for (int i = 0; i < numSamples; ++i)
            {
                const auto n = firstSample + i;
                const auto common = 0.3f * sine (220.0, n, sampleRate);
                const auto opposite = 0.15f * sine (1760.0, n, sampleRate);
                // The click jumps back to 0.4 at each multiple of clickPeriod and shrinks by
                // clickDecay each sample. At 48000 Hz it is about 0.147 (0.4/e) 96 samples later.
                const auto click = 0.4f * static_cast<float> (std::pow (clickDecay, static_cast<double> (n % clickPeriod)));

                buffer.setSample (0, i, common + opposite + click);
                // The high tone is added on the left and subtracted on the right, so the sum and
                // difference of the channels each hold one tone. The peak of 0.3 + 0.15 + 0.4 =
                // 0.85 stays below full scale.
                buffer.setSample (1, i, common - opposite + click);
            }
        }

        void fillSine (juce::AudioBuffer<float>& buffer, double sampleRate, juce::int64 firstSample, int numSamples)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                const auto value = 0.5f * sine (1000.0, firstSample + i, sampleRate);
                buffer.setSample (0, i, value);
                buffer.setSample (1, i, value);
            }
        }
    }

    juce::StringArray getNames()
    {
        return { "demo", "sine" };
    }

    bool generate (const juce::String& name, double sampleRate, int numSamples, juce::AudioBuffer<float>& buffer)
    {
        // Checked before setSize, which cannot take a negative size.
        if (numSamples < 0)
            return false;

        buffer.setSize (2, numSamples);
        return generate (name, sampleRate, 0, numSamples, buffer);
    }

    bool generate (const juce::String& name, double sampleRate, juce::int64 firstSample, int numSamples,
                   juce::AudioBuffer<float>& buffer)
    {
        // A rate of zero would divide by zero in sine. Only channels 0 and 1 are written, and any
        // further channels are left as they are.
        if (sampleRate <= 0.0 || firstSample < 0 || numSamples < 0 || buffer.getNumChannels() < 2
            || numSamples > buffer.getNumSamples())
            return false;

        // Names are compared exactly; an unknown one writes nothing.
        if (name == "demo")
            fillDemo (buffer, sampleRate, firstSample, numSamples);
        else if (name == "sine")
            fillSine (buffer, sampleRate, firstSample, numSamples);
        else
            return false;

        return true;
    }
}
