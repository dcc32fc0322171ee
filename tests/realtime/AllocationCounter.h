#pragma once

#include <cstddef>

/** Counts the heap calls that the current thread makes while a ScopedAllocationCount is alive:
    allocations (operator new, malloc, calloc, realloc, posix_memalign, aligned_alloc, memalign)
    and frees (operator delete, free). JUCE's HeapBlock and AudioBuffer use malloc and free
    directly, so counting operator new alone would miss them. The program that links this
    replaces the global operator new and delete and the C allocation functions. */
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    std::size_t getAllocationCount() const;
    std::size_t getFreeCount() const;

    /** Allocations and frees together: what the audio thread must keep at zero. */
    std::size_t getCount() const     { return getAllocationCount() + getFreeCount(); }

private:
    std::size_t startAllocations, startFrees;
};
