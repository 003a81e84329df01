#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

#include "core/MySharedData.h"
#include "core/PostedWork.h"
#include "presets/AudioScanner.h"
#include "web/API_Adaptor.h"
#include "core/WorkerThread.h"

#include <memory>

class LibraryManager;

// Reads the four library index files on its own thread ("Library Reader") and hands the trees
// to the manager on the message thread. Owned (and deleted) by the manager alone.
class LibraryReader
{
public:
    explicit LibraryReader (LibraryManager& owner);
    // Asks the reader to stop and waits at most stopWaitMs; a read stuck in the file system then
    // finishes on its own and hands nothing over.
    ~LibraryReader();

    static constexpr int stopWaitMs = 2000;

    bool isThreadRunning() const { return worker.isRunning(); }

private:
    // The reader's job: touches no manager, only files, and posts the result.
    static void readIndexFiles (WorkerThread::Control& control, juce::WeakReference<LibraryManager> target);

    WorkerThread worker { "Library Reader" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryReader)
};

// The process's sound library: index trees of samples, tracks, presets and packs, loaded from
// libraryFolder at start and written back at the end. One per process, made by the shared data
// on first request, on any thread: it never waits for the message thread, and what it asks of
// the web service is posted there. Trees change on the message thread only, apart from the
// reader's hand-over, which also runs there.
class LibraryManager : public juce::ChangeBroadcaster,
                       public juce::ChangeListener
{
public:
    // Any thread. Once everything else is made, starts the scan and the reader and posts the
    // pack-list request to the message thread.
    LibraryManager();
    // Stops the reader and writes the index and settings files, each atomically, under
    // libraryLock. Only what was loaded is written: before the reader has handed over, no index
    // file is touched, and a file that could not be opened at start is left as it is (one that
    // opened but held no tree is written from memory).
    ~LibraryManager() override;

    //==============================================================================
    // Audio scanning. Message thread (or the constructing thread, for the first scan).
    // Lists path in "directories" (once) and scans every listed folder that exists, plus
    // downloadsFolder when it exists; a running scan is stopped first.
    void addDirectory (const juce::String& path);
    // Makes paths the searchPaths, empties "Samples" and "Tracks", lists the paths and scans
    // exactly them.
    void setSearchPaths (const juce::Array<juce::File>& paths);
    // The item of one file ("Sample" below 60 s, "Track" from 60 s), numbered and in the index;
    // invalid when skipped. Message thread, like the other item operations.
    juce::ValueTree addScannedFile (const juce::File& file);
    // Adds or refreshes a file's item. A new item is returned as built; the index holds a copy.
    // Every call gives the item a new "UID". addSample sends a change message, addTrack none.
    juce::ValueTree addSample (const juce::File& file);
    juce::ValueTree addTrack (const juce::File& file);
    // Fills the descriptive keys an item lacks from its audio file.
    void completeItemMetadata (juce::ValueTree item);

    // True once the latest scan has ended and every item it found is in the index. Message thread.
    bool isScanSettled() const;

    // The scanner's thread, while it is attached: keeps a batch of built items for the message
    // thread, which numbers and appends them once the stored index has been loaded.
    void handOverScanned (const juce::Array<juce::ValueTree>& items);

    //==============================================================================
    // Store content. Message thread.
    // Downloads a web link into the download cache; a finished ".zip" is installed.
    void addFromUrl (const juce::URL& url);
    // Merges a server pack record (needs "id" and "name") into the product's pack tree: the
    // record of the same id is updated in place, one of the same name under another id replaced.
    void storePack (const juce::String& productName, const juce::ValueTree& record);
    // The product's pack record by name / id; when missing, an invalid tree, and the server is
    // asked (clip packs of "Tamberlin" by pack info, others by preset pack): look again later.
    juce::ValueTree findPackByName (const juce::String& productName, const juce::String& packName);
    juce::ValueTree findPackById (const juce::String& productName, int packId);

    // Installs a pack archive into userDataFolder through installArchive (the start-up install's
    // staged unpack), with the rule of downloaded packs (refusedPackEntry: the content folders
    // only, never a "User" pack folder): nothing moves into place unless every entry was unpacked.
    // Leaves the archive alone.
    juce::Result installPackArchive (const juce::File& archive);
    ArchiveLimits archiveLimits; // bounds of the archives installed

    // Any thread: how many installs put files into the data folder so far. Each one sends the
    // change message, on which processors rebuild their preset index when this has moved.
    int getPackInstallCount() const noexcept { return packInstalls.load(); }

    // The clip record of an id: in "Samples" by "id", then "UID", then in "Tracks" likewise.
    // When there is none, a placeholder "clip" with that "id" is appended to "Samples" and the
    // server is asked for the clip.
    juce::ValueTree getClip (int clipId);

    // The "owned" of getClip (clipId), false when absent.
    bool isClipOwned (int clipId);

    // The product's child of "Presets" / "Packs", made when absent. Message thread. The child
    // stays the same object when the stored index arrives: what was stored is merged into it.
    juce::ValueTree getPresetIndex (const juce::String& productName);
    juce::ValueTree getPackTree (const juce::String& productName);

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // True once the reader has handed over the stored trees.
    bool isLoaded() const { return loaded; }

    static const juce::StringArray& indexNames(); // "Samples", "Tracks", "Presets", "Packs"

    juce::Array<juce::File> searchPaths;
    juce::ValueTree libraryTree;
    juce::ValueTree samplesTree { "Samples" };
    juce::ValueTree tracksTree { "Tracks" };
    juce::ValueTree presetsTree { "Presets" };
    juce::ValueTree packsTree { "Packs" };
    juce::ValueTree searchResultsTree;
    std::unique_ptr<LibraryReader> libraryReader;
    API_Adaptor apiAdaptor;
    juce::AudioFormatManager formatManager; // WAV, AIFF, FLAC, Ogg Vorbis and MP3 (JUCE's own reader)
    juce::CriticalSection libraryLock;
    int nextUid = 10000;
    static constexpr double applyPassMs = 20.0; // the longest the message thread adds scanned items in one go
    std::unique_ptr<AudioScanner> audioScanner; // the latest scan
    std::atomic<int> packInstalls { 0 };

private:
    friend class LibraryReader;

    // On the message thread: copies the trees the reader got into the index. `unreadable`
    // names index files that exist but could not be opened; they are not overwritten later.
    void applyLoadedTrees (const juce::Array<juce::ValueTree>& trees, const juce::StringArray& unreadable);

    // The reader's thread, while it is attached: keeps the trees for the message thread.
    void handOver (const juce::Array<juce::ValueTree>& trees, const juce::StringArray& unreadable);

    juce::CriticalSection handOverLock;
    juce::Array<juce::ValueTree> handedTrees;
    juce::StringArray handedUnreadable;
    std::unique_ptr<PostedCall> handOverCall;

    // Installs the archive of a finished download (an exact ".zip"), tells the user, deletes
    // the archive and drops the reply.
    void installDownloadedArchive (const ApiReply& reply);

    // Message thread: numbers one built item and adds it to its tree, or refreshes the item of
    // the same path there, found through pathIndex. Returns the item (the built one when it is
    // new).
    juce::ValueTree addItem (juce::ValueTree item);
    struct PathIndex;
    std::unique_ptr<PathIndex> pathIndex;
    // Adds scanned items for at most applyPassMs, then posts itself again for the rest.
    void applyScannedItems();
    void startScan (const juce::StringArray& folders);
    // Lists path in "directories" (once); returns the folders a scan covers.
    juce::StringArray listDirectory (const juce::String& path);

    juce::CriticalSection scannedLock;
    juce::Array<juce::ValueTree> scannedItems;
    std::unique_ptr<PostedCall> scannedCall;

    // Message thread: listens to the client and asks it for the product's packs.
    void requestPackList();
    std::unique_ptr<PostedCall> packListCall;

    juce::ValueTree& memberTree (const juce::String& name);
    void loadPathList (juce::ValueTree settings);
    void savePathList (juce::ValueTree settings) const;

    juce::StringArray keepOnDisk;
    bool loaded = false;
    bool keepSettingsFile = false; // it exists but is not a tree

    JUCE_DECLARE_WEAK_REFERENCEABLE (LibraryManager)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LibraryManager)
};
