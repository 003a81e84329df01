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
        ++generation;
    }

    // Waits while another thread performs this target's work, so that nothing runs on it once
    // this returns. Other targets' work is never waited for: it may be inside a host that is
    // waiting for this very thread.
    void remove (PostedWorkTarget* t)
    {
        for (;;)
        {
            {
                const juce::ScopedLock sl (lock);
                bool busyElsewhere = false;
                if (serverThread != juce::Thread::getCurrentThreadId()) // else its own work removes it
                    for (auto* s = serving; s != nullptr; s = s->outer)
                        busyElsewhere = busyElsewhere || s->target == t;

                if (! busyElsewhere)
                {
                    targets.removeFirstMatchingValue (t);
                    ++generation;
                    return;
                }
            }
            workDone.wait (1);
        }
    }

    // The lock is never held while a target works: a target's work may call into a host, and
    // the host may be destroying another target on its own thread meanwhile.
    void serve (bool evenIfNothingWasPosted)
    {
        messageThreadId = juce::Thread::getCurrentThreadId();

        // A flush inside a target's work comes after the outer pass has taken the flag.
        if (! anyWorkPending.exchange (false) && ! evenIfNothingWasPosted)
            return;

        for (int i = 0;; ++i)
        {
            Serving me;
            juce::uint64 generationBefore = 0;
            {
                const juce::ScopedLock sl (lock);
                if (i >= targets.size())
                    break;

                me.target = targets.getUnchecked (i);
                if (! me.target->workPending.exchange (false))
                    continue;

                me.outer = serving; // a serve nested in another target's work on this thread
                serving = &me;
                serverThread = juce::Thread::getCurrentThreadId();
                generationBefore = generation;
            }

            me.target->performPostedWork(); // may destroy the target: it is not touched after

            {
                const juce::ScopedLock sl (lock);
                serving = me.outer;
                if (serving == nullptr)
                    serverThread = nullptr;

                // Targets came or went meanwhile: the index may have passed one by; look again
                // on the next tick.
                if (generation != generationBefore)
                    anyWorkPending = true;
            }
            workDone.signal();
        }
    }

    JUCE_DECLARE_SINGLETON (PostedWorkTimer, false)

private:
    void timerCallback() override { serve (false); }

    struct Serving
    {
        PostedWorkTarget* target = nullptr;
        Serving* outer = nullptr;
    };

    juce::CriticalSection lock;
    juce::Array<PostedWorkTarget*> targets;
    juce::uint64 generation = 0;
    Serving* serving = nullptr; // the work in progress, innermost first
    juce::Thread::ThreadID serverThread = nullptr;
    juce::WaitableEvent workDone;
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
    // Already marked: whoever marked it raised the process-wide flag after it, and the pass that
    // takes this mark comes after this exchange, so it sees what was written before the call.
    if (workPending.exchange (true))
        return;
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
        timer->serve (true);
}
