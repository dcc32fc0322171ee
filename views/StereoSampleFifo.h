#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

/** A single-producer, single-consumer queue of stereo samples, with a circular history of
    recent samples on its consumer side.

    The audio thread pushes blocks; the message thread pops them into the history, discards
    them or resets the queue. The storage is allocated once, at construction, and the indices
    always wrap at its full size; the capacity only limits how many samples may be queued
    (capacity - 1, one slot staying free as in any ring buffer). So a reset can change the
    capacity while a push is running: the producer writes only the write index and the
    buffers, the consumer only the read index, the capacity and the history, and no index
    can leave the storage whatever the interleaving.

    After a pop of n samples they lie, oldest first, at history slots
    (historyWritePos - n + k) mod historySize, k = 0..n-1; once the history has been filled,
    slot historyWritePos holds the oldest sample.
*/
class StereoSampleFifo
{
public:
    /** capacity: the storage size and first capacity (at least 1); historySize: history slots. */
    StereoSampleFifo (int capacity, int historySize);

    //==============================================================================
    /** Audio thread. Queues the first samples of the block that fit, drops the rest. */
    void push (const float* left, const float* right, int numSamples) noexcept;

    /** Audio thread. A mono buffer counts as identical left and right; channels beyond the
        second are ignored; an empty buffer queues nothing. */
    void push (const juce::AudioBuffer<float>& buffer) noexcept;

    //==============================================================================
    /** Message thread. Moves every queued sample into the history; returns how many. */
    int popIntoHistory() noexcept;

    /** Message thread. Drops everything queued. */
    void discardAll() noexcept;

    /** Message thread. Empties the queue and limits it to newCapacity (clamped to 1..the
        storage size). A push running meanwhile may still leave its block queued. The history
        is kept. */
    void reset (int newCapacity) noexcept;

    /** Message thread; allocates. The history becomes newSize zeros, write position 0. The
        queue is kept. */
    void resizeHistory (int newSize);

    //==============================================================================
    /** A history length that keeps, after any pop, the frameLength samples that end at each
        sample the pop moved: the frame length plus the most a pop can move (the storage
        size - 1). A history exactly one frame long would, for every sample but the newest,
        mix newer samples into the frame. */
    int getHistorySizeForFrames (int frameLength) const noexcept  { return frameLength + getStorageSize() - 1; }

    // Consumer side (message thread).
    const std::vector<float>& getHistoryL() const noexcept  { return historyL; }
    const std::vector<float>& getHistoryR() const noexcept  { return historyR; }
    int getHistoryWritePos() const noexcept                 { return historyWritePos; }
    int getHistorySize() const noexcept                     { return historySize; }

    int getNumQueued() const noexcept                       { return positions.getNumReady(); }
    int getCapacity() const noexcept                        { return capacity.load(); }
    int getStorageSize() const noexcept                     { return positions.getTotalSize(); }

private:
    void appendToHistory (const float* left, const float* right, int numSamples) noexcept;

    juce::AbstractFifo positions;        // read and write index over the whole storage; never resized
    std::atomic<int> capacity;           // the queue holds at most capacity - 1 samples
    std::vector<float> bufferL, bufferR; // storage; never reallocated after construction
    std::vector<float> historyL, historyR;
    int historyWritePos = 0;
    int historySize = 0;

    JUCE_DECLARE_NON_COPYABLE (StereoSampleFifo)
};
