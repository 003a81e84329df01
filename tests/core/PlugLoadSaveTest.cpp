/*
 * Tests PlugLoadSave, a thread that hands load and save jobs to a LoadSaveJobRunner one at a time.
 * FakeRunner blocks each job until the test releases it, noting whether the thread was asked to
 * stop meanwhile, so the test can observe the busy, loading and saving flags mid-job. The cases
 * cover a fresh start after each finished job, queuing the latest state request behind a settings
 * job while rejecting other requests, stopping a running state job with supersedeStateJobs, a job
 * that ignores a stop, and destruction.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/PlugLoadSave.h"

#include <mutex>
#include <vector>

namespace PlugLoadSaveTestCases
{

namespace
{
    // Records the jobs it runs. A job blocks until released (or, if it honours stops, until its
    // thread is asked to exit).
    struct FakeRunner : LoadSaveJobRunner
    {
        // One record per finished job: its mode, the type of its tree, and whether an exit request
        // was seen while it waited.
        struct Job
        {
            int mode;
            juce::String tree;
            bool sawStop;
        };

        // Runs on the PlugLoadSave thread; signalling started lets the test know a job is in
        // progress before it inspects the thread.
        void runLoadSaveJob (int mode, juce::ValueTree tree) override
        {
            started.signal();
            bool sawStop = false;
            // Polls every 2 ms so an exit request is noticed; with honoursStop false the stop is
            // only noted and the job keeps waiting for release.
            while (! release.wait (2))
            {
                if (juce::Thread::currentThreadShouldExit())
                {
                    sawStop = true;
                    if (honoursStop)
                        break;
                }
            }

            // Jobs are appended on the worker thread while finished() reads them from the test
            // thread, so both take the mutex.
            const std::lock_guard<std::mutex> lock (mutex);
            jobs.push_back ({ mode, tree.getType().toString(), sawStop });
        }

        std::vector<Job> finished()
        {
            const std::lock_guard<std::mutex> lock (mutex);
            return jobs;
        }

        juce::WaitableEvent started;
        // Manual reset: once signalled, later jobs return straight away until the test calls
        // reset.
        juce::WaitableEvent release { true }; // stays signalled once released
        std::atomic<bool> honoursStop { true };
        std::mutex mutex;
        std::vector<Job> jobs;
    };

    // The tree's type string is what Job records, so each test can tell which request actually
    // ran.
    juce::ValueTree tree (const char* type) { return juce::ValueTree (type); }
} // namespace

TEST (PlugLoadSave, RunsOneJobPerRequestAndCountsAsBusyMeanwhile)
{
    FakeRunner runner;
    PlugLoadSave thread (runner);
    EXPECT_FALSE (thread.isBusy());
    EXPECT_EQ (thread.getThreadName(), "Plug Load-Save Thread");

    // A settings job needs no tree.
    ASSERT_TRUE (thread.requestJob (PlugLoadSave::applySettingsMode));
    ASSERT_TRUE (runner.started.wait (2000));
    EXPECT_TRUE (thread.isBusy());
    // A settings job counts as loading, not saving.
    EXPECT_TRUE (thread.isLoading());
    EXPECT_FALSE (thread.isSaving());

    runner.release.signal();
    // isBusy is polled, for up to 2000 ms, until the job has returned and the thread has gone
    // idle.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! thread.isBusy(); }, 2000));
    ASSERT_EQ (runner.finished().size(), 1u);

    // A fresh request after a finished job starts the thread again, straight away.
    runner.release.reset();
    // release is signalled before each request so every job returns at once: 1 earlier job plus 20
    // here makes 21.
    for (int i = 0; i < 20; ++i)
    {
        runner.release.signal();
        ASSERT_TRUE (thread.requestJob (PlugLoadSave::savePresetMode, tree ("x")));
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! thread.isBusy(); }, 2000));
    }
    EXPECT_EQ (runner.finished().size(), 21u);
    EXPECT_EQ (runner.finished().back().mode, PlugLoadSave::savePresetMode);
}

TEST (PlugLoadSave, StateRequestQueuesBehindTheSettingsJobOthersAreDropped)
{
    FakeRunner runner;
    PlugLoadSave thread (runner);

    thread.requestJob (PlugLoadSave::applySettingsMode);
    ASSERT_TRUE (runner.started.wait (2000));

    // A restore during the start-up settings job: the settings job is not cancelled.
    thread.supersedeStateJobs (5000);
    // While the settings job runs, state requests are accepted but queued, and each later one
    // replaces the earlier.
    EXPECT_TRUE (thread.requestJob (PlugLoadSave::applyStateMode, tree ("first")));
    EXPECT_TRUE (thread.requestJob (PlugLoadSave::applyStateMode, tree ("second")));
    // Settings and save requests are refused while the settings job is running.
    EXPECT_FALSE (thread.requestJob (PlugLoadSave::applySettingsMode));
    EXPECT_FALSE (thread.requestJob (PlugLoadSave::savePresetMode));

    runner.release.signal();
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! thread.isBusy(); }, 2000));

    const auto jobs = runner.finished();
    ASSERT_EQ (jobs.size(), 2u);
    EXPECT_EQ (jobs[0].mode, PlugLoadSave::applySettingsMode);
    EXPECT_FALSE (jobs[0].sawStop);
    EXPECT_EQ (jobs[1].mode, PlugLoadSave::applyStateMode);
    // Only the last queued state ran; "first" was dropped.
    EXPECT_EQ (jobs[1].tree, "second");
}

TEST (PlugLoadSave, NewStateStopsARunningStateJob)
{
    FakeRunner runner;
    PlugLoadSave thread (runner);

    thread.requestJob (PlugLoadSave::applyStateMode, tree ("old"));
    ASSERT_TRUE (runner.started.wait (2000));

    // The running job is a state job this time, so it is stopped and the thread is idle before the
    // new state is requested.
    thread.supersedeStateJobs (5000);
    ASSERT_FALSE (thread.isBusy());
    ASSERT_TRUE (thread.requestJob (PlugLoadSave::applyStateMode, tree ("new")));
    runner.release.signal();
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! thread.isBusy(); }, 2000));

    const auto jobs = runner.finished();
    ASSERT_EQ (jobs.size(), 2u);
    // The old job returned because it saw the stop, not because it was released.
    EXPECT_TRUE (jobs[0].sawStop);
    EXPECT_EQ (jobs[1].tree, "new");
    EXPECT_FALSE (jobs[1].sawStop);
}

TEST (PlugLoadSave, AJobThatIgnoresAStopKeepsItsThreadAndStaysBusy)
{
    FakeRunner runner;
    runner.honoursStop = false;
    PlugLoadSave thread (runner);

    thread.requestJob (PlugLoadSave::applyStateMode, tree ("stubborn"));
    ASSERT_TRUE (runner.started.wait (2000));

    // stopJobs gives up after 100 ms and reports failure when the job keeps running.
    EXPECT_FALSE (thread.stopJobs (100));
    EXPECT_TRUE (thread.isThreadRunning()); // not killed
    EXPECT_TRUE (thread.isBusy());          // the processor stays suspended

    // A state that arrives meanwhile is not lost: it runs on a fresh start once the job returns.
    EXPECT_TRUE (thread.requestJob (PlugLoadSave::applyStateMode, tree ("next")));
    runner.release.signal();
    // Waits for both the stubborn job and the queued one to finish, allowing 3000 ms.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return runner.finished().size() == 2 && ! thread.isBusy(); }, 3000));
    EXPECT_EQ (runner.finished()[1].tree, "next");
}

TEST (PlugLoadSave, DestructionStopsARunningJobCooperatively)
{
    FakeRunner runner;
    {
        PlugLoadSave thread (runner);
        thread.requestJob (PlugLoadSave::applyStateMode, tree ("x"));
        ASSERT_TRUE (runner.started.wait (2000));
        // This queued request never runs: destruction stops the running job and drops what waits
        // behind it.
        thread.requestJob (PlugLoadSave::applyStateMode, tree ("queued"));
    }
    const auto jobs = runner.finished();
    ASSERT_EQ (jobs.size(), 1u);
    EXPECT_TRUE (jobs[0].sawStop);
    qvtest::pump (50); // nothing posted may run on the destroyed thread object
}

} // namespace PlugLoadSaveTestCases
