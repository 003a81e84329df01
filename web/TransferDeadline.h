#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

// True for http and https addresses: the only ones a transfer is started for.
inline bool isWebAddress (const juce::URL& url)
{
    const auto scheme = url.getScheme();
    return scheme == "http" || scheme == "https";
}

// A deadline for one network transfer. A blocking read of JUCE's WebInputStream only returns
// when data comes or the connection fails, so a slow trickle would hold its thread for ever:
// when the deadline passes, a process-wide watcher runs the cancel step (typically the stream's
// cancel) once, on its own thread. The watcher is a WorkerThread job ("API deadlines") that
// runs only while deadlines are set.
class TransferDeadline
{
public:
    // cancel runs at most once, on the watcher's thread, never after this object has gone.
    explicit TransferDeadline (std::function<void()> cancel);

    // Takes the deadline off; waits for a cancel step already under way.
    ~TransferDeadline();

    // (Re)sets the deadline to msFromNow from now. Any thread.
    void setDeadline (int msFromNow);

    // True once the cancel step has run. Any thread.
    bool hasExpired() const;

    struct Entry;

private:
    std::shared_ptr<Entry> entry;

    JUCE_DECLARE_NON_COPYABLE (TransferDeadline)
};
