/*
 * Walks a product folder on a background thread, either for preset names only or for a full index
 * read with a check of the paths the index already holds. Requests update shared fields under the
 * lock; while a pass runs, new requests only raise latestRequest or ask for the index, and run()
 * repeats passes until the last one answered the newest request. handBack stores one answer and
 * tells the processor, which collects it with takeAnswer. If no thread can be started, the pass
 * runs on the caller's thread so that each request still gets an answer.
 */
#include "presets/PresetSearcher.h"

#include "presets/PresetFiles.h"

InternalPlugin::PresetSearcher::PresetSearcher (InternalPlugin& p)
    : juce::Thread ("Preset Searching"), processor (p)
{
}

InternalPlugin::PresetSearcher::~PresetSearcher()
{
    // The thread must be finished before processor and members go away.
    stop();
}

void InternalPlugin::PresetSearcher::requestReindex (const juce::File& productFolder, int requestNumber)
{
    // Names only: an index already asked for stays wanted.
    request (productFolder, requestNumber, false, {});
}

void InternalPlugin::PresetSearcher::requestIndexRebuild (const juce::File& productFolder, int requestNumber,
                                                          const juce::StringArray& indexedPaths)
{
    request (productFolder, requestNumber, true, indexedPaths);
}

void InternalPlugin::PresetSearcher::request (const juce::File& productFolder, int requestNumber, bool withIndex,
                                              const juce::StringArray& indexedPaths)
{
    {
        const juce::ScopedLock sl (lock);
        if (stopped)
            return;

        folder = productFolder;
        // An older request number never lowers the one to answer.
        latestRequest = juce::jmax (latestRequest, requestNumber);
        if (withIndex)
        {
            indexWanted = true;
            // Newer paths replace older ones not yet checked.
            pathsToCheck = indexedPaths;
        }

        // A running pass sees the new request before it hands back.
        if (running)
            return;
        // Set under the lock before starting, so a concurrent request only updates the fields.
        running = true;
    }

    // startThread fails while the previous thread is still active.
    if (startThread (juce::Thread::Priority::background))
        return;

    // The previous pass has handed back but its thread is still unwinding.
    waitForThreadToExit (2000);
    if (startThread (juce::Thread::Priority::background))
        return;

    // No thread: walk here, so that nobody waits for an answer for ever and the answer is whole.
    Answer result;
    // The pending paths are swapped out, so nothing is left pending once this pass answers.
    juce::StringArray paths;
    {
        const juce::ScopedLock sl (lock);
        running = false;
        result.answeredRequest = latestRequest;
        result.withIndex = indexWanted;
        indexWanted = false;
        paths.swapWith (pathsToCheck);
    }
    // This pass cannot be stopped, and handBack then notifies the processor on the caller's
    // thread.
    performPass (productFolder, result.withIndex, paths, result, [] { return false; });
    handBack (std::move (result));
}

void InternalPlugin::PresetSearcher::stop()
{
    {
        const juce::ScopedLock sl (lock);
        stopped = true;
    }

    // The thread cannot wait for itself to exit.
    if (juce::Thread::getCurrentThread() == this)
        return;

    signalThreadShouldExit();
    // -1 waits with no time limit.
    waitForThreadToExit (-1);
}

bool InternalPlugin::PresetSearcher::performPass (const juce::File& productFolder, bool withIndex,
                                                  const juce::StringArray& indexedPaths, Answer& result,
                                                  const std::function<bool()>& shouldStop)
{
    result.withIndex = withIndex;
    // run() reuses one Answer across passes, so old files and missing paths must not survive into
    // a names-only pass.
    result.files.clear();
    result.missingPaths.clear();

    if (! withIndex)
    {
        result.names = PresetFiles::listPresetNames (productFolder, shouldStop);
        return ! shouldStop();
    }

    if (! PresetIndex::readPresetFiles (productFolder, result.files, shouldStop))
        return false;

    result.names.clear();
    // The names come from every walked file, including unreadable ones, deduplicated and sorted
    // ignoring case as listPresetNames does.
    for (const auto& file : result.files)
        if (file.baseName.isNotEmpty() && ! result.names.contains (file.baseName, true))
            result.names.add (file.baseName);
    result.names.sort (true);

    // Paths are checked after the walk, so files written during it count as present.
    result.missingPaths = PresetIndex::findMissingPaths (indexedPaths);
    return ! shouldStop();
}

void InternalPlugin::PresetSearcher::run()
{
    // Kept across repeats; performPass resets its lists each time.
    Answer result;

    for (;;)
    {
        juce::File productFolder;
        bool withIndex = false;
        juce::StringArray paths;
        {
            const juce::ScopedLock sl (lock);
            productFolder = folder;
            // Taken before the pass, so a request arriving during it shows up as a newer number
            // afterwards.
            result.answeredRequest = latestRequest;
            withIndex = indexWanted;
            // Copied rather than taken, so the paths stay pending in case this pass must be
            // repeated.
            paths = pathsToCheck;
        }

        // The pass's own result is not needed: an interrupted pass always means threadShouldExit,
        // checked next.
        performPass (productFolder, withIndex, paths, result, [this] { return threadShouldExit(); });

        const juce::ScopedLock sl (lock);
        if (threadShouldExit())
        {
            running = false;
            return; // the owner is going: nothing half-read is handed back
        }

        // Done once no newer request came, and an index wanted meanwhile was read too.
        if (latestRequest == result.answeredRequest && (withIndex || ! indexWanted))
        {
            // Only a pass that read the index settles the wish for one.
            if (withIndex)
            {
                indexWanted = false;
                pathsToCheck.clear();
            }
            running = false;
            break;
        }
    }

    // Outside the lock, since handBack takes it itself and then calls the processor.
    handBack (std::move (result));
}

void InternalPlugin::PresetSearcher::handBack (Answer result)
{
    {
        const juce::ScopedLock sl (lock);
        // An index not taken yet is not lost to a names-only answer that follows it.
        if (answerReady && answer.withIndex && ! result.withIndex)
        {
            result.withIndex = true;
            result.files = std::move (answer.files);
            result.missingPaths = std::move (answer.missingPaths);
        }
        answer = std::move (result);
        answerReady = true;
    }
    // Called without the lock held, on the searching thread or on the caller's thread.
    processor.presetIndexAnswered();
}

bool InternalPlugin::PresetSearcher::takeAnswer (Answer& taken)
{
    const juce::ScopedLock sl (lock);
    if (! answerReady)
        return false;

    // Clearing the flag and the stored answer lets the next handBack start fresh.
    answerReady = false;
    taken = std::move (answer);
    answer = {};
    return true;
}
