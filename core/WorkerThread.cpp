#include "core/WorkerThread.h"

#include "platform/ModulePin.h"

#include <chrono>
#include <list>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
    // One started job of the process. Its thread stays joinable until it is reaped, so that a
    // job counts as ended only once its thread has left the module's code for good.
    struct Job
    {
        std::shared_ptr<WorkerThread::Control> control;
        std::thread thread;
        bool ended = false;

        // Still running when an unload wait ran out: no later wait is held up by it.
        bool givenUp = false;
    };

    struct JobList
    {
        std::mutex lock;
        std::condition_variable changed;
        std::list<Job> jobs;

        // Takes the threads of ended jobs out of the list, to be joined without the lock.
        std::vector<std::thread> takeEnded()
        {
            std::vector<std::thread> ended;
            for (auto i = jobs.begin(); i != jobs.end();)
            {
                if (i->ended)
                {
                    ended.push_back (std::move (i->thread));
                    i = jobs.erase (i);
                }
                else
                {
                    ++i;
                }
            }
            return ended;
        }

        bool noneRunning() const
        {
            for (const auto& job : jobs)
                if (! job.ended)
                    return false;
            return true;
        }

        // Whether the unload rule still waits for job: not ended, not given up on, and not the
        // job of the calling thread (which cannot end while it waits).
        static bool isAwaited (const Job& job)
        {
            return ! job.ended && ! job.givenUp && job.thread.get_id() != std::this_thread::get_id();
        }

        bool noneAwaited() const
        {
            for (const auto& job : jobs)
                if (isAwaited (job))
                    return false;
            return true;
        }
    };

    // Never destroyed: a job left running at unload (or at exit) may still mark itself ended.
    JobList& jobList()
    {
        static auto* list = new JobList();
        return *list;
    }

    void joinAll (std::vector<std::thread>& threads)
    {
        for (auto& t : threads)
            if (t.joinable())
                t.join();
    }

    // Destroyed at the end of the process, or inside the unload when nothing kept the module.
    // Made on the first start, after the module's own statics, so it goes before them and the
    // jobs it waits for may still use them. The module decided on its unload before that (see
    // stopJobsBeforeUnload), so this only waits for jobs that were not given up on then: the jobs
    // of a process that ends without unloading the module. Pinning from here would come too
    // late inside an unload, but it is harmless.
    struct UnloadGuard
    {
        ~UnloadGuard() { WorkerThread::stopJobsBeforeUnload(); }
    };
} // namespace

//==============================================================================
bool WorkerThread::Control::setAbort (std::function<void()> abortStep)
{
    const std::lock_guard<std::mutex> sl (abortLock);

    if (abortStep != nullptr && shouldExit())
        return false;

    abort = std::move (abortStep);
    return true;
}

void WorkerThread::Control::requestStop()
{
    exitRequested = true;

    const std::lock_guard<std::mutex> sl (abortLock);
    if (abort != nullptr)
        abort();
}

//==============================================================================
WorkerThread::WorkerThread (const juce::String& threadName)
    : name (threadName), control (std::make_shared<Control>())
{
}

WorkerThread::~WorkerThread()
{
    signalStop();

    const std::lock_guard<std::mutex> sl (control->ownerLock);
    control->ownerAttached = false;
}

bool WorkerThread::start (std::function<void (Control&)> job)
{
    static UnloadGuard unloadGuard;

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
        c->exitRequested = false;
    }

    auto finish = [] (Control& ctl) {
        const std::lock_guard<std::mutex> sl (ctl.stateLock);
        ctl.running = false;
        ctl.stateChanged.notify_all();
    };

    auto& list = jobList();
    std::vector<std::thread> ended;
    bool started = true;
    {
        const std::lock_guard<std::mutex> ll (list.lock);
        ended = list.takeEnded();

        auto& entry = list.jobs.emplace_back();
        entry.control = c;

        try
        {
            // Made under the list lock, so the entry holds the thread before the job can end.
            entry.thread = std::thread ([c, finish, threadName = name, job = std::move (job), &list, &entry]() mutable {
                juce::Thread::setCurrentThreadName (threadName);
                reportToModuleTestHook ("job", threadName.toRawUTF8());

                job (*c);

                // Nothing of the job outlives the moment it is reported finished.
                job = nullptr;
                c->setAbort (nullptr);
                finish (*c);

                const std::lock_guard<std::mutex> endLock (list.lock);
                entry.ended = true;
                list.changed.notify_all();
            });
        }
        catch (const std::system_error&)
        {
            list.jobs.pop_back();
            started = false;
        }
    }

    joinAll (ended);

    if (! started)
        finish (*c);

    return started;
}

bool WorkerThread::isRunning() const
{
    const std::lock_guard<std::mutex> sl (control->stateLock);
    return control->running;
}

void WorkerThread::signalStop()
{
    control->requestStop();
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

//==============================================================================
int WorkerThread::getNumRunningJobs()
{
    auto& list = jobList();
    const std::lock_guard<std::mutex> ll (list.lock);

    int running = 0;
    for (const auto& job : list.jobs)
        running += job.ended ? 0 : 1;
    return running;
}

void WorkerThread::requestStopOfRunningJobs()
{
    auto& list = jobList();

    // Abort steps run without the list lock: a job that ends takes it.
    std::vector<std::shared_ptr<Control>> running;
    {
        const std::lock_guard<std::mutex> ll (list.lock);
        for (const auto& job : list.jobs)
            if (! job.ended)
                running.push_back (job.control);
    }

    for (auto& c : running)
        c->requestStop();
}

bool WorkerThread::stopAllJobs (int timeoutMs)
{
    auto& list = jobList();
    requestStopOfRunningJobs();

    bool allEnded = false;
    std::vector<std::thread> ended;
    {
        std::unique_lock<std::mutex> ll (list.lock);
        allEnded = list.changed.wait_for (ll, std::chrono::milliseconds (juce::jmax (0, timeoutMs)), [&list] { return list.noneRunning(); });
        ended = list.takeEnded();
    }

    joinAll (ended);
    return allEnded;
}

bool WorkerThread::stopJobsBeforeUnload (int timeoutMs)
{
    auto& list = jobList();
    requestStopOfRunningJobs();

    bool stillRunning = false;
    std::vector<std::thread> ended;
    {
        std::unique_lock<std::mutex> ll (list.lock);
        list.changed.wait_for (ll, std::chrono::milliseconds (juce::jmax (0, timeoutMs)), [&list] { return list.noneAwaited(); });

        for (auto& job : list.jobs)
        {
            if (JobList::isAwaited (job))
                job.givenUp = true;
            stillRunning = stillRunning || (job.givenUp && ! job.ended);
        }

        ended = list.takeEnded();
    }

    joinAll (ended);

    // Once is enough: the pin lasts for the rest of the process.
    static std::atomic<bool> pinned { false };
    if (stillRunning && ! pinned.exchange (true))
        pinThisModule();

    reportToModuleTestHook ("unload", stillRunning ? "kept" : "free");
    return stillRunning;
}
