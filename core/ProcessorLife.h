#pragma once

#include <atomic>
#include <memory>

namespace juce
{
    class AudioProcessor;
}

// Whether a processor is still there, for the windows and panels of the message thread that keep
// a pointer into it while a host or test may delete it on any thread. The processor owns one and
// hands out shared copies; its destruction ends it first thing (end), on whatever thread.
//
// A panel touches its processor only inside a Use taken on the message thread: the use fails
// once the life has ended, and end() on another thread waits for the uses in progress (a paint or
// a callback already running, never the message thread as such), so the processor stays whole
// until they are done. On the message thread end() waits for nothing: uses run only there. Its
// windows go once the processor is gone entirely (markGone): panels that are still registered
// with its broadcasters or parameters, and could not unregister once it ended, go only after
// those have.
class ProcessorLife
{
public:
    class Use
    {
    public:
        Use() noexcept = default; // holds nothing and nothing needs holding: true
        explicit Use (const ProcessorLife& life) noexcept;
        Use (Use&& other) noexcept;
        Use& operator= (Use&&) = delete;
        Use (const Use&) = delete;
        ~Use();

        explicit operator bool() const noexcept { return holds; }

    private:
        const ProcessorLife* held = nullptr;
        bool holds = true;
    };

    Use use() const noexcept { return Use (*this); }
    bool isAlive() const noexcept { return alive.load(); }

    // Later uses fail; off the message thread, waits until the uses in progress are done. True
    // for the call that ended it.
    bool end() noexcept;

    // Nothing of the processor is left (after end()); its windows may go now.
    void markGone() noexcept { gone = true; }
    bool isGone() const noexcept { return gone.load(); }

    // The life of one of the product's processors, null for any other (or null) processor.
    static std::shared_ptr<ProcessorLife> of (const juce::AudioProcessor* processor);
    // A use of `life`, or one that always holds where there is none to guard.
    static Use use (const std::shared_ptr<ProcessorLife>& life) noexcept { return life != nullptr ? Use (*life) : Use(); }
    static bool hasEnded (const std::shared_ptr<ProcessorLife>& life) noexcept { return life != nullptr && ! life->isAlive(); }

private:
    mutable std::atomic<int> users { 0 };
    std::atomic<bool> alive { true };
    std::atomic<bool> gone { false };
};
