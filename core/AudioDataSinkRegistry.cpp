/*
 * Keeps the editor's analysis sinks and a single ghost sink, and passes the processor's audio
 * blocks, transport position and sample rate on to them. Registration changes and broadcasts all
 * take the same spin lock, so the vector is never walked while add or remove is changing it. The
 * ghost pointer is atomic but is still read and written under that lock.
 */
#include "AudioDataSinkRegistry.h"

#include <algorithm>

AudioDataSinkRegistry::AudioDataSinkRegistry()
{
    // Room for the editor's registrations, so that they never reallocate under the lock.
    sinks.reserve (8);
}

void AudioDataSinkRegistry::add (IAudioDataSink* sink)
{
    if (sink == nullptr)
        return;

    const juce::SpinLock::ScopedLockType sl (lock);
    sinks.push_back (sink);
}

void AudioDataSinkRegistry::remove (IAudioDataSink* sink)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    // std::remove shifts the entries that stay toward the front, and erase trims the tail; a sink
    // that was never added leaves the vector unchanged.
    sinks.erase (std::remove (sinks.begin(), sinks.end(), sink), sinks.end());
}

void AudioDataSinkRegistry::setGhostSink (IGhostDataSink* sink)
{
    const juce::SpinLock::ScopedLockType sl (lock);
    // Holding the lock here means pushGhost cannot still be inside a call on the previous ghost
    // sink when this returns.
    ghostSink.exchange (sink);
}

void AudioDataSinkRegistry::broadcastBlock (const juce::AudioBuffer<float>& buffer)
{
    const juce::SpinLock::ScopedLockType sl (lock);

    for (auto* sink : sinks)
        sink->pushSamples (buffer);
}

void AudioDataSinkRegistry::broadcastTransport (double ppqPosition, bool isPlaying)
{
    const juce::SpinLock::ScopedLockType sl (lock);

    for (auto* sink : sinks)
        sink->setTransport (ppqPosition, isPlaying);
}

void AudioDataSinkRegistry::broadcastSampleRate (double sampleRate)
{
    const juce::SpinLock::ScopedLockType sl (lock);

    for (auto* sink : sinks)
        sink->setSampleRate (sampleRate);
}

void AudioDataSinkRegistry::pushGhost (bool sidechainHasChannels, bool useMainView,
                                       const juce::AudioBuffer<float>& mainView,
                                       const juce::AudioBuffer<float>& sidechainView)
{
    const juce::SpinLock::ScopedLockType sl (lock);

    // The ghost sink gets data only when the side-chain has channels; useMainView then decides
    // which of the two buffers it sees.
    if (auto* ghost = ghostSink.load(); ghost != nullptr && sidechainHasChannels)
        ghost->pushGhostSamples (useMainView ? mainView : sidechainView);
}

int AudioDataSinkRegistry::getNumSinks() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    // Read under the lock so that the size is never taken while add or remove is changing the
    // vector.
    return static_cast<int> (sinks.size());
}

bool AudioDataSinkRegistry::hasGhostSink() const
{
    const juce::SpinLock::ScopedLockType sl (lock);
    return ghostSink.load() != nullptr;
}
