#include "TestSupport.h"
#include "core/PostedWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

namespace PostedWorkTestCases
{

namespace
{
    struct Target : PostedWorkTarget
    {
        std::function<void()> work;
        std::atomic<int> runs { 0 };

        ~Target() override { stopPostedWork(); }

        void performPostedWork() override
        {
            ++runs;
            if (work)
                work();
        }
    };
} // namespace

// One target's work may wait for another thread (a host inside its own call) that is meanwhile
// taking a different target apart: that must not wait for the first target's work.
TEST (PostedWork, RemovingATargetNeverWaitsForAnotherTargetsWork)
{
    auto other = std::make_unique<Target>();
    std::atomic<bool> otherGone { false };

    Target waiting;
    waiting.work = [&]
    {
        std::thread host ([&] { other.reset(); otherGone = true; });
        const auto end = juce::Time::getMillisecondCounter() + 3000;
        while (! otherGone && juce::Time::getMillisecondCounter() < end)
            juce::Thread::sleep (1);
        host.join();
    };

    waiting.postWork();
    PostedWork::flush();
    EXPECT_TRUE (otherGone.load());
}

// A target taken apart on another thread while its own work runs is waited for, and its work is
// never started again afterwards; a target may also go from within its own work.
TEST (PostedWork, RemovalWaitsForTheTargetsOwnWorkOnly)
{
    auto target = std::make_unique<Target>();
    std::atomic<bool> inWork { false }, removed { false };
    target->work = [&]
    {
        inWork = true;
        juce::Thread::sleep (100);
        EXPECT_FALSE (removed.load()); // the remover still waits
    };

    target->postWork();
    std::thread remover ([&]
    {
        while (! inWork)
            juce::Thread::sleep (1);
        target.reset();
        removed = true;
    });
    PostedWork::flush();
    remover.join();
    EXPECT_TRUE (removed.load());

    // Destroyed by its own work.
    auto selfDestroying = std::make_unique<Target>();
    selfDestroying->work = [&] { selfDestroying.reset(); };
    selfDestroying->postWork();
    PostedWork::flush();
    EXPECT_EQ (selfDestroying, nullptr);

    // A flush from inside a target's work serves what was posted before it.
    Target outer, inner; // outer is served first
    outer.work = [&] { PostedWork::flush(); EXPECT_EQ (inner.runs.load(), 1); };
    inner.postWork();
    outer.postWork();
    PostedWork::flush();
    EXPECT_EQ (outer.runs.load(), 1);
    EXPECT_EQ (inner.runs.load(), 1);
}

} // namespace PostedWorkTestCases
