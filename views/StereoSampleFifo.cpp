/*
 * Implements the queue's two sides. push copies a block from the audio thread into the two storage
 * vectors through the AbstractFifo indices, limited by the current capacity; popIntoHistory moves
 * everything then queued into the circular history on the message thread. The history write
 * position only ever moves forward modulo the history size, so callers can locate the newest
 * samples behind it.
 */
#include "StereoSampleFifo.h"

namespace
{
    constexpr size_t toSize (int n) noexcept  { return static_cast<size_t> (n); }
}

// Every size is clamped to at least 1, and the index range, the capacity and both storage vectors
// all start at the same size.
StereoSampleFifo::StereoSampleFifo (int capacityIn, int historySizeIn)
    : positions (juce::jmax (1, capacityIn)),
      capacity (juce::jmax (1, capacityIn)),
      bufferL (toSize (juce::jmax (1, capacityIn)), 0.0f),
      bufferR (toSize (juce::jmax (1, capacityIn)), 0.0f)
{
    resizeHistory (historySizeIn);
}

//==============================================================================
void StereoSampleFifo::push (const float* left, const float* right, int numSamples) noexcept
{
    // Null channels or a non-positive count leave the queue untouched.
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    // The consumer can only make more room meanwhile, so this limit is safe to act on.
    const auto numToWrite = juce::jmin (numSamples, capacity.load() - 1 - positions.getNumReady());

    // Nothing is written when the queue is already at capacity - 1 or a reset has lowered the
    // capacity below what is queued; with capacity 8192 and 8000 ready, a 512 block writes 191
    // samples.
    if (numToWrite <= 0)
        return;

    // The write range may wrap, giving a second segment at the start of storage; the source
    // pointer advances by size1 for it.
    int start1, size1, start2, size2;
    positions.prepareToWrite (numToWrite, start1, size1, start2, size2);

    if (size1 > 0)
    {
        juce::FloatVectorOperations::copy (bufferL.data() + start1, left, size1);
        juce::FloatVectorOperations::copy (bufferR.data() + start1, right, size1);
    }

    if (size2 > 0)
    {
        juce::FloatVectorOperations::copy (bufferL.data() + start2, left + size1, size2);
        juce::FloatVectorOperations::copy (bufferR.data() + start2, right + size1, size2);
    }

    positions.finishedWrite (size1 + size2);
}

void StereoSampleFifo::push (const juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    if (numChannels <= 0 || buffer.getNumSamples() <= 0)
        return;

    const auto* left = buffer.getReadPointer (0);
    // A single channel is queued as both left and right.
    const auto* right = numChannels > 1 ? buffer.getReadPointer (1) : left;
    push (left, right, buffer.getNumSamples());
}

//==============================================================================
int StereoSampleFifo::popIntoHistory() noexcept
{
    const auto numReady = positions.getNumReady();

    if (numReady <= 0)
        return 0;

    int start1, size1, start2, size2;
    // Only the samples ready at this moment are taken; anything pushed meanwhile waits for the
    // next pop.
    positions.prepareToRead (numReady, start1, size1, start2, size2);

    // Without a usable history the samples are still consumed so the queue does not stay full, and
    // 0 is reported.
    if (historySize <= 0 || historyWritePos < 0 || historyWritePos >= historySize)
    {
        positions.finishedRead (size1 + size2);
        return 0;
    }

    appendToHistory (bufferL.data() + start1, bufferR.data() + start1, size1);
    appendToHistory (bufferL.data() + start2, bufferR.data() + start2, size2);
    positions.finishedRead (size1 + size2);
    return size1 + size2;
}

void StereoSampleFifo::appendToHistory (const float* left, const float* right, int numSamples) noexcept
{
    if (numSamples <= 0)
        return;

    // Only the newest historySize samples survive; the position still advances by all of them.
    if (numSamples > historySize)
    {
        // With history 1000, position 900 and 1500 samples, 500 are skipped and the position
        // becomes 400; the 1000 kept then fill slots 400..999 and 0..399, leaving the position at
        // 400 again.
        const auto skipped = numSamples - historySize;
        left += skipped;
        right += skipped;
        historyWritePos = (historyWritePos + skipped) % historySize;
        numSamples = historySize;
    }

    // The first copy runs up to the end of the history and the rest wraps to slot 0.
    const auto first = juce::jmin (numSamples, historySize - historyWritePos);
    juce::FloatVectorOperations::copy (historyL.data() + historyWritePos, left, first);
    juce::FloatVectorOperations::copy (historyR.data() + historyWritePos, right, first);

    if (numSamples > first)
    {
        juce::FloatVectorOperations::copy (historyL.data(), left + first, numSamples - first);
        juce::FloatVectorOperations::copy (historyR.data(), right + first, numSamples - first);
    }

    historyWritePos = (historyWritePos + numSamples) % historySize;
}

void StereoSampleFifo::discardAll() noexcept
{
    const auto numReady = positions.getNumReady();

    if (numReady > 0)
        positions.finishedRead (numReady);
}

void StereoSampleFifo::reset (int newCapacity) noexcept
{
    // The new limit first, so that a push starting from here on already respects it.
    capacity.store (juce::jlimit (1, getStorageSize(), newCapacity));
    discardAll();
}

void StereoSampleFifo::resizeHistory (int newSize)
{
    // A negative size becomes 0, after which popIntoHistory discards what it takes.
    historySize = juce::jmax (0, newSize);
    historyL.assign (toSize (historySize), 0.0f);
    historyR.assign (toSize (historySize), 0.0f);
    historyWritePos = 0;
}
