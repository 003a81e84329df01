#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/MoravelProcessor.h"

#include <algorithm>
#include <chrono>
#include <vector>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace ProcessorLoadTestCases
{

namespace
{
    struct LoadTestPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            return info;
        }
    };
} // namespace

// The processor load the meter reads is right at every block size: short blocks are timed one
// per run of at least 256 samples (never more often per sample than a 65-sample block), longer
// ones each. A published figure is the timed block's own time over its duration: never above
// what the caller measures around the same call, and not far below it.
TEST (ProcessorLoad, IsPublishedAtEveryBlockSizeWithBoundedClockReads)
{
    LoadTestPlayHead playHead;
    std::unique_ptr<MoravelProcessor> product (static_cast<MoravelProcessor*> (createPluginFilter()));
    product->setPlayHead (&playHead);
    constexpr double rate = 48000.0;
    product->setPlayConfigDetails (2, 2, rate, 512);
    product->prepareToPlay (rate, 512);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! product->isSuspended(); }, 3000));

    const struct
    {
        int blockSize;
        int period; // blocks per published figure
    } cases[] = { { 1, 256 }, { 32, 8 }, { 48, 6 }, { 64, 4 }, { 65, 1 }, { 512, 1 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("block " + juce::String (c.blockSize));
        juce::AudioBuffer<float> buffer (2, c.blockSize);
        juce::MidiBuffer midi;

        // Warm, then end the run left open by the previous size with this size's first figure.
        for (int i = 0; i < 64; ++i)
            product->processBlock (buffer, midi);
        product->cpuLoad = -1.0f;
        for (int i = 0; i < 256 && product->cpuLoad.load() < 0.0f; ++i)
            product->processBlock (buffer, midi);
        ASSERT_GE (product->cpuLoad.load(), 0.0f);

        std::vector<int> publishedAt;
        std::vector<double> ratios; // published / measured around the call
        const int blocks = c.period * 40;
        for (int i = 0; i < blocks; ++i)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), 0.25f, c.blockSize);
            product->cpuLoad = -1.0f;
            const auto start = std::chrono::steady_clock::now();
            product->processBlock (buffer, midi);
            const auto end = std::chrono::steady_clock::now();

            const float published = product->cpuLoad.load();
            if (published < 0.0f)
                continue;
            publishedAt.push_back (i);
            const double measured = std::chrono::duration<double> (end - start).count() / ((double) c.blockSize / rate);
            EXPECT_TRUE (std::isfinite (published));
            EXPECT_GT (published, 0.0f);
            EXPECT_LE ((double) published, measured * 1.0001);
            ratios.push_back ((double) published / measured);
        }

        ASSERT_EQ ((int) publishedAt.size(), blocks / c.period);
        for (size_t k = 0; k < publishedAt.size(); ++k)
            EXPECT_EQ (publishedAt[k], (int) k * c.period + c.period - 1);

        std::sort (ratios.begin(), ratios.end());
        EXPECT_GT (ratios[ratios.size() / 2], 0.5) << "the published figure misses most of the block's time";
    }

    product->releaseResources();
}

// A timed block that ends early (no play head: a cleared block) publishes nothing and leaves the
// run open, so the next short block is timed.
TEST (ProcessorLoad, ARunEndingOnAnUntimedBlockIsTimedByTheNext)
{
    LoadTestPlayHead playHead;
    std::unique_ptr<MoravelProcessor> product (static_cast<MoravelProcessor*> (createPluginFilter()));
    product->setPlayConfigDetails (2, 2, 48000.0, 512);
    product->prepareToPlay (48000.0, 512);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! product->isSuspended(); }, 3000));

    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    product->cpuLoad = -1.0f;
    for (int i = 0; i < 6; ++i)
        product->processBlock (buffer, midi); // no play head yet
    EXPECT_EQ (product->cpuLoad.load(), -1.0f);

    product->setPlayHead (&playHead);
    product->processBlock (buffer, midi);
    EXPECT_GE (product->cpuLoad.load(), 0.0f);

    product->cpuLoad = -1.0f;
    for (int i = 0; i < 3; ++i)
        product->processBlock (buffer, midi);
    EXPECT_EQ (product->cpuLoad.load(), -1.0f);
    product->processBlock (buffer, midi);
    EXPECT_GE (product->cpuLoad.load(), 0.0f);

    product->releaseResources();
}

} // namespace ProcessorLoadTestCases
