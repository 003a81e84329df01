#include "web/AutoUpdater.h"

#include "core/Constants.h"

AutoUpdater::AutoUpdater()
    : juce::Thread ("AutoUpdater Thread")
{
}

AutoUpdater::~AutoUpdater()
{
    signalThreadShouldExit();
    if (! waitForThreadToExit (3000))
        waitForThreadToExit (-1);

    downloadTask.reset();
}

void AutoUpdater::run()
{
    // The update check runs only when a caller starts the thread; none does yet.
}

juce::File AutoUpdater::getUpdateFile() const
{
    return updatesFolder.getChildFile ((productName + ".exe").replace (" ", "_"));
}
