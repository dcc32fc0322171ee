#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** How the processor feeds an analysis view.

    Every call comes under the sink registry's spin lock: pushSamples and setTransport from the
    audio thread once per non-empty block, setSampleRate from the host's prepare (and once from
    the editor when it registers the view). An implementation copies the block into a lock-free
    queue or stores the value, and returns: it must not block, wait on a lock the message thread
    may hold, allocate, keep the buffer, or call back into the registry.
*/
struct IAudioDataSink
{
    virtual ~IAudioDataSink() = default;

    /** The main input before the engine processes it; a mono block counts as identical left and right. */
    virtual void pushSamples (const juce::AudioBuffer<float>& buffer) = 0;

    /** The rate of the following blocks. */
    virtual void setSampleRate (double sampleRate) = 0;

    /** The host's position in quarter notes at the block's end, and whether it plays (0 and false when it gives none). */
    virtual void setTransport (double ppqPosition, bool isPlaying) = 0;
};
