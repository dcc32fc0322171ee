/*
 * Puts a WAV file reader and a generated signal behind one interface. When file is set, every
 * query and read goes to it; otherwise the generator fields answer, with two channels. For a
 * generated signal, position counts the frames already given and is passed as firstSample, so each
 * block continues the signal.
 */
#include "SignalSource.h"
#include "SignalGenerator.h"

bool SignalSource::openFile (const juce::File& wavFile, juce::String& error)
{
    file = std::make_unique<WavFileReader>();
    return file->open (wavFile, error);
}

bool SignalSource::openGenerated (const juce::String& name, double sampleRate, juce::int64 numFrames, juce::String& error)
{
    // Dropped first, so that after this call, even a failed one, the queries answer from the
    // generated fields.
    file.reset();

    if (! SignalGenerator::getNames().contains (name))
    {
        error = "unknown signal \"" + name + "\" (known: " + SignalGenerator::getNames().joinIntoString (", ") + ")";
        return false;
    }

    signalName = name;
    generatedRate = sampleRate;
    generatedLength = numFrames;
    position = 0;
    return true;
}

int SignalSource::getNumChannels() const noexcept
{
    return file != nullptr ? file->getNumChannels() : 2;
}

double SignalSource::getSampleRate() const noexcept
{
    return file != nullptr ? file->getSampleRate() : generatedRate;
}

juce::int64 SignalSource::getLength() const noexcept
{
    return file != nullptr ? file->getLength() : generatedLength;
}

bool SignalSource::read (juce::AudioBuffer<float>& buffer, int numFrames, juce::String& error)
{
    if (file != nullptr)
        return file->read (buffer, numFrames, error);

    // Frames still to come, clamped to the request. With length 1000, position 900 and 256 frames
    // asked, 100 are generated and the other 156 are cleared.
    const auto available = static_cast<int> (juce::jlimit<juce::int64> (0, numFrames, generatedLength - position));

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        buffer.clear (ch, available, numFrames - available);

    if (! SignalGenerator::generate (signalName, generatedRate, position, available, buffer))
    {
        error = "cannot generate the signal \"" + signalName + "\"";
        return false;
    }

    // Advances only by what was generated, so reads past the end keep returning silence.
    position += available;
    return true;
}
