#pragma once

#include <juce_core/juce_core.h>

#include "web/WorkerThread.h"

#include <memory>

// The updater object: its thread "AutoUpdater Thread" would check for a newer build of the
// product and fetch its installer into updatesFolder. The shared data owns one; the check is not
// built and nothing starts the thread. A check added later reaches this object (downloadTask)
// only through the job's Control::withOwner, so one that outlives its updater touches nothing.
class AutoUpdater
{
public:
    AutoUpdater();
    // Asks a running check to stop and waits at most stopWaitMs (never kills it; a check that
    // is still running then finishes on its own), then cancels an unfinished download.
    ~AutoUpdater();

    static constexpr int stopWaitMs = 3000;

    bool isThreadRunning() const { return worker.isRunning(); }
    const juce::String& getThreadName() const noexcept { return worker.getName(); }

    // updatesFolder / product name with blanks as "_" + ".exe".
    juce::File getUpdateFile() const;

    juce::String productName { "QV Moravel" };
    std::unique_ptr<juce::URL::DownloadTask> downloadTask;

private:
    WorkerThread worker { "AutoUpdater Thread" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoUpdater)
};
