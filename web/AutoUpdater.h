#pragma once

#include <juce_core/juce_core.h>

#include "web/DownloadSlots.h"
#include "core/WorkerThread.h"

#include <atomic>

// The background updater: each start of its thread "AutoUpdater Thread" runs one check of the
// maker's web site for a newer build of the product and, when the running module is older,
// downloads the installer into updatesFolder. The shared data owns one; nothing in the product
// starts it. The check reaches this object only through its job's Control::withOwner, so one
// that outlives its updater touches nothing.
class AutoUpdater
{
public:
    AutoUpdater();
    // Asks a running check to stop, aborting its request, and waits at most stopWaitMs (never
    // kills it; a check still running then finishes on its own), then cancels the download.
    ~AutoUpdater();

    static constexpr int stopWaitMs = 3000;
    static constexpr int connectionTimeoutMs = 2000;

    // Starts one check unless one runs. False when none was started. Any thread.
    bool startThread();

    bool isThreadRunning() const { return worker.isRunning(); }
    const juce::String& getThreadName() const noexcept { return worker.getName(); }

    // updatesFolder / product name with blanks as "_" + ".exe".
    juce::File getUpdateFile() const;

    // True while the installer download runs. Any thread.
    bool isDownloading() const { return downloads.isDownloading ({}); }

    // The last check's outcome, for tests: how many checks have ended, and how many of them
    // started a download.
    std::atomic<int> checksEnded { 0 };
    std::atomic<int> downloadsStarted { 0 };

    const juce::String productName { "QV Moravel" };

private:
    // The check, on the worker's thread.
    static void runCheck (WorkerThread::Control& control, AutoUpdater* owner, juce::String productName, juce::File updateFile);

    // The installer download: the client's rules (http or https, renamed into place only once
    // complete and answered 2xx), on a thread of its own.
    DownloadSlots downloads { [] (int) {}, [] (const DownloadSlots::Outcome&) {} };
    WorkerThread worker { "AutoUpdater Thread" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoUpdater)
};
