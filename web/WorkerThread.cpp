/*
 * Runs one job at a time on a detached std::thread that shares the Control with its owner through
 * a shared pointer, so a job may outlive its WorkerThread. start refuses while a job runs or once
 * the owner has detached. signalStop sets the exit flag and runs any abort step the job registered
 * with setAbort. waitForExit sleeps on stateChanged until running turns false.
 */
#include "web/WorkerThread.h"

#include <chrono>
#include <system_error>
#include <thread>

bool WorkerThread::Control::setAbort (std::function<void()> abortStep)
{
    const std::lock_guard<std::mutex> sl (abortLock);

    // Once exit is requested a new abort step is refused, since signalStop may already have
    // passed; false tells the job to stop by itself. Clearing is always allowed.
    if (abortStep != nullptr && shouldExit())
        return false;

    abort = std::move (abortStep);
    return true;
}

//==============================================================================
WorkerThread::WorkerThread (const juce::String& threadName)
    : name (threadName), control (std::make_shared<Control>())
{
}

WorkerThread::~WorkerThread()
{
    signalStop();

    // No waiting here; a job still running keeps the Control alive through its own reference.
    const std::lock_guard<std::mutex> sl (control->ownerLock);
    control->ownerAttached = false;
}

bool WorkerThread::start (std::function<void (Control&)> job)
{
    auto c = control;
    {
        const std::lock_guard<std::mutex> ol (c->ownerLock);
        if (! c->ownerAttached)
            return false;
    }

    {
        const std::lock_guard<std::mutex> sl (c->stateLock);
        if (c->running)
            return false;

        c->running = true;
        // Cleared so the new job does not see a stop request meant for the previous one.
        c->exitRequested = false;
    }

    auto finish = [] (Control& ctl) {
        const std::lock_guard<std::mutex> sl (ctl.stateLock);
        ctl.running = false;
        ctl.stateChanged.notify_all();
    };

    try
    {
        std::thread ([c, finish, threadName = name, job = std::move (job)]() mutable {
            juce::Thread::setCurrentThreadName (threadName);

            job (*c);

            // Nothing of the job outlives the moment it is reported finished.
            job = nullptr;
            // The abort step is dropped before running turns false, so a later signalStop never
            // calls into a finished job.
            c->setAbort (nullptr);
            finish (*c);
        }).detach();
    }
    catch (const std::system_error&)
    {
        // Thread creation failed: waiters are woken as if the job had ended.
        finish (*c);
        return false;
    }

    return true;
}

bool WorkerThread::isRunning() const
{
    const std::lock_guard<std::mutex> sl (control->stateLock);
    return control->running;
}

void WorkerThread::signalStop()
{
    control->exitRequested = true;

    const std::lock_guard<std::mutex> sl (control->abortLock);
    if (control->abort != nullptr)
        control->abort();
}

bool WorkerThread::waitForExit (int timeoutMs) const
{
    std::unique_lock<std::mutex> sl (control->stateLock);
    const auto ended = [this] { return ! control->running; };

    if (timeoutMs < 0)
    {
        control->stateChanged.wait (sl, ended);
        return true;
    }

    return control->stateChanged.wait_for (sl, std::chrono::milliseconds (timeoutMs), ended);
}

bool WorkerThread::stopAndDetach (int timeoutMs)
{
    signalStop();
    const bool ended = waitForExit (timeoutMs);

    const std::lock_guard<std::mutex> sl (control->ownerLock);
    control->ownerAttached = false;
    return ended;
}
