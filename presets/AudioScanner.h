#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_data_structures/juce_data_structures.h>

#include "core/WorkerThread.h"

class LibraryManager;

// One scan of folders for the user's audio files, on the thread "Audio Scanner". The items are
// built there, from the files alone, and handed to the library in batches; the library numbers
// and appends them on the message thread (LibraryManager::handOverScanned). Owned by the
// library alone.
class AudioScanner
{
public:
    // Keeps the folders (the same folder may be listed twice); does not start.
    AudioScanner (LibraryManager& owner, const juce::StringArray& folders);
    // Asks the scan to stop and waits at most stopWaitMs; a scan stuck in the file system then
    // finishes on its own and hands nothing over.
    ~AudioScanner();

    static constexpr int stopWaitMs = 1000;
    static constexpr int batchSize = 64; // items per hand-over

    // Starts the scan. Message thread or the library's constructing thread.
    void start();
    bool isThreadRunning() const { return worker.isRunning(); }

    // The item of one audio file: a "Sample" below 60 seconds, a "Track" from 60 seconds on;
    // invalid for a preview ("..._p") or a file the formats cannot read. Any thread.
    static juce::ValueTree makeItem (const juce::File& file, juce::AudioFormatManager& formats);

    // A "Sample" / "Track" item of a file, unnumbered; invalid when the file is missing (a
    // track also when the formats cannot read it). Any thread.
    static juce::ValueTree makeSample (const juce::File& file, juce::AudioFormatManager& formats);
    static juce::ValueTree makeTrack (const juce::File& file, juce::AudioFormatManager& formats);

    // Fills the descriptive keys an item lacks from its audio file ("path"). Any thread.
    static void completeItemMetadata (juce::ValueTree item, juce::AudioFormatManager& formats);

private:
    // The job: reads only files, with formats of its own, so a job that outlives its owner
    // touches nothing of the library.
    static void scan (WorkerThread::Control& control, const juce::StringArray& folders, LibraryManager* target);

    LibraryManager& owner;
    const juce::StringArray folders;
    WorkerThread worker { "Audio Scanner" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioScanner)
};
