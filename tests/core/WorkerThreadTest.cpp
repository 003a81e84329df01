#include <gtest/gtest.h>

#include "TestSupport.h"
#include "ChildTestProcess.h"
#include "core/WorkerThread.h"

#include <atomic>
#include <memory>

#include <sys/wait.h>

namespace WorkerThreadTestCases
{

namespace
{
    // What a job shares with the test once its owner is gone.
    struct JobRecord
    {
        juce::WaitableEvent release;
        std::atomic<bool> ownerRefused { false };
        std::atomic<bool> ended { false };
    };

    struct Owner
    {
        int touched = 0;
        WorkerThread worker { "test worker" };
    };
} // namespace

TEST (WorkerThread, AnAbortedJobEndsAtOnceAndOneJobRunsAtATime)
{
    Owner owner;
    auto record = std::make_shared<JobRecord>();

    ASSERT_TRUE (owner.worker.start ([record] (WorkerThread::Control& control) {
        // A blocking call that its abort step breaks, like a cancelled stream.
        if (control.setAbort ([record] { record->release.signal(); }))
            record->release.wait (-1);
        control.setAbort (nullptr);
        record->ended = true;
    }));
    EXPECT_TRUE (owner.worker.isRunning());
    EXPECT_FALSE (owner.worker.start ([] (WorkerThread::Control&) {}));

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (owner.worker.stopAndDetach (5000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
    EXPECT_TRUE (record->ended);
    EXPECT_FALSE (owner.worker.isRunning());

    // Detached: nothing more starts.
    EXPECT_FALSE (owner.worker.start ([] (WorkerThread::Control&) {}));
}

TEST (WorkerThread, AJobThatIgnoresTheStopOutlivesItsOwnerWithoutTouchingIt)
{
    auto owner = std::make_unique<Owner>();
    auto* ownerAddress = owner.get();
    auto record = std::make_shared<JobRecord>();

    ASSERT_TRUE (owner->worker.start ([record, ownerAddress] (WorkerThread::Control& control) {
        record->release.wait (-1); // stuck where no abort reaches, like a hung file system
        record->ownerRefused = ! control.withOwner ([&] { ++ownerAddress->touched; });
        record->ended = true;
    }));

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (owner->worker.stopAndDetach (200));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
    owner.reset();

    record->release.signal();
    for (int i = 0; i < 500 && ! record->ended; ++i)
        juce::Thread::sleep (10);

    EXPECT_TRUE (record->ended);
    EXPECT_TRUE (record->ownerRefused);
}

//==============================================================================
// What runs when the module unloads: every job still running is stopped and waited for, within
// a bound.
TEST (WorkerThreadUnload, StoppingAllJobsAbortsThemAndReturnsOnceTheyHaveEnded)
{
    ASSERT_TRUE (WorkerThread::stopAllJobs (5000)); // nothing left of earlier tests
    EXPECT_EQ (WorkerThread::getNumRunningJobs(), 0);

    Owner blocked, finishing;
    auto blockedRecord = std::make_shared<JobRecord>();
    auto finishingRecord = std::make_shared<JobRecord>();

    // Stuck in a call that only its abort step breaks.
    ASSERT_TRUE (blocked.worker.start ([blockedRecord] (WorkerThread::Control& control) {
        if (control.setAbort ([blockedRecord] { blockedRecord->release.signal(); }))
            blockedRecord->release.wait (-1);
        control.setAbort (nullptr);
        blockedRecord->ended = true;
    }));

    // Sees the stop request, then takes a while to finish up.
    ASSERT_TRUE (finishing.worker.start ([finishingRecord] (WorkerThread::Control& control) {
        while (! control.shouldExit())
            juce::Thread::sleep (5);
        juce::Thread::sleep (300);
        finishingRecord->ended = true;
    }));

    EXPECT_EQ (WorkerThread::getNumRunningJobs(), 2);

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (WorkerThread::stopAllJobs (5000));
    const auto took = juce::Time::getMillisecondCounter() - start;

    EXPECT_GE (took, 250u); // it waited for the slower one
    EXPECT_LT (took, 2000u);
    EXPECT_TRUE (blockedRecord->ended);
    EXPECT_TRUE (finishingRecord->ended);
    EXPECT_EQ (WorkerThread::getNumRunningJobs(), 0);
    EXPECT_FALSE (blocked.worker.isRunning());
    EXPECT_FALSE (finishing.worker.isRunning());
}

TEST (WorkerThreadUnload, StoppingAllJobsGivesUpAfterItsBound)
{
    Owner owner;
    auto record = std::make_shared<JobRecord>();

    ASSERT_TRUE (owner.worker.start ([record] (WorkerThread::Control&) {
        record->release.wait (-1); // no abort reaches it
        record->ended = true;
    }));

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (WorkerThread::stopAllJobs (300));
    const auto took = juce::Time::getMillisecondCounter() - start;
    EXPECT_GE (took, 290u);
    EXPECT_LT (took, 2000u);
    EXPECT_EQ (WorkerThread::getNumRunningJobs(), 1);
    EXPECT_FALSE (record->ended);

    record->release.signal();
    EXPECT_TRUE (WorkerThread::stopAllJobs (5000));
    EXPECT_TRUE (record->ended);
    EXPECT_EQ (WorkerThread::getNumRunningJobs(), 0);
}

// The unload rule waits once for a job that no stop reaches, then gives up on it: the module is
// kept mapped, and neither a later decision nor the end of the process waits for it again. A job
// that runs the rule itself does not wait for its own end.
TEST (WorkerThreadUnload, TheUnloadRuleGivesUpOnAStuckJobOnceAndDoesNotWaitForItAgain)
{
    ASSERT_TRUE (WorkerThread::stopAllJobs (5000)); // nothing left of earlier tests
    EXPECT_FALSE (WorkerThread::stopJobsBeforeUnload (100));

    Owner abortable, stuck;
    auto abortableRecord = std::make_shared<JobRecord>();
    auto stuckRecord = std::make_shared<JobRecord>();

    ASSERT_TRUE (abortable.worker.start ([abortableRecord] (WorkerThread::Control& control) {
        if (control.setAbort ([abortableRecord] { abortableRecord->release.signal(); }))
            abortableRecord->release.wait (-1);
        control.setAbort (nullptr);
        abortableRecord->ended = true;
    }));
    ASSERT_TRUE (stuck.worker.start ([stuckRecord] (WorkerThread::Control&) {
        stuckRecord->release.wait (-1); // no abort reaches it
        stuckRecord->ended = true;
    }));

    const struct
    {
        const char* what;
        int minMs, maxMs;
    } decisions[] = { { "first: waits for the bound", 290, 2000 }, { "again: does not wait", 0, 200 } };

    for (const auto& d : decisions)
    {
        SCOPED_TRACE (d.what);
        const auto start = juce::Time::getMillisecondCounter();
        EXPECT_TRUE (WorkerThread::stopJobsBeforeUnload (300)); // kept: a job still runs
        const auto took = juce::Time::getMillisecondCounter() - start;
        EXPECT_GE (took, (juce::uint32) d.minMs);
        EXPECT_LT (took, (juce::uint32) d.maxMs);
        EXPECT_TRUE (abortableRecord->ended);
        EXPECT_FALSE (stuckRecord->ended);
        EXPECT_EQ (WorkerThread::getNumRunningJobs(), 1);
    }

    stuckRecord->release.signal();
    ASSERT_TRUE (WorkerThread::stopAllJobs (5000));
    EXPECT_TRUE (stuckRecord->ended);
    EXPECT_FALSE (WorkerThread::stopJobsBeforeUnload (100));

    // Run from a job: the last holder of the shared data may be one.
    Owner self;
    auto selfRecord = std::make_shared<JobRecord>();
    std::atomic<int> kept { -1 };
    std::atomic<juce::uint32> took { 0 };
    ASSERT_TRUE (self.worker.start ([selfRecord, &kept, &took] (WorkerThread::Control&) {
        const auto start = juce::Time::getMillisecondCounter();
        kept = WorkerThread::stopJobsBeforeUnload (3000) ? 1 : 0;
        took = juce::Time::getMillisecondCounter() - start;
        selfRecord->ended = true;
    }));
    EXPECT_TRUE (self.worker.waitForExit (5000));
    EXPECT_EQ (kept.load(), 0);
    EXPECT_LT (took.load(), 1000u);
    EXPECT_TRUE (WorkerThread::stopAllJobs (5000));
}

// The child's side: leaves two jobs running when the process ends, one that an abort ends and
// one that nothing ends. The first writes the file named by QV_MARKER once it is released. As
// "givenUpAtUnload" the unload rule has given up on the second before the end.
TEST (WorkerThreadChild, DISABLED_EndWithJobsRunning)
{
    const auto job = qvtest::childJob();
    if (job != "endWithJobs" && job != "givenUpAtUnload")
        GTEST_SKIP() << "runs only as a child of the unload tests";

    const juce::File marker (juce::String (std::getenv ("QV_MARKER")));

    // Never destroyed: the stuck job still waits on its event while the process ends.
    auto* abortable = new Owner();
    auto* stuck = new Owner();
    auto* never = new juce::WaitableEvent();

    ASSERT_TRUE (abortable->worker.start ([marker] (WorkerThread::Control& control) {
        juce::WaitableEvent release;
        if (control.setAbort ([&release] { release.signal(); }))
            release.wait (-1);
        control.setAbort (nullptr);
        marker.replaceWithText ("aborted");
    }));
    ASSERT_TRUE (stuck->worker.start ([never] (WorkerThread::Control&) { never->wait (-1); }));
    EXPECT_EQ (WorkerThread::getNumRunningJobs(), 2);

    if (job == "givenUpAtUnload")
        EXPECT_TRUE (WorkerThread::stopJobsBeforeUnload (300));

    // When the end began, so the parent times the end alone, not the program's start.
    juce::File (marker.getFullPathName() + ".end").replaceWithText (juce::String (juce::Time::currentTimeMillis()));
}

TEST (WorkerThreadUnload, TheEndOfTheProcessStopsRunningJobsAndWaitsForThemWithinItsBound)
{
    qvtest::TempFolder temp;
    const auto marker = temp.folder.getChildFile ("marker");

    const auto start = juce::Time::getMillisecondCounter();
    const int status = qvtest::runChildTest ("WorkerThreadChild.DISABLED_EndWithJobsRunning", "endWithJobs",
                                             { "QV_MARKER=" + marker.getFullPathName().toStdString() }, 30000);
    const auto took = juce::Time::getMillisecondCounter() - start;

    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
    EXPECT_EQ (marker.loadFileAsString(), "aborted");
    // Held by the stuck job for the bound, and not longer.
    EXPECT_GE (took, (juce::uint32) WorkerThread::unloadWaitMs);
    EXPECT_LT (took, (juce::uint32) WorkerThread::unloadWaitMs + 5000u);
}

TEST (WorkerThreadUnload, TheEndOfTheProcessDoesNotWaitAgainForAJobGivenUpOnAtUnload)
{
    qvtest::TempFolder temp;
    const auto marker = temp.folder.getChildFile ("marker");

    const int status = qvtest::runChildTest ("WorkerThreadChild.DISABLED_EndWithJobsRunning", "givenUpAtUnload",
                                             { "QV_MARKER=" + marker.getFullPathName().toStdString() }, 30000);
    const auto ended = juce::Time::currentTimeMillis();

    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
    EXPECT_EQ (marker.loadFileAsString(), "aborted");
    // The end took less than the end's own bound: the job given up on was not waited for again.
    const auto endBegan = juce::File (marker.getFullPathName() + ".end").loadFileAsString().getLargeIntValue();
    ASSERT_GT (endBegan, 0);
    EXPECT_LT (ended - endBegan, (juce::int64) WorkerThread::unloadWaitMs);
}

} // namespace WorkerThreadTestCases
