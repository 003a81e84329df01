/*
 * Interposes the C allocation functions, forwarding each to glibc's internal __libc_ entry points,
 * and counts calls made on a thread while counting is on there. ScopedAllocationCount switches
 * counting on for its lifetime, remembers the earlier state and reports the calls made since it
 * began.
 */
#include "AllocationCounter.h"

#include <cstddef>

// Sanitizers bring their own allocator; the counter then stays at 0 and says so.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
 #define QV_COUNT_ALLOCATIONS 0
#else
 #define QV_COUNT_ALLOCATIONS 1
#endif

#if QV_COUNT_ALLOCATIONS

extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
}

#endif

namespace
{
    // Per thread, so allocations on other threads never reach a count.
    thread_local bool counting = false;
    thread_local long allocations = 0;

    inline void note() noexcept
    {
        if (counting)
            ++allocations;
    }
} // namespace

#if QV_COUNT_ALLOCATIONS
extern "C"
{
    void* malloc (size_t size)
    {
        note();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        note();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size)
    {
        note();
        return __libc_realloc (p, size);
    }

    void* memalign (size_t alignment, size_t size)
    {
        note();
        return __libc_memalign (alignment, size);
    }

    // aligned_alloc and posix_memalign both go through __libc_memalign and count once each.
    void* aligned_alloc (size_t alignment, size_t size)
    {
        note();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, size_t alignment, size_t size)
    {
        note();
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return 12; // ENOMEM
        *out = p;
        return 0;
    }
}
#endif

namespace qvtest
{
    bool allocationsAreCounted() { return QV_COUNT_ALLOCATIONS != 0; }

    // Restoring wasCounting lets scopes nest: the end of an inner scope leaves an outer one
    // counting.
    ScopedAllocationCount::ScopedAllocationCount() : startCount (allocations), wasCounting (counting)
    {
        counting = true;
    }

    ScopedAllocationCount::~ScopedAllocationCount()
    {
        counting = wasCounting;
    }

    long ScopedAllocationCount::count() const
    {
        // Includes allocations counted by nested scopes within the same span.
        return allocations - startCount;
    }
} // namespace qvtest
