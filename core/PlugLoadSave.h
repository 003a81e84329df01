#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "core/PostedWork.h"

#include <atomic>
#include <memory>

// Who runs the jobs of a load-save thread: the processor. Runs on the load thread.
class LoadSaveJobRunner
{
public:
    virtual ~LoadSaveJobRunner() = default;
    virtual void runLoadSaveJob (int mode, juce::ValueTree jobTree) = 0;
};

// The "Plug Load-Save Thread" of a processor: applies settings and restored or loaded states off
// the host's and the message thread. While a job runs (or one is queued behind it) the processor
// counts as suspended and its audio block is silent.
//
// One job per start. A state request that arrives while a job runs is queued behind it (a newer
// one replaces it), so that a restore made during the start-up settings job is not lost; other
// requests are dropped while busy. The thread is never killed: stopping asks the job to return
// and waits a bounded time; a job that does not return in time keeps the processor suspended.
// Destruction waits for the job however long it takes.
class PlugLoadSave : public juce::Thread
{
public:
    enum Mode
    {
        applySettingsMode = 0,
        unusedSaveMode = 1,
        applyStateMode = 2,
        savePresetMode = 3
    };

    explicit PlugLoadSave (LoadSaveJobRunner& owner);
    ~PlugLoadSave() override;

    // A start request. Returns false when it was dropped.
    bool requestJob (int mode, const juce::ValueTree& jobTree = {});

    // A job runs or waits to run next. Lock-free; the audio thread asks this.
    bool isBusy() const noexcept { return busy.load (std::memory_order_acquire); }
    int getMode() const noexcept { return mode.load (std::memory_order_acquire); }
    bool isLoading() const noexcept;
    bool isSaving() const noexcept;

    // A new state replaces whatever state job runs or waits: the running one is asked to return
    // and waited for up to the time-out. A running settings job is left to finish; the new state
    // queues behind it.
    void supersedeStateJobs (int timeoutMs);

    // Asks the running job to return, drops a queued one, and waits up to the time-out. Returns
    // whether the thread has finished. Never kills it.
    bool stopJobs (int timeoutMs);

    // No request is taken any more (the owner is going away).
    void shutDown();

    // Asks a running job to return and waits for it however long that takes: for destructors,
    // since what the job touches must outlive it.
    void waitUntilStopped();

    // The tree of the running or last job.
    juce::ValueTree getJobTree() const;

private:
    void run() override;
    void launch();
    void startQueuedJob();

    LoadSaveJobRunner& owner;

    juce::CriticalSection requestLock;
    std::atomic<bool> busy { false };
    std::atomic<int> mode { applySettingsMode };
    juce::ValueTree jobTree;

    bool hasQueued = false;
    int queuedMode = applyStateMode;
    juce::ValueTree queuedTree;
    bool shuttingDown = false;

    // Starts a queued job afresh on the message thread once a run has ended.
    std::unique_ptr<PostedCall> restarter;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PlugLoadSave)
    JUCE_DECLARE_NON_COPYABLE (PlugLoadSave)
};
