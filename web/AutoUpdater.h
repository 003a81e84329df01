#pragma once

#include <juce_core/juce_core.h>

#include "web/WorkerThread.h"

#include <memory>

// Checks for a newer build of the product and fetches its installer into updatesFolder. The
// shared data owns one; nothing starts its thread yet.
class AutoUpdater
{
public:
    AutoUpdater();
    // Asks a running check to stop and waits at most stopWaitMs (never kills it; a check that
    // is still running then finishes on its own), then cancels an unfinished download.
    virtual ~AutoUpdater();

    static constexpr int stopWaitMs = 3000;

    // Starts one check on the thread "AutoUpdater Thread" unless one runs.
    void startThread();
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
