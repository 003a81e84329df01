#include "web/AutoUpdater.h"

#include "core/Constants.h"

AutoUpdater::AutoUpdater() = default;

AutoUpdater::~AutoUpdater()
{
    if (! worker.stopAndDetach (stopWaitMs))
        juce::Logger::writeToLog ("AutoUpdater: the check did not stop in time and finishes on its own");

    downloadTask.reset();
}

juce::File AutoUpdater::getUpdateFile() const
{
    return updatesFolder.getChildFile ((productName + ".exe").replace (" ", "_"));
}
