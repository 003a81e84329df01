#pragma once

#include "core/InternalPlugin.h"

// The "Preset Searching" thread of a processor: re-indexes the product's preset files (every
// ".fx" below its presets folder) off the message thread and hands the names it found back to
// the processor's posted work, with the number of the newest request the pass answers.
//
// One re-index per start. A request that comes while a pass runs makes it run once more before
// it hands anything back, so an answer is never older than the requests it carries, and every
// answer is a whole walk of the folder (a pass asked to stop hands nothing back). Stopping asks
// the pass to return and waits for it however long that takes: it is never killed.
class InternalPlugin::PresetSearcher : public juce::Thread
{
public:
    explicit PresetSearcher (InternalPlugin& processor);
    ~PresetSearcher() override;

    // Message thread. Request numbers grow.
    void requestReindex (const juce::File& productFolder, int requestNumber);

    // Message thread: the newest answer, once, with the request it answers.
    bool takeAnswer (juce::StringArray& names, int& answeredRequest);

    // Asks a running pass to return and waits for it however long that takes: it is never
    // killed. No request is taken afterwards.
    void stop();

private:
    void run() override;
    void handBack (const juce::StringArray& names, int answered);

    InternalPlugin& processor; // stops this thread before it goes

    // The newest answer, until the processor's posted work takes it.
    juce::StringArray answerNames;
    int answerRequest = 0;
    bool answerReady = false;

    juce::CriticalSection lock;
    juce::File folder;
    int latestRequest = 0;
    bool running = false;
    bool stopped = false;

    JUCE_DECLARE_NON_COPYABLE (PresetSearcher)
};
