#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// Guards the calls a processor makes into its host from its own message thread (parameter
// notifications and gestures, display updates).
//
// On Linux the plug-in's message thread is a thread of its own until the host lends its run loop,
// so such a call can reach a host that is still building, or already taking apart, its side of
// the instance. Hosts activate an instance once it is built and deactivate it before they take it
// apart: the gate is open in between. Shutting it waits for a call already inside the host.
class HostGate
{
public:
    // Host thread (prepare).
    void open() noexcept { isOpen = true; }

    // Host thread (release, destruction). Returns once no call is inside the host: what such a
    // call reaches must not go before it has returned.
    void shut()
    {
        isOpen = false;
        const juce::ScopedLock sl (lock);
    }

    bool isOpenNow() const noexcept { return isOpen.load(); }

    // Runs work() while no call passes the gate, after one already inside has returned: what a
    // call reads inside the gate is then never older than what work() sets. Not the audio thread.
    template <typename Work>
    void excludeCalls (Work&& work)
    {
        const juce::ScopedLock sl (lock);
        work();
    }

    // Runs call() if the gate is open and returns whether it did. Never on the audio thread.
    template <typename Call>
    bool pass (Call&& call)
    {
        if (! isOpen.load())
            return false;

        const juce::ScopedLock sl (lock);
        if (! isOpen.load())
            return false;

        call();
        return true;
    }

private:
    std::atomic<bool> isOpen { false };
    juce::CriticalSection lock;
};
