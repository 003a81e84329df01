/*
 * Runs load and save jobs one at a time on its own thread for a LoadSaveJobRunner, with at most
 * one state job queued behind the running one. requestJob marks the object busy under requestLock
 * and starts the thread. run reads the mode and tree under the lock, calls the runner, and then
 * either takes the queued state in the same run or clears busy. A queued state left behind by an
 * exit request makes run post restarter, so startQueuedJob starts a fresh run on the message
 * thread. The queue fields change only under requestLock; busy and mode are atomics that are read
 * without it.
 */
#include "core/PlugLoadSave.h"

PlugLoadSave::PlugLoadSave (LoadSaveJobRunner& o)
    : juce::Thread ("Plug Load-Save Thread"), owner (o),
      restarter (std::make_unique<PostedCall> ([this] { startQueuedJob(); }))
{
}

PlugLoadSave::~PlugLoadSave()
{
    // Never killed, and never left running on this object: the job reads requestLock and the
    // job trees when it returns.
    shutDown();
    waitUntilStopped();
    restarter.reset(); // waits for a restart in progress on the message thread
}

void PlugLoadSave::waitUntilStopped()
{
    // On the job's own thread, waiting for that thread to exit would never return.
    if (juce::Thread::getCurrentThread() == this)
        return;

    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

bool PlugLoadSave::isLoading() const noexcept
{
    const auto m = getMode();
    return isBusy() && (m == applySettingsMode || m == applyStateMode);
}

bool PlugLoadSave::isSaving() const noexcept
{
    const auto m = getMode();
    return isBusy() && (m == unusedSaveMode || m == savePresetMode);
}

bool PlugLoadSave::requestJob (int newMode, const juce::ValueTree& tree)
{
    {
        const juce::ScopedLock sl (requestLock);

        if (shuttingDown)
            return false;

        if (busy.load())
        {
            // While busy, only a state request is kept, and it overwrites any earlier queued
            // state.
            if (newMode != applyStateMode)
                return false;

            hasQueued = true;
            queuedMode = newMode;
            queuedTree = tree;
            return true;
        }

        jobTree = tree;
        mode.store (newMode);
        // busy is set before the thread starts, so isBusy already reports the job.
        busy.store (true, std::memory_order_release);
    }

    launch();
    return true;
}

void PlugLoadSave::launch()
{
    if (startThread())
        return;

    // The previous run has returned but its thread is still unwinding.
    waitForThreadToExit (2000);
    if (startThread())
        return;

    const juce::ScopedLock sl (requestLock);
    // Clearing busy when the thread cannot start keeps the processor from staying suspended.
    busy.store (false);
}

void PlugLoadSave::supersedeStateJobs (int timeoutMs)
{
    {
        const juce::ScopedLock sl (requestLock);
        hasQueued = false;
        queuedTree = {};

        // Only a running state job is asked to exit; a settings job finishes.
        if (! busy.load() || mode.load() != applyStateMode)
            return;
    }

    if (juce::Thread::getCurrentThread() == this)
        return;

    signalThreadShouldExit();
    waitForThreadToExit (timeoutMs);
}

bool PlugLoadSave::stopJobs (int timeoutMs)
{
    {
        const juce::ScopedLock sl (requestLock);
        hasQueued = false;
        queuedTree = {};
    }

    if (juce::Thread::getCurrentThread() == this)
        return false;

    signalThreadShouldExit();
    return waitForThreadToExit (timeoutMs);
}

void PlugLoadSave::shutDown()
{
    const juce::ScopedLock sl (requestLock);
    shuttingDown = true;
    hasQueued = false;
    queuedTree = {};
}

juce::ValueTree PlugLoadSave::getJobTree() const
{
    const juce::ScopedLock sl (requestLock);
    return jobTree;
}

void PlugLoadSave::run()
{
    for (;;)
    {
        int jobMode;
        juce::ValueTree tree;
        {
            const juce::ScopedLock sl (requestLock);
            jobMode = mode.load();
            tree = jobTree;
        }

        owner.runLoadSaveJob (jobMode, tree);

        bool restartLater = false;
        {
            const juce::ScopedLock sl (requestLock);

            if (hasQueued && ! threadShouldExit() && ! shuttingDown)
            {
                hasQueued = false;
                jobTree = queuedTree;
                queuedTree = {};
                mode.store (queuedMode);
                // The queued state runs on this same thread with the new mode and tree.
                continue;
            }

            // A queued state survives a stop that was meant for the job before it; this run
            // cannot take it any more (its exit flag stays set), so a fresh one is started.
            restartLater = hasQueued && ! shuttingDown;
            // busy is cleared in the same locked section that checks the queue, so a later request
            // starts a new run.
            busy.store (false, std::memory_order_release);
        }

        if (restartLater)
        {
            restarter->post();
        }
        return;
    }
}

void PlugLoadSave::startQueuedJob()
{
    {
        const juce::ScopedLock sl (requestLock);
        // Another request may have started a run since the post; that run then takes the queue.
        if (! hasQueued || busy.load() || shuttingDown)
            return;

        hasQueued = false;
        jobTree = queuedTree;
        queuedTree = {};
        mode.store (queuedMode);
        busy.store (true, std::memory_order_release);
    }

    launch();
}
