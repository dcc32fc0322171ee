#pragma once

#include <cstddef>

/** Counts heap allocations made by the current thread while a ScopedAllocationCount is alive.
    The program that links this replaces the global operator new. */
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();

    std::size_t getCount() const;

private:
    std::size_t startCount;
};
