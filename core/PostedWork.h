#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

// Work that the audio thread (or any thread other than the message thread) starts for the
// message thread, handed over without a lock, an allocation or a wait: the thread marks the target
// with postWork(), and one process-wide timer on the message thread performs the marked targets'
// work. Targets register when constructed and unregister when destroyed (never on the audio thread).
class PostedWorkTarget
{
public:
    PostedWorkTarget();
    virtual ~PostedWorkTarget();

    // Lock-free; may be called from any thread.
    void postWork() noexcept;

    // True on the thread that runs the posted work. Lock-free (JUCE's own test takes a mutex).
    static bool isMessageThread() noexcept;

protected:
    // Runs on the message thread after postWork(); a target collects what it has to do in
    // atomics before posting.
    virtual void performPostedWork() = 0;

    // Stops this target from being served; derived destructors call it before their members go.
    void stopPostedWork();

private:
    friend class PostedWorkTimer;
    std::atomic<bool> workPending { false };
    bool registered = false;

    JUCE_DECLARE_NON_COPYABLE (PostedWorkTarget)
};

// One call the message thread makes for its owner, posted from any thread: unlike a callAsync
// with a weak reference, the owner's going (on any thread) waits for a call in progress and
// drops one still to come. Make it the owner's last member, or reset it first thing.
class PostedCall : public PostedWorkTarget
{
public:
    explicit PostedCall (std::function<void()> callToMake) : call (std::move (callToMake)) {}
    ~PostedCall() override { stopPostedWork(); }

    // Lock-free; any thread.
    void post() noexcept { postWork(); }

protected:
    void performPostedWork() override { call(); }

private:
    std::function<void()> call;
};

namespace PostedWork
{
    // Performs every pending target's work now. Message thread; used where work must not wait
    // for the next tick (and by tests).
    void flush();
} // namespace PostedWork
