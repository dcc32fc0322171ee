/*
 * Replaces the C allocation functions and the global operator new and delete for the whole
 * program, forwarding each to glibc's internal __libc_ entry points and bumping thread-local
 * counters while counting is on. ScopedAllocationCount snapshots the thread's running totals when
 * built, switches counting on, and reports the growth since then; its destructor switches counting
 * off. Operator new and delete go through std::malloc and std::free, so each C++ heap call is
 * counted once, in the C layer. Because the counters are thread-local, only heap calls made on the
 * scope's own thread are seen.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

// glibc's own entry points, which the replacements below forward to.
extern "C"
{
    // Declared by hand so the wrappers can reach glibc's allocator directly; calling malloc from
    // inside malloc would recurse into the counting wrapper.
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);
    void __libc_free (void*);
}

namespace
{
    // Plain thread-locals of the executable: reading them never calls into the allocator.
    thread_local bool countingOnThisThread = false;
    // Never reset, only increased; a scope reports differences from its snapshot, and unsigned
    // subtraction stays correct even if a total wraps.
    thread_local std::size_t allocationsOnThisThread = 0;
    thread_local std::size_t freesOnThisThread = 0;

    void countAllocation() noexcept
    {
        if (countingOnThisThread)
            ++allocationsOnThisThread;
    }

    void countFree (void* p) noexcept
    {
        // free (nullptr) releases nothing and is not counted, so the "free of null" test case
        // expects exactly zero.
        if (countingOnThisThread && p != nullptr)
            ++freesOnThisThread;
    }

    void* allocateOrThrow (std::size_t size)
    {
        // A zero-byte request becomes one byte, so operator new gets a real pointer and does not
        // throw on a size-0 malloc that returned null.
        if (auto* p = std::malloc (size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }

    void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
    {
        // Calls the replacement aligned_alloc below, which counts the call and forwards to
        // __libc_memalign.
        if (auto* p = aligned_alloc (static_cast<std::size_t> (alignment), size == 0 ? 1 : size))
            return p;

        throw std::bad_alloc();
    }
}

// The snapshot is taken in the initialiser list, before counting turns on.
ScopedAllocationCount::ScopedAllocationCount()
    : startAllocations (allocationsOnThisThread), startFrees (freesOnThisThread)
{
    countingOnThisThread = true;
}

ScopedAllocationCount::~ScopedAllocationCount()
{
    countingOnThisThread = false;
}

// With 10 allocations on the thread at construction and 13 now, this returns 3.
std::size_t ScopedAllocationCount::getAllocationCount() const    { return allocationsOnThisThread - startAllocations; }
std::size_t ScopedAllocationCount::getFreeCount() const          { return freesOnThisThread - startFrees; }

//==============================================================================
// The C allocation functions. operator new and delete below go through them, so each heap
// call is counted once.
extern "C"
{
    void* malloc (std::size_t size)
    {
        countAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        countAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        // Counted as one allocation whatever p and size are: the realloc test case calls it twice
        // and expects 2.
        countAllocation();
        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        countFree (p);
        __libc_free (p);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        countAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, std::size_t alignment, std::size_t size)
    {
        // Invalid alignments are rejected before counting: 48 & 47 is 32, so EINVAL and nothing
        // counted; 64 & 63 is 0, so it proceeds.
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        countAllocation();

        if (auto* p = __libc_memalign (alignment, size))
        {
            *result = p;
            return 0;
        }

        // A failed request has already been counted above.
        return ENOMEM;
    }
}

void* operator new (std::size_t size)                                        { return allocateOrThrow (size); }
void* operator new[] (std::size_t size)                                      { return allocateOrThrow (size); }
// The nothrow forms return null on failure instead of throwing.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept        { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept      { return std::malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t a)                    { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)                  { return allocateAlignedOrThrow (size, a); }
// Every delete form ignores size and alignment and goes to free, which also releases the aligned
// blocks from __libc_memalign.
void operator delete (void* p) noexcept                                      { std::free (p); }
void operator delete[] (void* p) noexcept                                    { std::free (p); }
void operator delete (void* p, std::size_t) noexcept                         { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept                       { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept                    { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                  { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept       { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept     { std::free (p); }
