#include "presets/PresetSearcher.h"

#include "presets/PresetFiles.h"

InternalPlugin::PresetSearcher::PresetSearcher (InternalPlugin& p)
    : juce::Thread ("Preset Searching"), processor (p)
{
}

InternalPlugin::PresetSearcher::~PresetSearcher()
{
    stop();
}

void InternalPlugin::PresetSearcher::requestReindex (const juce::File& productFolder, int requestNumber)
{
    {
        const juce::ScopedLock sl (lock);
        if (stopped)
            return;

        folder = productFolder;
        latestRequest = juce::jmax (latestRequest, requestNumber);

        // A running pass sees the new request before it hands back.
        if (running)
            return;
        running = true;
    }

    if (startThread (juce::Thread::Priority::background))
        return;

    // The previous pass has handed back but its thread is still unwinding.
    waitForThreadToExit (2000);
    if (startThread (juce::Thread::Priority::background))
        return;

    // No thread: walk here, so that nobody waits for an answer for ever and the answer is whole.
    int answered;
    {
        const juce::ScopedLock sl (lock);
        running = false;
        answered = latestRequest;
    }
    handBack (PresetFiles::listPresetNames (productFolder), answered);
}

void InternalPlugin::PresetSearcher::stop()
{
    {
        const juce::ScopedLock sl (lock);
        stopped = true;
    }

    if (juce::Thread::getCurrentThread() == this)
        return;

    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void InternalPlugin::PresetSearcher::run()
{
    int answered = 0;
    juce::StringArray names;

    for (;;)
    {
        juce::File productFolder;
        {
            const juce::ScopedLock sl (lock);
            productFolder = folder;
            answered = latestRequest;
        }

        names = PresetFiles::listPresetNames (productFolder, [this] { return threadShouldExit(); });

        const juce::ScopedLock sl (lock);
        if (threadShouldExit())
        {
            running = false;
            return; // the owner is going: nothing half-read is handed back
        }

        if (latestRequest == answered)
        {
            running = false;
            break;
        }
    }

    handBack (names, answered);
}

void InternalPlugin::PresetSearcher::handBack (const juce::StringArray& names, int answered)
{
    {
        const juce::ScopedLock sl (lock);
        answerNames = names;
        answerRequest = answered;
        answerReady = true;
    }
    processor.presetIndexAnswered();
}

bool InternalPlugin::PresetSearcher::takeAnswer (juce::StringArray& names, int& answeredRequest)
{
    const juce::ScopedLock sl (lock);
    if (! answerReady)
        return false;

    answerReady = false;
    names.swapWith (answerNames);
    answeredRequest = answerRequest;
    return true;
}
