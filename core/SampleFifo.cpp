/*
 * Implements the ring. A juce::AbstractFifo tracks the read and write positions while sampleStore
 * holds the floats. push and pull copy through the one or two contiguous blocks the fifo hands
 * out, and each scope commits its position when it goes. readIntoRing combines skip and pull to
 * drop surplus samples and wrap into the caller's ring. lastReadEnd keeps the store index just
 * past the last sample pulled.
 */
#include "core/SampleFifo.h"

#include <algorithm>
#include <cstring>

SampleFifo::SampleFifo()
{
    // The store starts at 512, matching the fifo's initial total size.
    sampleStore.insertMultiple (0, 0.0f, 512);
}

void SampleFifo::setSize (int newTotalSize)
{
    // A size of N holds N - 1 samples, so 2 is the smallest size that holds any.
    newTotalSize = juce::jmax (2, newTotalSize);
    abstractFifo.reset();
    abstractFifo.setTotalSize (newTotalSize);

    // The store only grows, so a shrink keeps the longer array and zeroes just the part in use.
    if (sampleStore.size() < newTotalSize)
        sampleStore.insertMultiple (sampleStore.size(), 0.0f, newTotalSize - sampleStore.size());

    std::fill (sampleStore.begin(), sampleStore.begin() + newTotalSize, 0.0f);
}

void SampleFifo::push (const float* source, int count) noexcept
{
    if (source == nullptr || count <= 0)
        return;

    // Anything beyond the free space is dropped, not overwritten.
    const auto scope = abstractFifo.write (juce::jmin (count, abstractFifo.getFreeSpace()));
    auto* store = sampleStore.getRawDataPointer();

    if (scope.blockSize1 > 0)
        std::memcpy (store + scope.startIndex1, source, (size_t) scope.blockSize1 * sizeof (float));
    if (scope.blockSize2 > 0)
        std::memcpy (store + scope.startIndex2, source + scope.blockSize1, (size_t) scope.blockSize2 * sizeof (float));
    // The scope publishes the new write position when it goes, after the copy.
}

void SampleFifo::pull (float* destination, int count) noexcept
{
    if (destination == nullptr || count <= 0)
        return;

    const auto scope = abstractFifo.read (juce::jmin (count, abstractFifo.getNumReady()));
    const auto* store = sampleStore.getRawDataPointer();

    // With a wrapped read, lastReadEnd ends at the second block's end.
    if (scope.blockSize1 > 0)
    {
        std::memcpy (destination, store + scope.startIndex1, (size_t) scope.blockSize1 * sizeof (float));
        lastReadEnd = scope.startIndex1 + scope.blockSize1;
    }
    if (scope.blockSize2 > 0)
    {
        std::memcpy (destination + scope.blockSize1, store + scope.startIndex2, (size_t) scope.blockSize2 * sizeof (float));
        lastReadEnd = scope.startIndex2 + scope.blockSize2;
    }
}

void SampleFifo::skip (int n) noexcept
{
    n = juce::jmin (n, abstractFifo.getNumReady());
    if (n > 0)
        abstractFifo.finishedRead (n);
}

int SampleFifo::readIntoRing (juce::Array<float>& dest, int start, int maxCount) noexcept
{
    const int size = dest.size();

    if (start < 0 || start >= size || maxCount <= 0)
        return 0;

    int ready = juce::jmin (abstractFifo.getNumReady(), maxCount);
    // With dest size 8 and 11 ready, the oldest 3 are skipped and the newest 8 kept.
    if (ready > size)
    {
        skip (ready - size);
        ready = size;
    }
    auto* d = dest.getRawDataPointer();

    // With size 8, start 6 and ready 5, 2 go to d[6..7] and 3 to d[0..2]. An exact fit makes the
    // second pull count 0, which pull ignores.
    if (start + ready >= size)
    {
        pull (d + start, size - start);
        pull (d, start + ready - size);
    }
    else
    {
        pull (d + start, ready);
    }

    return ready;
}
