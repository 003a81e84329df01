/*
 * Tests SampleFifo, a float queue where push appends samples, pull removes them in order, and
 * readIntoRing drains ready samples into a circular destination array. The tests check that the
 * default store keeps 511 samples, that read and write positions wrap, and what getLastReadEnd
 * reports. They also cover bounded and rejected ring reads, and how setSize resets contents and
 * capacity. The last test runs a writer thread and a reader thread at once and checks that every
 * value arrives once and in order.
 */
#include "core/SampleFifo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <numeric>
#include <thread>
#include <vector>

namespace SampleFifoTestCases
{

namespace
{
    // Consecutive values make each sample equal to its index when first is 0, so a lost, repeated
    // or reordered sample shows as a mismatch.
    std::vector<float> ramp (int n, float first = 0.0f)
    {
        std::vector<float> v ((size_t) n);
        std::iota (v.begin(), v.end(), first);
        return v;
    }
} // namespace

TEST (SampleFifo, HoldsOneLessThanItsSize)
{
    SampleFifo fifo;
    const auto data = ramp (600);
    fifo.push (data.data(), 600);
    // Only 511 of the 600 samples fit, one fewer than the store size; the rest are dropped rather
    // than overwriting unread data.
    EXPECT_EQ (fifo.getNumReady(), 511);

    fifo.push (data.data(), 1); // full: dropped
    EXPECT_EQ (fifo.getNumReady(), 511);

    std::vector<float> out (600, -1.0f);
    fifo.pull (out.data(), 600);
    for (int i = 0; i < 511; ++i)
        ASSERT_EQ (out[(size_t) i], (float) i);
    EXPECT_EQ (out[511], -1.0f);
    // The read position after taking all 511 samples from the start of the store.
    EXPECT_EQ (fifo.getLastReadEnd(), 511);
}

TEST (SampleFifo, PullFromEmptyLeavesEverythingAlone)
{
    SampleFifo fifo;
    float out = -1.0f;
    fifo.pull (&out, 1);
    EXPECT_EQ (out, -1.0f);
    EXPECT_EQ (fifo.getLastReadEnd(), 0);
}

TEST (SampleFifo, WrapsAroundTheStore)
{
    SampleFifo fifo;
    fifo.setSize (8);
    const auto data = ramp (20);
    std::vector<float> out (20);

    fifo.push (data.data(), 5);
    fifo.pull (out.data(), 5);
    fifo.push (data.data() + 5, 6); // crosses the end of the store
    fifo.pull (out.data() + 5, 6);
    // Pulls of 5 and then 6 move the read position 11 places in a store of 8, so it wraps to 11 -
    // 8 = 3.
    EXPECT_EQ (fifo.getLastReadEnd(), 3);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (out[(size_t) i], (float) i);
}

TEST (SampleFifo, ReadIntoRingKeepsTheNewestAndWraps)
{
    SampleFifo fifo;
    const auto data = ramp (250);
    fifo.push (data.data(), 250);

    juce::Array<float> dest;
    dest.insertMultiple (0, -1.0f, 100);
    // The result is the count written into dest. The ring holds 100, so the 150 older samples are
    // consumed and discarded, which leaves nothing ready.
    EXPECT_EQ (fifo.readIntoRing (dest, 50), 100);
    EXPECT_EQ (fifo.getNumReady(), 0);
    // Newest 100 are 150..249: the first 50 go to 50..99, the rest to 0..49.
    for (int i = 0; i < 50; ++i)
    {
        EXPECT_EQ (dest[50 + i], 150.0f + (float) i);
        EXPECT_EQ (dest[i], 200.0f + (float) i);
    }

    // Fewer than the ring holds: no wrap.
    fifo.push (data.data(), 10);
    EXPECT_EQ (fifo.readIntoRing (dest, 20), 10);
    EXPECT_EQ (dest[20], 0.0f);
    EXPECT_EQ (dest[29], 9.0f);
    EXPECT_EQ (dest[30], 230.0f); // untouched

    // Bounded: the oldest 4 of 10 come now (the newest of them kept when the ring is smaller),
    // the other 6 stay for the next read.
    fifo.push (data.data(), 10);
    // The third argument caps how many ready samples are consumed.
    EXPECT_EQ (fifo.readIntoRing (dest, 0, 4), 4);
    EXPECT_EQ (dest[0], 0.0f);
    EXPECT_EQ (dest[3], 3.0f);
    EXPECT_EQ (fifo.getNumReady(), 6);
    juce::Array<float> small;
    small.insertMultiple (0, -1.0f, 2);
    // The limit of 5 takes samples 4 to 8, and the ring of 2 keeps the newest two. Sample 9 stays
    // ready.
    EXPECT_EQ (fifo.readIntoRing (small, 0, 5), 2);
    EXPECT_EQ (small[0], 7.0f);
    EXPECT_EQ (small[1], 8.0f);
    EXPECT_EQ (fifo.getNumReady(), 1);
    // A limit of 0 neither writes nor consumes.
    EXPECT_EQ (fifo.readIntoRing (small, 0, 0), 0);
    EXPECT_EQ (fifo.getNumReady(), 1);
}

TEST (SampleFifo, ReadIntoRingWithAStartOutsideTheRingCopiesNothing)
{
    SampleFifo fifo;
    const auto data = ramp (30);
    fifo.push (data.data(), 30);

    juce::Array<float> dest;
    dest.insertMultiple (0, -1.0f, 10);
    juce::Array<float> empty;

    // A start of -1, or at or past the ring's size of 10, writes nothing and leaves all 30 samples
    // ready.
    for (int start : { -1, 10, 11, 1000 })
    {
        EXPECT_EQ (fifo.readIntoRing (dest, start), 0) << start;
        EXPECT_EQ (fifo.getNumReady(), 30) << start;
    }
    EXPECT_EQ (fifo.readIntoRing (empty, 0), 0);
    EXPECT_EQ (fifo.getNumReady(), 30);
    for (auto v : dest)
        EXPECT_EQ (v, -1.0f);
}

TEST (SampleFifo, SetSizeEmptiesAndGrows)
{
    SampleFifo fifo;
    const auto data = ramp (2000);
    fifo.push (data.data(), 100);
    fifo.setSize (1024);
    EXPECT_EQ (fifo.getNumReady(), 0);
    fifo.push (data.data(), 2000);
    EXPECT_EQ (fifo.getNumReady(), 1023);

    // After this call, 16 - 1 = 15 samples are accepted.
    fifo.setSize (16); // the store never shrinks, but the capacity does
    fifo.push (data.data(), 2000);
    EXPECT_EQ (fifo.getNumReady(), 15);
}

TEST (SampleFifo, WriterAndReaderThreadsLoseAndDuplicateNothing)
{
    SampleFifo fifo;
    constexpr int total = 400000;
    std::atomic<bool> failed { false };

    std::thread writer ([&] {
        float next = 0.0f;
        float block[37];
        int sent = 0;
        while (sent < total)
        {
            // The writer never pushes more than getFreeSpace, so no sample is dropped. Block sizes
            // of 37 and 53 make the two threads wrap at different offsets.
            const int n = juce::jmin (37, total - sent, fifo.getFreeSpace());
            if (n <= 0)
            {
                std::this_thread::yield();
                continue;
            }
            for (int i = 0; i < n; ++i)
                block[i] = next++;
            fifo.push (block, n);
            sent += n;
        }
    });

    std::thread reader ([&] {
        float expected = 0.0f;
        float block[53];
        int received = 0;
        while (received < total && ! failed)
        {
            const int n = juce::jmin (53, fifo.getNumReady());
            if (n == 0)
            {
                std::this_thread::yield();
                continue;
            }
            fifo.pull (block, n);
            for (int i = 0; i < n; ++i)
                if (block[i] != expected++)
                    failed = true;
            received += n;
        }
    });

    writer.join();
    reader.join();
    EXPECT_FALSE (failed);
    EXPECT_EQ (fifo.getNumReady(), 0);
}

} // namespace SampleFifoTestCases
