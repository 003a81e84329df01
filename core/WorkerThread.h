#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

// A background job on a thread of its own that its owner never has to wait for long.
//
// The owner cannot kill a thread, and a thread stuck in a system call (a network transfer, a
// file on a hung mount) may take any time to return. So stopping is cooperative and bounded:
// the job is asked to return, the blocking call it registered is aborted, and the owner waits
// a short while. A job that is still running after that keeps running on its own: everything
// it uses is held by the shared Control, and it reaches its owner only through
// Control::withOwner, which does nothing once the owner has detached.
//
// Such a job must still end before the code it runs goes. The module decides before its unload
// begins (when the last product instance lets the shared data go, and in the exit entries hosts
// call before unloading): stopJobsBeforeUnload stops the jobs, waits for them for at most
// unloadWaitMs and keeps the module mapped for good if one still runs. Inside the unload itself
// that decision comes too late: the system has already chosen to unmap the code.
class WorkerThread
{
public:
    // Shared by the worker object and the running job; lives as long as either.
    class Control
    {
    public:
        // True once a stop has been asked for.
        bool shouldExit() const noexcept { return exitRequested.load(); }

        // Registers what a stop runs to break the job's current blocking call (for example
        // cancelling a stream). Returns false, registering nothing, when a stop has already been
        // asked for. The job clears it (an empty function) before the objects it refers to go.
        bool setAbort (std::function<void()> abortStep);

        // Runs fn under the owner lock while the owner is attached and returns true; returns
        // false without running it once the owner has detached. Keep fn short: the owner's
        // destructor waits for it.
        template <typename Fn>
        bool withOwner (Fn&& fn)
        {
            const std::lock_guard<std::mutex> sl (ownerLock);
            if (! ownerAttached)
                return false;
            fn();
            return true;
        }

    private:
        friend class WorkerThread;

        // Sets the exit flag and runs the registered abort step.
        void requestStop();

        std::atomic<bool> exitRequested { false };

        std::mutex abortLock;
        std::function<void()> abort;

        std::mutex ownerLock;
        bool ownerAttached = true;

        std::mutex stateLock;
        std::condition_variable stateChanged;
        bool running = false;
    };

    explicit WorkerThread (const juce::String& threadName);

    // Asks a running job to stop and detaches the owner; does not wait.
    ~WorkerThread();

    // Starts job on a new thread unless a job is running. False when one runs, when the owner
    // has detached or when no thread could be made.
    bool start (std::function<void (Control&)> job);

    bool isRunning() const;
    const juce::String& getName() const noexcept { return name; }

    // Asks the job to return and runs its registered abort step. Any thread.
    void signalStop();

    // Waits up to timeoutMs (negative: without limit) for the job to end; true when none runs.
    bool waitForExit (int timeoutMs) const;

    // For the owner's destructor: signalStop, wait up to timeoutMs, then detach the owner so
    // that a job still running never touches it again. True when the job had ended.
    bool stopAndDetach (int timeoutMs);

    //==============================================================================
    // Jobs of every worker of the process that have not ended yet.
    static int getNumRunningJobs();

    // Asks every running job of the process to stop, runs their abort steps and waits up to
    // timeoutMs for them to end. True when none runs any more; a job that has ended has also
    // left its thread. It waits for every job, also one given up on at an unload decision.
    static bool stopAllJobs (int timeoutMs);

    // The unload rule: asks every running job to stop and waits up to timeoutMs for those not
    // given up on before. A job still running then is given up on: later calls, and the end of
    // the process, no longer wait for it, and the module that holds this code is pinned so that
    // the job returns into code that is still mapped. True when a job still runs (the module is
    // kept). A job that calls it does not wait for itself.
    static bool stopJobsBeforeUnload (int timeoutMs = unloadWaitMs);

    static constexpr int unloadWaitMs = 3000;

private:
    // Any thread: asks every job of the process that still runs to stop (the first step of both
    // stops above).
    static void requestStopOfRunningJobs();

    const juce::String name;
    std::shared_ptr<Control> control;

    JUCE_DECLARE_NON_COPYABLE (WorkerThread)
};
