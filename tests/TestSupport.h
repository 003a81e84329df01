#pragma once

#include <juce_events/juce_events.h>
#include <functional>

namespace qvtest
{
    // Runs the message loop (posted calls, timers, change messages) until `done` is true or the
    // time runs out. Returns whether `done` became true. Call on the message thread.
    bool pumpUntil (const std::function<bool()>& done, int timeoutMs = 5000);

    // Runs the message loop for a while.
    void pump (int milliseconds);

    // Performs the work posted for the message thread (parameter notifications among it) now,
    // then pumps briefly for what that work posted in turn.
    void deliverPosted();

    // The number of threads this process runs now (Linux: /proc/self/task).
    int threadsOfThisProcess();

    // A fresh, empty folder below the test's HOME, removed when this goes.
    struct TempFolder
    {
        TempFolder();
        ~TempFolder();
        juce::File folder;
    };
} // namespace qvtest
