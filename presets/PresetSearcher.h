#pragma once

#include "core/InternalPlugin.h"
#include "presets/PresetIndex.h"

// The "Preset Searching" thread of a processor: walks the product's preset files (every ".fx"
// below its presets folder) off the message thread and hands what it found back to the
// processor's posted work, with the number of the newest request the pass answers. A pass for
// the index also reads every file and checks which of the index's paths still name files; the
// index itself is changed only on the message thread, when the processor applies the answer.
//
// One pass per start. A request that comes while a pass runs makes it run once more before it
// hands anything back, so an answer is never older than the requests it carries, and every
// answer is a whole walk of the folder (a pass asked to stop hands nothing back). Stopping asks
// the pass to return and waits for it however long that takes: it is never killed.
class InternalPlugin::PresetSearcher : public juce::Thread
{
public:
    // What one pass found.
    struct Answer
    {
        juce::StringArray names;                  // base names, each once, sorted ignoring case
        int answeredRequest = 0;                  // the newest request it answers
        bool withIndex = false;                   // the files below were read
        std::vector<PresetIndex::FoundFile> files; // in walk order
        juce::StringArray missingPaths;           // of the paths asked about, those naming no file
    };

    explicit PresetSearcher (InternalPlugin& processor);
    ~PresetSearcher() override;

    // Message thread. Request numbers grow. A names-only request.
    void requestReindex (const juce::File& productFolder, int requestNumber);

    // Message thread: a request whose answer also carries the files read and which of
    // indexedPaths name no file any more.
    void requestIndexRebuild (const juce::File& productFolder, int requestNumber, const juce::StringArray& indexedPaths);

    // Message thread: the newest answer, once.
    bool takeAnswer (Answer& answer);

    // Asks a running pass to return and waits for it however long that takes: it is never
    // killed. No request is taken afterwards.
    void stop();

private:
    void run() override;
    void request (const juce::File& productFolder, int requestNumber, bool withIndex, const juce::StringArray& indexedPaths);
    void handBack (Answer answer);

    // One walk; false when shouldStop said so before it ended.
    static bool performPass (const juce::File& productFolder, bool withIndex, const juce::StringArray& indexedPaths,
                             Answer& answer, const std::function<bool()>& shouldStop);

    InternalPlugin& processor; // stops this thread before it goes

    // The newest answer, until the processor's posted work takes it.
    Answer answer;
    bool answerReady = false;

    juce::CriticalSection lock;
    juce::File folder;
    int latestRequest = 0;
    bool indexWanted = false;
    juce::StringArray pathsToCheck;
    bool running = false;
    bool stopped = false;

    JUCE_DECLARE_NON_COPYABLE (PresetSearcher)
};
