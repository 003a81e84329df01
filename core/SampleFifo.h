#pragma once

#include <limits>

#include <juce_core/juce_core.h>

// Lock-free ring of floats from one writer (normally the audio thread) to one reader (normally a
// display). A FIFO of total size N holds at most N - 1 samples.
class SampleFifo
{
public:
    SampleFifo();

    // Empties the FIFO and sets its total size. Not safe while the other side is using it.
    void setSize (int newTotalSize);
    int getTotalSize() const noexcept { return abstractFifo.getTotalSize(); }

    int getNumReady() const noexcept { return abstractFifo.getNumReady(); }
    int getFreeSpace() const noexcept { return abstractFifo.getFreeSpace(); }

    // Writer side: appends what fits, drops the rest. Never allocates or locks.
    void push (const float* source, int count) noexcept;

    // Reader side: copies up to count of the oldest samples and removes them.
    void pull (float* destination, int count) noexcept;

    // Reader side: takes the oldest maxCount ready samples (all by default), keeps at most
    // dest.size() of the newest of them and copies those into dest as into a ring beginning at
    // start. Samples pushed after the first maxCount stay for the next read, so several FIFOs
    // written together are read to the same point. Returns how many were written; 0 when start
    // lies outside dest.
    int readIntoRing (juce::Array<float>& dest, int start, int maxCount = std::numeric_limits<int>::max()) noexcept;

    int getLastReadEnd() const noexcept { return lastReadEnd; }

    // Reader side: discards the oldest n ready samples.
    void skip (int n) noexcept;

private:
    juce::AbstractFifo abstractFifo { 512 };
    juce::Array<float> sampleStore;
    int lastReadEnd = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SampleFifo)
};
