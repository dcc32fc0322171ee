#include "SignalGenerator.h"

#include <cmath>

namespace SignalGenerator
{
    namespace
    {
        float sine (double frequency, int sample, double sampleRate)
        {
            return static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * frequency * sample / sampleRate));
        }

        void fillDemo (juce::AudioBuffer<float>& buffer, double sampleRate)
        {
            const auto clickPeriod = juce::jmax (1, juce::roundToInt (sampleRate * 0.25));
            const auto clickDecay = std::exp (-1.0 / (sampleRate * 0.002));

            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto common = 0.3f * sine (220.0, i, sampleRate);
                const auto opposite = 0.15f * sine (1760.0, i, sampleRate);
                const auto click = 0.4f * static_cast<float> (std::pow (clickDecay, i % clickPeriod));

                buffer.setSample (0, i, common + opposite + click);
                buffer.setSample (1, i, common - opposite + click);
            }
        }

        void fillSine (juce::AudioBuffer<float>& buffer, double sampleRate)
        {
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                const auto value = 0.5f * sine (1000.0, i, sampleRate);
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
        if (sampleRate <= 0.0 || numSamples < 0)
            return false;

        buffer.setSize (2, numSamples);

        if (name == "demo")
            fillDemo (buffer, sampleRate);
        else if (name == "sine")
            fillSine (buffer, sampleRate);
        else
            return false;

        return true;
    }
}
