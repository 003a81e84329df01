#pragma once

// The other end of the built module's test hook (platform/ModulePin.h): a program that loads the
// module includes this (in any number of its files: the hook is emitted once) and exports the
// function (link option -Wl,--export-dynamic-symbol=qvModuleTestHook). It records what the
// module reports and can hold one background job of the module, on its own thread, before the
// job runs: such a job ignores every stop, as one stuck in a system call does. No JUCE.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace qvtest
{
    struct ModuleHookState
    {
        std::mutex lock;
        std::condition_variable changed;
        std::vector<std::string> events; // "job <name>", "unload kept", "unload free", and the test's own marks
        std::string jobToHold;           // the name of the job to hold, once; empty: none
        bool holding = false;
        bool released = false;
        bool returned = false;           // the held job went on into the module
    };

    inline ModuleHookState& moduleHook()
    {
        static auto* state = new ModuleHookState(); // never destroyed: a held job may outlive main
        return *state;
    }

    inline void holdModuleJob (const std::string& name)
    {
        auto& h = moduleHook();
        const std::lock_guard<std::mutex> sl (h.lock);
        h.jobToHold = name;
    }

    // Adds a mark of the test's own, to order it among the module's reports.
    inline void markModuleEvent (const std::string& mark)
    {
        auto& h = moduleHook();
        const std::lock_guard<std::mutex> sl (h.lock);
        h.events.push_back (mark);
    }

    inline bool waitUntilModuleJobHeld (int timeoutMs)
    {
        auto& h = moduleHook();
        std::unique_lock<std::mutex> sl (h.lock);
        return h.changed.wait_for (sl, std::chrono::milliseconds (timeoutMs), [&h] { return h.holding; });
    }

    // Lets the held job go on into the module and waits until it has left the hook.
    inline bool releaseModuleJob (int timeoutMs)
    {
        auto& h = moduleHook();
        std::unique_lock<std::mutex> sl (h.lock);
        h.released = true;
        h.changed.notify_all();
        return h.changed.wait_for (sl, std::chrono::milliseconds (timeoutMs), [&h] { return h.returned; });
    }

    inline std::vector<std::string> moduleEvents()
    {
        auto& h = moduleHook();
        const std::lock_guard<std::mutex> sl (h.lock);
        return h.events;
    }
} // namespace qvtest

extern "C" inline __attribute__ ((visibility ("default"), used)) void qvModuleTestHook (const char* event, const char* detail)
{
    auto& h = qvtest::moduleHook();
    std::unique_lock<std::mutex> sl (h.lock);
    h.events.push_back (std::string (event) + " " + detail);

    if (std::string (event) == "job" && ! h.jobToHold.empty() && h.jobToHold == detail)
    {
        h.jobToHold.clear();
        h.holding = true;
        h.changed.notify_all();
        h.changed.wait (sl, [&h] { return h.released; });
        h.returned = true;
        h.changed.notify_all();
    }
}
