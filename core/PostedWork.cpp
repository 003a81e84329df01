#include "core/PostedWork.h"

namespace
{
    std::atomic<bool> anyWorkPending { false };
    std::atomic<juce::Thread::ThreadID> messageThreadId { nullptr };
} // namespace

// The one timer that serves every target; it lives until JUCE shuts down.
class PostedWorkTimer : private juce::Timer,
                        public juce::DeletedAtShutdown
{
public:
    PostedWorkTimer()
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            messageThreadId = juce::Thread::getCurrentThreadId();

        targets.ensureStorageAllocated (256);
        startTimer (10);
    }

    ~PostedWorkTimer() override
    {
        stopTimer();
        clearSingletonInstance();
    }

    void add (PostedWorkTarget* t)
    {
        const juce::ScopedLock sl (lock);
        targets.add (t);
    }

    void remove (PostedWorkTarget* t)
    {
        const juce::ScopedLock sl (lock);
        targets.removeFirstMatchingValue (t);
    }

    void serve()
    {
        messageThreadId = juce::Thread::getCurrentThreadId();

        if (! anyWorkPending.exchange (false))
            return;

        // Held while serving: a target destroyed on another thread waits until its work is done.
        // A target destroyed by the work itself (same thread) leaves the array, which is re-read.
        const juce::ScopedLock sl (lock);

        for (int i = 0; i < targets.size(); ++i)
        {
            auto* t = targets.getUnchecked (i);
            if (t->workPending.exchange (false))
            {
                const int sizeBefore = targets.size();
                t->performPostedWork();

                if (targets.size() != sizeBefore)
                {
                    // The work added or removed targets: look again on the next tick.
                    anyWorkPending = true;
                    if (i < targets.size() && targets.getUnchecked (i) != t)
                        --i;
                }
            }
        }
    }

    JUCE_DECLARE_SINGLETON (PostedWorkTimer, false)

private:
    void timerCallback() override { serve(); }

    juce::CriticalSection lock;
    juce::Array<PostedWorkTarget*> targets;
};

JUCE_IMPLEMENT_SINGLETON (PostedWorkTimer)

PostedWorkTarget::PostedWorkTarget()
{
    PostedWorkTimer::getInstance()->add (this);
    registered = true;
}

PostedWorkTarget::~PostedWorkTarget()
{
    stopPostedWork();
}

void PostedWorkTarget::stopPostedWork()
{
    if (! registered)
        return;

    registered = false;
    if (auto* timer = PostedWorkTimer::getInstanceWithoutCreating())
        timer->remove (this);
}

void PostedWorkTarget::postWork() noexcept
{
    workPending.store (true);
    anyWorkPending.store (true);
}

bool PostedWorkTarget::isMessageThread() noexcept
{
    const auto id = messageThreadId.load();
    return id != nullptr && id == juce::Thread::getCurrentThreadId();
}

void PostedWork::flush()
{
    if (auto* timer = PostedWorkTimer::getInstanceWithoutCreating())
        timer->serve();
}
