#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Checks for a newer build of the product and fetches its installer into updatesFolder. The
// shared data owns one; nothing starts its thread yet.
class AutoUpdater : public juce::Thread
{
public:
    AutoUpdater();
    // Stops the thread cooperatively (never kills it), then cancels an unfinished download.
    ~AutoUpdater() override;

    void run() override;

    // updatesFolder / product name with blanks as "_" + ".exe".
    juce::File getUpdateFile() const;

    juce::String productName { "QV Moravel" };
    std::unique_ptr<juce::URL::DownloadTask> downloadTask;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoUpdater)
};
