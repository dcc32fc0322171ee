#pragma once

#include "IAudioDataSink.h"
#include "IGhostDataSink.h"

#include <atomic>
#include <vector>

/** The processor's list of analysis sinks and its one ghost sink.

    Every call into a sink happens while the spin lock is held, so once remove() or
    setGhostSink() has returned on the message thread, no call into the old sink is in
    progress or follows, and the view may be destroyed. The registry owns nothing it points to.
*/
class AudioDataSinkRegistry
{
public:
    AudioDataSinkRegistry();

    /** Message thread. A null sink is ignored; a sink added twice is called twice. */
    void add (IAudioDataSink* sink);

    /** Message thread. Removes every entry of this sink, keeping the others in order. */
    void remove (IAudioDataSink* sink);

    /** Message thread. Null clears the ghost sink. */
    void setGhostSink (IGhostDataSink* sink);

    // Audio thread (and prepare, for the sample rate): one lock section each.
    void broadcastBlock (const juce::AudioBuffer<float>& buffer);
    void broadcastTransport (double ppqPosition, bool isPlaying);
    void broadcastSampleRate (double sampleRate);
    void pushGhost (bool sidechainHasChannels, bool useMainView,
                    const juce::AudioBuffer<float>& mainView,
                    const juce::AudioBuffer<float>& sidechainView);

    int getNumSinks() const;
    bool hasGhostSink() const;

private:
    mutable juce::SpinLock lock;
    std::vector<IAudioDataSink*> sinks;
    std::atomic<IGhostDataSink*> ghostSink { nullptr };

    JUCE_DECLARE_NON_COPYABLE (AudioDataSinkRegistry)
};
