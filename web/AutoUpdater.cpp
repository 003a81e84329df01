#include "web/AutoUpdater.h"

#include "core/Constants.h"

AutoUpdater::AutoUpdater() = default;

AutoUpdater::~AutoUpdater()
{
    if (! worker.stopAndDetach (stopWaitMs))
        juce::Logger::writeToLog ("AutoUpdater: the check did not stop in time and finishes on its own");

    downloadTask.reset();
}

void AutoUpdater::startThread()
{
    // The check itself is not built yet. When it is, it reaches this object (downloadTask) only
    // through control.withOwner, so a check that outlives its updater touches nothing of it.
    worker.start ([] (WorkerThread::Control&) {});
}

juce::File AutoUpdater::getUpdateFile() const
{
    return updatesFolder.getChildFile ((productName + ".exe").replace (" ", "_"));
}
