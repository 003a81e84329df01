#include "dsp/RBJ.h"
#include "dsp/SmoothedFilterDesign.h"
#include "modules/autofilter/AutoFilterDesigns.h"
#include "modules/autofilter/FilterHandover.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace FilterHandoverTestCases
{

namespace
{
    // A low-pass that records on which thread it dies.
    struct TracedFilter : Dsp::SmoothedFilterDesign<Dsp::RBJ::Design::LowPass, 2>
    {
        explicit TracedFilter (std::atomic<int>& d, std::set<std::thread::id>& t, std::mutex& m)
            : destroyed (d), threads (t), lock (m)
        {
            setParams ({ 48000.0, 1000.0, 0.7 });
        }

        ~TracedFilter() override
        {
            std::lock_guard<std::mutex> g (lock);
            threads.insert (std::this_thread::get_id());
            ++destroyed;
        }

        std::atomic<int>& destroyed;
        std::set<std::thread::id>& threads;
        std::mutex& lock;
    };

    std::unique_ptr<Dsp::Filter> lowPass (double fc, double q)
    {
        auto f = AutoFilterDesigns::makeGliding (1, 2, 64);
        f->setParams ({ 48000.0, fc, q });
        return f;
    }
} // namespace

TEST (FilterHandover, PublishedFilterGoesLiveAtTheNextBlock)
{
    FilterHandover handover;
    EXPECT_EQ (handover.acquire(), nullptr);

    auto first = lowPass (1000.0, 0.7);
    auto* firstRaw = first.get();
    handover.publishFilter (std::move (first));
    EXPECT_EQ (handover.getLive(), nullptr);
    EXPECT_EQ (handover.acquire(), firstRaw);
    EXPECT_EQ (handover.acquire(), firstRaw);

    // Values reach the live filter whole, one design for all of them.
    handover.publishParam (1, 2000.0);
    handover.publishParam (2, 2.0);
    EXPECT_EQ (firstRaw->getParam (1), 1000.0);
    handover.acquire();
    EXPECT_EQ (firstRaw->getParam (1), 2000.0);
    EXPECT_EQ (firstRaw->getParam (2), 2.0);
    EXPECT_EQ (firstRaw->getParam (0), 48000.0);
}

TEST (FilterHandover, ValuesNeverCrossToAnotherFiltersGeneration)
{
    FilterHandover handover;
    handover.publishFilter (lowPass (1000.0, 0.7));
    auto* a = handover.acquire();

    // Written for the low-pass, then a band shelf (whose third value is a gain) replaces it.
    handover.publishParam (2, 5.0);
    auto shelf = AutoFilterDesigns::makeGliding (8, 2, 64);
    shelf->setParams ({ 48000.0, 1000.0, -6.0, 1.0 });
    auto* b = shelf.get();
    handover.publishFilter (std::move (shelf));

    EXPECT_EQ (handover.acquire(), b);
    EXPECT_EQ (b->getParam (2), -6.0);
    (void) a;

    handover.publishParam (2, 3.0);
    handover.acquire();
    EXPECT_EQ (b->getParam (2), 3.0);
}

TEST (FilterHandover, ReplacedFiltersDieOffTheAudioThread)
{
    std::atomic<int> destroyed { 0 };
    std::set<std::thread::id> threads;
    std::mutex lock;

    {
        FilterHandover handover;
        std::atomic<bool> running { true };
        std::atomic<bool> nonFinite { false };
        std::atomic<long> blocks { 0 };
        std::atomic<int> swaps { 0 };
        std::thread::id audioId;

        std::thread audio ([&] {
            audioId = std::this_thread::get_id();
            juce::AudioBuffer<float> b (2, 64);
            juce::Random r (1);
            Dsp::Filter* previous = nullptr;
            while (running.load())
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 64; ++i)
                        b.setSample (c, i, r.nextFloat() * 2.0f - 1.0f);

                if (auto* f = handover.acquire())
                {
                    f->process (64, b.getArrayOfWritePointers());
                    if (f != previous)
                        ++swaps;
                    previous = f;
                }

                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 64; ++i)
                        if (! std::isfinite (b.getSample (c, i)))
                            nonFinite = true;
                ++blocks;
            }
        });

        std::mt19937 random (7);
        std::uniform_real_distribution<double> fc (30.0, 18000.0);
        std::uniform_real_distribution<double> q (0.1, 10.0);

        for (int k = 0; k < 10000; ++k)
        {
            if (k % 3 == 0)
            {
                handover.publishParam (1, fc (random));
                handover.publishParam (2, q (random));
            }
            const long seen = blocks.load();
            handover.publishFilter (std::make_unique<TracedFilter> (destroyed, threads, lock));

            // Every fourth filter is certainly taken over by the audio thread before the next.
            if (k % 4 == 3)
                while (blocks.load() < seen + 2)
                    std::this_thread::yield();
        }

        // Let the audio thread take the last one.
        while (blocks.load() < 100)
            std::this_thread::yield();
        running = false;
        audio.join();

        EXPECT_FALSE (nonFinite.load());
        EXPECT_GE (swaps.load(), 2500);
        std::lock_guard<std::mutex> g (lock);
        EXPECT_EQ (threads.count (audioId), 0u);
    }

    EXPECT_EQ (destroyed.load(), 10000);
}

// Two type changes within one block: the audio thread may take the first between the second
// publish's clean-up and its hand-over. The second must still go live at the next block, and the
// values written for it must reach it.
TEST (FilterHandover, SecondOfTwoQuickPublishesGoesLiveWithItsValues)
{
    FilterHandover handover;
    std::atomic<bool> running { true };
    std::atomic<long> blocks { 0 };
    std::atomic<const Dsp::Filter*> lastRun { nullptr };
    std::atomic<double> lastCutoff { 0.0 };

    // Short blocks, back to back: the audio thread is always about to take what was published.
    std::thread audio ([&] {
        juce::AudioBuffer<float> b (2, 8);
        b.clear();
        while (running.load())
        {
            if (auto* f = handover.acquire())
            {
                f->process (8, b.getArrayOfWritePointers());
                lastCutoff = f->getParam (1);
            }
            lastRun = handover.getLive();
            ++blocks;
        }
    });

    int stale = 0, lostValues = 0, timedOut = 0;
    for (int k = 0; k < 5000; ++k)
    {
        handover.publishFilter (lowPass (1000.0, 0.7));
        auto second = lowPass (2000.0, 0.7);
        const auto* secondRaw = second.get();
        handover.publishFilter (std::move (second));
        const double cutoff = 100.0 + k;
        handover.publishParam (1, cutoff);

        const long seen = blocks.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (2);
        while (blocks.load() < seen + 3 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (blocks.load() < seen + 3)
            ++timedOut;

        if (lastRun.load() != secondRaw)
            ++stale;
        else if (lastCutoff.load() != cutoff)
            ++lostValues;
    }

    running = false;
    audio.join();
    EXPECT_EQ (timedOut, 0);
    EXPECT_EQ (stale, 0);
    EXPECT_EQ (lostValues, 0);
}

// What the control side is shown: the live filter's values as it last published them, values it
// has not taken yet on top, and the control side's own values until it runs the newest filter.
TEST (FilterHandover, CurrentValuesFollowTheRunningFilter)
{
    FilterHandover handover;
    const Dsp::ParamValues controlA { 48000.0, 1000.0, 0.7 };
    EXPECT_EQ (handover.currentValues (controlA), controlA); // nothing ran yet

    handover.publishFilter (lowPass (1000.0, 0.7));
    EXPECT_EQ (handover.currentValues (controlA), controlA);
    auto* live = handover.acquire();
    live->setParam (1, 5000.0); // the audio thread's own change, as the modulation makes it
    handover.publishLiveValues();
    EXPECT_EQ (handover.currentValues (controlA)[1], 5000.0);
    EXPECT_EQ (handover.currentValues (controlA)[2], 0.7);

    // Written, not yet taken: the written value shows, beside the running cutoff.
    const Dsp::ParamValues controlQ { 48000.0, 1000.0, 3.0 };
    handover.publishParam (2, 3.0);
    EXPECT_EQ (handover.currentValues (controlQ)[2], 3.0);
    EXPECT_EQ (handover.currentValues (controlQ)[1], 5000.0);
    handover.acquire();
    handover.publishLiveValues();
    EXPECT_EQ (handover.currentValues (controlQ)[2], 3.0);
    EXPECT_EQ (handover.currentValues (controlQ)[1], 5000.0);

    // A newer filter, not yet running: its own starting values.
    const Dsp::ParamValues controlB { 48000.0, 200.0, 1.0 };
    handover.publishFilter (lowPass (200.0, 1.0));
    EXPECT_EQ (handover.currentValues (controlB), controlB);
    handover.acquire();
    handover.publishLiveValues();
    EXPECT_EQ (handover.currentValues (controlB)[1], 200.0);
}

} // namespace FilterHandoverTestCases
