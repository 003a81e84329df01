#include "web/TransferDeadline.h"

#include "core/WorkerThread.h"

#include <algorithm>
#include <list>
#include <mutex>

struct TransferDeadline::Entry
{
    std::function<void()> cancel;
    double due = 0;
    bool armed = false;
    bool expired = false;
};

namespace
{
    double nowMs() { return juce::Time::getMillisecondCounterHiRes(); }

    struct Watcher
    {
        std::mutex lock;
        std::condition_variable changed;
        std::list<std::shared_ptr<TransferDeadline::Entry>> entries;
        bool jobActive = false;
        WorkerThread worker { "API deadlines" };

        // Runs while entries exist; cancel steps run under the lock, so removing an entry
        // waits for its step.
        void run (WorkerThread::Control& control)
        {
            control.setAbort ([this] {
                const std::lock_guard<std::mutex> sl (lock);
                changed.notify_all();
            });

            std::unique_lock<std::mutex> sl (lock);
            for (;;)
            {
                if (control.shouldExit() || entries.empty())
                {
                    jobActive = false;
                    break;
                }

                const auto now = nowMs();
                auto nextDue = now + 1000.0;
                for (auto i = entries.begin(); i != entries.end();)
                {
                    auto& e = **i;
                    if (e.armed && e.due <= now)
                    {
                        e.expired = true;
                        e.armed = false;
                        if (e.cancel != nullptr)
                            e.cancel();
                        i = entries.erase (i);
                        continue;
                    }
                    if (e.armed)
                        nextDue = std::min (nextDue, e.due);
                    ++i;
                }

                changed.wait_for (sl, std::chrono::microseconds ((juce::int64) std::max (1000.0, (nextDue - now) * 1000.0)));
            }

            sl.unlock();
            control.setAbort (nullptr);
        }

        void add (const std::shared_ptr<TransferDeadline::Entry>& entry)
        {
            bool needStart = false;
            {
                const std::lock_guard<std::mutex> sl (lock);
                if (std::find (entries.begin(), entries.end(), entry) == entries.end())
                    entries.push_back (entry);
                needStart = ! jobActive;
                jobActive = true;
                changed.notify_all();
            }

            if (! needStart)
                return;

            // A job that has just decided to end may not have left yet: it has nothing left to do
            // but return, so it is waited for (a start that gave up would leave this entry
            // without a watcher until the next one comes).
            bool started = false;
            for (int attempt = 0; attempt < 10 && ! started; ++attempt)
            {
                worker.waitForExit (1000);
                started = worker.start ([this] (WorkerThread::Control& c) { run (c); });
            }
            if (! started)
            {
                const std::lock_guard<std::mutex> sl (lock);
                jobActive = false;
            }
        }

        void remove (const std::shared_ptr<TransferDeadline::Entry>& entry)
        {
            const std::lock_guard<std::mutex> sl (lock);
            entries.remove (entry);
            entry->armed = false;
        }
    };

    // Never destroyed: a transfer may end after the module's statics have gone.
    Watcher& watcher()
    {
        static auto* w = new Watcher();
        return *w;
    }
} // namespace

TransferDeadline::TransferDeadline (std::function<void()> cancel)
    : entry (std::make_shared<Entry>())
{
    entry->cancel = std::move (cancel);
}

TransferDeadline::~TransferDeadline()
{
    watcher().remove (entry);
}

void TransferDeadline::setDeadline (int msFromNow)
{
    auto& w = watcher();
    {
        const std::lock_guard<std::mutex> sl (w.lock);
        if (entry->expired)
            return;

        const bool wasArmed = entry->armed;
        const auto previous = entry->due;
        entry->due = nowMs() + msFromNow;
        entry->armed = true;

        // Already watched: a later deadline needs no wake-up (the watcher looks again within 1 s).
        if (wasArmed)
        {
            if (entry->due < previous)
                w.changed.notify_all();
            return;
        }
    }
    w.add (entry);
}

bool TransferDeadline::hasExpired() const
{
    auto& w = watcher();
    const std::lock_guard<std::mutex> sl (w.lock);
    return entry->expired;
}
