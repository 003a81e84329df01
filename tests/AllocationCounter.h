#pragma once

// Counts heap allocations made by the current thread while a ScopedAllocationCount lives.
// malloc and friends are interposed for the whole test program (operator new, JUCE's HeapBlock
// and the C library all end up there), forwarding to the C library's allocator.
namespace qvtest
{
    // False in sanitizer builds, whose allocator cannot be wrapped this way.
    bool allocationsAreCounted();

    class ScopedAllocationCount
    {
    public:
        ScopedAllocationCount();
        ~ScopedAllocationCount();
        long count() const;

    private:
        long startCount;
        bool wasCounting;
    };
} // namespace qvtest
