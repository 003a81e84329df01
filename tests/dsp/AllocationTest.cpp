// Counts heap allocations so the tests can show that processing never allocates.
#include "dsp/FilterDesign.h"
#include "dsp/RBJ.h"
#include "dsp/SmoothedFilterDesign.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

namespace
{
    // Set only around the measured code, so the allocations made while building filters, vectors
    // and strings before it are not counted.
    std::atomic<bool> counting { false };
    std::atomic<int> allocations { 0 };

    void* countedAlloc (std::size_t size)
    {
        if (counting.load (std::memory_order_relaxed))
            allocations.fetch_add (1, std::memory_order_relaxed);
        // A zero-byte request still asks malloc for one byte, so operator new returns a usable
        // pointer instead of null; a failed malloc throws bad_alloc, as operator new must.
        if (void* p = std::malloc (size == 0 ? 1 : size))
            return p;
        throw std::bad_alloc();
    }
} // namespace

// These replace the global allocation functions for the whole test binary, so every delete must
// call free to match the malloc above.
void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }

using namespace Dsp;
namespace D = Dsp::RBJ::Design;

TEST (AllocationTest, ProcessingAndParameterChangesDoNotAllocate)
{
    std::vector<std::unique_ptr<Filter>> filters;
    filters.push_back (std::make_unique<SmoothedFilterDesign<D::LowPass, 2>>());
    filters.push_back (std::make_unique<SmoothedFilterDesign<D::BandShelf, 2>>());
    filters.push_back (std::make_unique<SmoothedFilterDesign<D::HighShelf, 1>>(512));
    filters.push_back (std::make_unique<FilterDesign<D::BandPass2, 1, DirectFormII>>());
    filters.push_back (std::make_unique<FilterDesign<D::AllPass, 2>>());
    for (auto& f : filters)
        f->copyParamsFrom (nullptr);

    std::vector<float> l (512, 0.25f), r (512, -0.5f);
    std::vector<double> dl (512, 0.1), dr (512, 0.2);
    float* fch[] = { l.data(), r.data() };
    double* dch[] = { dl.data(), dr.data() };

    // Counting starts only after every buffer and filter exists.
    allocations = 0;
    counting = true;
    // Over the 20 blocks the cutoff steps from 500 to 2400 Hz; block 10 also changes the sample
    // rate and resets, so those paths are measured too.
    for (int block = 0; block < 20; ++block)
    {
        for (auto& f : filters)
        {
            // What the auto filter does on the audio thread: move the cutoff, then process.
            f->setParam (1, 500.0 + 100.0 * block);
            f->process (512, fch);
            f->process (512, dch);
            if (block == 10)
            {
                f->setParamById (sampleRate, 48000);
                f->reset();
            }
        }
    }
    counting = false;
    EXPECT_EQ (allocations.load(), 0);

    // The counter works.
    counting = true;
    // The text is longer than the small-string buffer, so the concatenation has to allocate; a
    // nonzero count shows the counter sees allocations.
    auto names = filters[0]->getName() + " and a string too long for the small-string buffer";
    counting = false;
    EXPECT_GT (allocations.load(), 0);
}
