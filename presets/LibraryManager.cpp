#include "presets/LibraryManager.h"
#include "core/ReplyValues.h"

#include "core/AtomicFile.h"
#include "core/Constants.h"
#include "core/ShowMessage.h"

#include <set>
#include <unordered_map>

namespace
{
    juce::File settingsFile() { return libraryFolder.getChildFile ("Settings"); }
} // namespace

// The items of "Samples" and "Tracks" by "path", so that an item finds its match without a walk
// through the whole index. Items join through addItem, which keeps the maps; a map is made again
// when its tree's children were added or removed elsewhere, and dropped when a tree is replaced.
struct LibraryManager::PathIndex
{
    struct Map
    {
        std::unordered_map<juce::String, juce::ValueTree> items;
        int children = -1; // the tree's child count the map accounts for
    };
    Map samples, tracks;

    juce::ValueTree find (const juce::ValueTree& tree, bool isSample, const juce::String& path)
    {
        auto& map = isSample ? samples : tracks;
        if (map.children != tree.getNumChildren())
            rebuild (map, tree);

        auto found = map.items.find (path);
        if (found != map.items.end() && (found->second.getParent() != tree || found->second["path"].toString() != path))
        {
            rebuild (map, tree); // an item was changed behind the map's back
            found = map.items.find (path);
        }
        return found != map.items.end() ? found->second : juce::ValueTree();
    }

    void added (bool isSample, const juce::String& path, const juce::ValueTree& child)
    {
        auto& map = isSample ? samples : tracks;
        map.items.emplace (path, child);
        ++map.children;
    }

private:
    static void rebuild (Map& map, const juce::ValueTree& tree)
    {
        // The first item of a path wins, as it does for a search from the front.
        map.items.clear();
        map.items.reserve ((size_t) tree.getNumChildren());
        for (const auto& child : tree)
            map.items.emplace (child.getProperty ("path").toString(), child);
        map.children = tree.getNumChildren();
    }
};

//==============================================================================
LibraryReader::LibraryReader (LibraryManager& ownerToUse)
{
    juce::WeakReference<LibraryManager> target (&ownerToUse);
    worker.start ([target] (WorkerThread::Control& control) { readIndexFiles (control, target); });
}

LibraryReader::~LibraryReader()
{
    if (! worker.stopAndDetach (stopWaitMs))
        juce::Logger::writeToLog ("Library Reader did not stop in time and finishes on its own");
}

void LibraryReader::readIndexFiles (WorkerThread::Control& control, juce::WeakReference<LibraryManager> target)
{
    // Files are read here; the trees are handed to the manager on the message thread, where
    // every other user of the index works.
    juce::Array<juce::ValueTree> trees;
    juce::StringArray unreadable;

    for (const auto& name : LibraryManager::indexNames())
    {
        if (control.shouldExit())
            return;

        const auto file = libraryFolder.getChildFile (name);
        if (! file.existsAsFile())
        {
            trees.add ({});
            continue;
        }

        // A file that cannot be opened is kept as it is: not deleted, not overwritten at the end.
        // One that opens but holds no tree is written again from memory.
        if (! juce::FileInputStream (file).openedOk())
        {
            unreadable.add (name);
            trees.add ({});
            continue;
        }

        // The strict reader: a corrupt count cannot make it reserve gigabytes or loop.
        auto tree = readTreeFromFile (file);

        trees.add (tree);
    }

    if (control.shouldExit())
        return;

    // Through the manager's posted call: its going waits for a hand-over in progress.
    control.withOwner ([&] {
        if (auto* manager = target.get())
            manager->handOver (trees, unreadable);
    });
}

//==============================================================================
const juce::StringArray& LibraryManager::indexNames()
{
    static const juce::StringArray names { "Samples", "Tracks", "Presets", "Packs" };
    return names;
}

LibraryManager::LibraryManager()
{
    const auto samplesFolder = userDataFolder.getChildFile ("Samples");
    samplesFolder.getChildFile ("Downloads").createDirectory();

    libraryTree = juce::ValueTree ("Library");
    libraryTree.addChild (tracksTree, 0, nullptr);
    libraryTree.addChild (samplesTree, 0, nullptr);
    libraryTree.addChild (presetsTree, 0, nullptr);
    libraryTree.addChild (packsTree, 0, nullptr);

    handOverCall = std::make_unique<PostedCall> ([this]
    {
        juce::Array<juce::ValueTree> trees;
        juce::StringArray unreadable;
        {
            const juce::ScopedLock sl (handOverLock);
            trees.swapWith (handedTrees);
            unreadable.swapWith (handedUnreadable);
        }
        applyLoadedTrees (trees, unreadable);
    });
    scannedCall = std::make_unique<PostedCall> ([this] { applyScannedItems(); });
    formatManager.registerBasicFormats();

    searchResultsTree = juce::ValueTree ("searchResults");

    if (! settingsFile().exists())
        settingsFile().create();

    const auto settings = readTreeFromFile (settingsFile());
    keepSettingsFile = ! settings.isValid() && settingsFile().getSize() > 0;
    loadPathList (settings);

    // The constructing thread may be any: waiting here for the message thread could wait for a
    // message thread that waits for this library.
    packListCall = std::make_unique<PostedCall> ([this] { requestPackList(); });

    // Threads and posted calls start only once the object is complete: the reader's hand-over
    // runs on the message thread and may come before this constructor has returned.
    const auto folders = listDirectory (samplesFolder.getChildFile ("Downloads").getFullPathName());
    startScan (folders);
    libraryReader = std::make_unique<LibraryReader> (*this);
    packListCall->post();
}

LibraryManager::~LibraryManager()
{
    packListCall.reset();  // waits for a call in progress, drops one still to come
    audioScanner.reset();  // hands nothing over any more
    scannedCall.reset();   // waits for a hand-over in progress; what is pending stays out
    libraryReader.reset(); // hands nothing over any more
    handOverCall.reset();  // waits for a hand-over in progress
    apiAdaptor.removeChangeListener (this);

    // Whatever changes the trees holds the lock: nothing changes them while they are written.
    const juce::ScopedLock sl (libraryLock);

    if (! libraryFolder.isDirectory() && libraryFolder.exists())
    {
        juce::Logger::writeToLog ("Library not saved: a file stands where the folder " + libraryFolder.getFullPathName() + " belongs");
        return;
    }

    // Trees the reader never handed over hold nothing of the files: writing them would replace
    // the user's index with empty ones.
    if (loaded)
    {
        samplesTree.setProperty ("UID", nextUid, nullptr);
        tracksTree.setProperty ("UID", nextUid, nullptr);

        for (const auto& name : indexNames())
        {
            if (keepOnDisk.contains (name))
                continue;

            const auto result = writeTreeAtomically (libraryFolder.getChildFile (name), memberTree (name));
            if (result.failed())
                juce::Logger::writeToLog ("Library index not saved: " + result.getErrorMessage());
        }
    }
    else
    {
        juce::Logger::writeToLog ("Library index not saved: it had not been loaded yet");
    }

    if (keepSettingsFile)
    {
        juce::Logger::writeToLog ("Library settings not saved: the file could not be read at start");
        return;
    }

    juce::ValueTree settings ("settings");
    savePathList (settings);
    const auto result = writeTreeAtomically (settingsFile(), settings);
    if (result.failed())
        juce::Logger::writeToLog ("Library settings not saved: " + result.getErrorMessage());
}

juce::ValueTree& LibraryManager::memberTree (const juce::String& name)
{
    if (name == "Samples")
        return samplesTree;
    if (name == "Tracks")
        return tracksTree;
    if (name == "Presets")
        return presetsTree;
    return packsTree;
}

void LibraryManager::handOver (const juce::Array<juce::ValueTree>& trees, const juce::StringArray& unreadable)
{
    {
        const juce::ScopedLock sl (handOverLock);
        handedTrees = trees;
        handedUnreadable = unreadable;
    }
    handOverCall->post();
}

namespace
{
    // Preset entries are one per name; pack records one per name and id.
    juce::String keyOf (const juce::ValueTree& item, bool withId)
    {
        return item.getType().toString() + "\n" + item["name"].toString() + (withId ? "\n" + item["id"].toString() : juce::String());
    }

    // Stored items join a product's tree that processors may already hold: the tree stays the
    // same object, and what was made since the start wins over what was stored.
    void mergeStoredProduct (juce::ValueTree product, const juce::ValueTree& stored, bool withId)
    {
        for (int i = 0; i < stored.getNumProperties(); ++i)
        {
            const auto key = stored.getPropertyName (i);
            if (! product.hasProperty (key))
                product.setProperty (key, stored[key], nullptr);
        }

        std::set<juce::String> present;
        for (const auto& item : product)
            present.insert (keyOf (item, withId));

        for (const auto& item : stored)
            if (present.insert (keyOf (item, withId)).second)
                product.appendChild (item.createCopy(), nullptr);
    }
} // namespace

void LibraryManager::applyLoadedTrees (const juce::Array<juce::ValueTree>& trees, const juce::StringArray& unreadable)
{
    keepOnDisk = unreadable;
    pathIndex.reset(); // the stored items replace the trees' children

    for (int i = 0; i < trees.size(); ++i)
    {
        const auto& name = indexNames()[i];
        const auto& tree = trees.getReference (i);

        if (tree.isValid() && (name == "Presets" || name == "Packs"))
        {
            auto& member = memberTree (name);
            for (const auto& storedProduct : tree)
            {
                auto product = member.getChildWithName (storedProduct.getType());
                if (product.isValid())
                    mergeStoredProduct (product, storedProduct, name == "Packs");
                else
                    member.appendChild (storedProduct.createCopy(), nullptr);
            }
        }
        else if (tree.isValid())
        {
            libraryTree.getOrCreateChildWithName (name, nullptr).copyPropertiesAndChildrenFrom (tree, nullptr);
        }

        if (name == "Samples")
            nextUid = replyInt (samplesTree, "UID", 10000);
    }

    loaded = true;
    applyScannedItems();
    sendChangeMessage();
}

void LibraryManager::loadPathList (juce::ValueTree settings)
{
    if (! settings.isValid())
        return;

    const auto pathList = settings.getChildWithName ("PathList");
    for (const auto& entry : pathList)
    {
        const auto path = entry.getProperty ("path").toString();
        if (path.isNotEmpty() && juce::File::isAbsolutePath (path) && juce::File (path).exists())
            searchPaths.addIfNotAlreadyThere (juce::File (path));
    }
}

void LibraryManager::savePathList (juce::ValueTree settings) const
{
    settings.getOrCreateChildWithName ("Library", nullptr);
    auto pathList = settings.getOrCreateChildWithName ("PathList", nullptr);

    for (const auto& folder : searchPaths)
    {
        juce::ValueTree entry ("pathType");
        entry.setProperty ("path", folder.getFullPathName(), nullptr);
        pathList.appendChild (entry, nullptr);
    }
}

//==============================================================================
juce::ValueTree LibraryManager::getClip (int clipId)
{
    for (auto* tree : { &samplesTree, &tracksTree })
    {
        for (const auto* key : { "id", "UID" })
        {
            for (const auto& child : *tree)
                if (child.hasProperty (key) && replyInt (child, key, ~clipId) == clipId)
                    return child;
        }
    }

    juce::ValueTree clip ("clip");
    clip.setProperty ("id", clipId, nullptr);
    samplesTree.appendChild (clip, nullptr);
    apiAdaptor.getClipInfo (clipId, false, false);
    return clip;
}

bool LibraryManager::isClipOwned (int clipId)
{
    return (bool) getClip (clipId).getProperty ("owned", false);
}

juce::ValueTree LibraryManager::getPresetIndex (const juce::String& productName)
{
    const juce::ScopedLock sl (libraryLock);
    return presetsTree.getOrCreateChildWithName (productName, nullptr);
}

juce::ValueTree LibraryManager::getPackTree (const juce::String& productName)
{
    return packsTree.getOrCreateChildWithName (productName, nullptr);
}

void LibraryManager::requestPackList()
{
    apiAdaptor.addChangeListener (this);
    apiAdaptor.request (API_Adaptor::endpoint ("presets/list_packs/").withParameter ("product", getProductName()), false);
}

void LibraryManager::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &apiAdaptor)
    {
        if (apiAdaptor.replies.size() >= 10)
            apiAdaptor.purgeOldReplies();

        juce::Array<ApiReply> snapshot;
        {
            const juce::ScopedLock sl (apiAdaptor.replies.getLock());
            for (const auto& reply : apiAdaptor.replies)
                snapshot.add (reply);
        }

        const auto base = API_Adaptor::getBaseUrl();
        for (int i = snapshot.size(); --i >= 0;)
        {
            const auto& reply = snapshot.getReference (i);
            const auto address = reply.url.toString (false);

            if (address.startsWith ("file"))
            {
                installDownloadedArchive (reply);
                apiAdaptor.purgeOldReplies();
            }
            else if (base.isEmpty())
            {
                continue;
            }
            else if (address == base + "pack/get_pack_info/")
            {
                storePack ("Tamberlin", reply.response);
            }
            else if (address == base + "presets/list_packs/")
            {
                const auto index = reply.url.getParameterNames().indexOf ("product");
                const auto productName = index >= 0 ? reply.url.getParameterValues()[index] : juce::String();

                // A pack list for no product ends this walk, as it always has.
                if (productName.isEmpty())
                    return;

                for (const auto& record : reply.response.getChildWithName ("packs"))
                    storePack (productName, record);
            }
            else if (address == base + "clips/purchase")
            {
                if (reply.response.hasProperty ("clip_id"))
                    getClip (replyInt (reply.response, "clip_id", 0)).setProperty ("owned", 1, nullptr);
            }
        }
    }

    sendChangeMessage();
}

void LibraryManager::installDownloadedArchive (const ApiReply& reply)
{
    if (! juce::File::isAbsolutePath (reply.text))
        return;

    // Only an exact ".zip" is an archive to install; anything else stays where it is.
    const juce::File archive (reply.text);
    if (archive.getFileExtension() != ".zip" || ! archive.existsAsFile())
        return;

    const auto result = installPackArchive (archive);
    if (result.failed())
        juce::Logger::writeToLog ("Pack not installed: " + result.getErrorMessage());

    showMessage (result.wasOk() ? "New Presets Installed" : "Install Failed");

    // The archive is a cache copy: it goes after every attempt.
    archive.deleteFile();
    apiAdaptor.removeReply (reply);
}

juce::Result LibraryManager::installPackArchive (const juce::File& archive)
{
    const auto install = installArchive (archive, userDataFolder, archiveLimits, refusedPackEntry);

    // The presets folder may have changed: the processors' indexes follow it.
    if (install.filesMoved > 0)
    {
        ++packInstalls;
        sendChangeMessage();
    }
    return install.result;
}

void LibraryManager::addFromUrl (const juce::URL& url)
{
    if (! juce::URL::isProbablyAWebsiteURL (url.toString (false)))
        return;

    apiAdaptor.downloadToCache (url);
}

void LibraryManager::storePack (const juce::String& productName, const juce::ValueTree& record)
{
    if (! record.hasProperty ("id") || ! record.hasProperty ("name"))
        return;

    auto packs = getPackTree (productName);
    auto entry = packs.getChildWithProperty ("id", record.getProperty ("id"));
    if (! entry.isValid())
    {
        // The same pack under a new id replaces its old record.
        const auto sameName = packs.getChildWithProperty ("name", record.getProperty ("name"));
        if (sameName.isValid())
            packs.removeChild (sameName, nullptr);

        entry = juce::ValueTree ("pack");
        packs.appendChild (entry, nullptr);
    }

    entry.copyPropertiesFrom (record, nullptr);
}

juce::ValueTree LibraryManager::findPackByName (const juce::String& productName, const juce::String& packName)
{
    const auto found = getPackTree (productName).getChildWithProperty ("name", packName);
    if (found.isValid())
        return found;

    if (productName == "Tamberlin")
        apiAdaptor.getPackInfoByName (packName);
    else
        apiAdaptor.getPackByName (productName, packName);
    return {};
}

juce::ValueTree LibraryManager::findPackById (const juce::String& productName, int packId)
{
    for (const auto& pack : getPackTree (productName))
        if (replyInt (pack, "id", ~packId) == packId) // absent: never equal
            return pack;

    if (productName == "Tamberlin")
        apiAdaptor.getPackInfoById (packId);
    else
        apiAdaptor.getPackById (packId);
    return {};
}

//==============================================================================
void LibraryManager::addDirectory (const juce::String& path)
{
    startScan (listDirectory (path));
}

juce::StringArray LibraryManager::listDirectory (const juce::String& path)
{
    auto directories = libraryTree.getOrCreateChildWithName ("directories", nullptr);
    if (! directories.getChildWithProperty ("path", path).isValid())
    {
        juce::ValueTree dir ("dir");
        dir.setProperty ("path", path, nullptr);
        directories.appendChild (dir, nullptr);
    }

    juce::StringArray folders;
    for (const auto& dir : directories)
    {
        const auto folder = dir.getProperty ("path").toString();
        if (juce::File::isAbsolutePath (folder) && juce::File (folder).exists())
            folders.add (folder);
    }

    if (downloadsFolder.exists())
        folders.add (downloadsFolder.getFullPathName());

    return folders;
}

void LibraryManager::setSearchPaths (const juce::Array<juce::File>& paths)
{
    searchPaths = paths;
    samplesTree.removeAllChildren (nullptr);
    tracksTree.removeAllChildren (nullptr);
    pathIndex.reset();

    auto directories = libraryTree.getOrCreateChildWithName ("directories", nullptr);
    juce::StringArray folders;
    for (const auto& folder : searchPaths)
    {
        const auto path = folder.getFullPathName();
        folders.addIfNotAlreadyThere (path);
        if (! directories.getChildWithProperty ("path", path).isValid())
        {
            juce::ValueTree dir ("dir");
            dir.setProperty ("path", path, nullptr);
            directories.appendChild (dir, nullptr);
        }
    }

    startScan (folders);
}

void LibraryManager::startScan (const juce::StringArray& folders)
{
    audioScanner.reset(); // stops the running scan first
    {
        // What the stopped scan found is found again by this one.
        const juce::ScopedLock sl (scannedLock);
        scannedItems.clear();
    }
    audioScanner = std::make_unique<AudioScanner> (*this, folders);
    audioScanner->start();
}

bool LibraryManager::isScanSettled() const
{
    // The scanner hands its last batch over before its thread ends.
    if (! loaded || (audioScanner != nullptr && audioScanner->isThreadRunning()))
        return false;

    const juce::ScopedLock sl (scannedLock);
    return scannedItems.isEmpty();
}

void LibraryManager::handOverScanned (const juce::Array<juce::ValueTree>& items)
{
    {
        const juce::ScopedLock sl (scannedLock);
        scannedItems.addArray (items);
    }
    scannedCall->post();
}

void LibraryManager::applyScannedItems()
{
    // Items join the index only after the stored one has arrived: numbering goes on from the
    // stored counter, and the stored list does not replace what was scanned.
    if (! loaded)
        return;

    juce::Array<juce::ValueTree> items;
    {
        const juce::ScopedLock sl (scannedLock);
        items.swapWith (scannedItems);
    }

    if (items.isEmpty())
        return;

    // One pass works for a bounded time and leaves the rest to the next: a host waiting for the
    // message thread (to delete an instance, say) waits for one pass at most.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + applyPassMs;
    int done = 0;
    while (done < items.size())
    {
        addItem (items.getReference (done++));
        if (juce::Time::getMillisecondCounterHiRes() >= deadline)
            break;
    }

    if (done < items.size())
    {
        {
            const juce::ScopedLock sl (scannedLock);
            items.removeRange (0, done);
            items.addArray (scannedItems); // what arrived meanwhile comes after
            scannedItems.swapWith (items);
        }
        scannedCall->post();
    }

    sendChangeMessage();
}

juce::ValueTree LibraryManager::addItem (juce::ValueTree item)
{
    if (! item.isValid())
        return {};

    const bool isSample = item.hasType ("Sample");
    auto& tree = isSample ? samplesTree : tracksTree;

    const juce::ScopedLock sl (libraryLock);

    if (pathIndex == nullptr)
        pathIndex = std::make_unique<PathIndex>();
    const auto path = item.getProperty ("path").toString();
    auto existing = pathIndex->find (tree, isSample, path);

    if (existing.isValid())
    {
        // A rescan refreshes what names the file and keeps the descriptive keys the item has.
        static const juce::StringArray sampleKeys { "title", "filename", "path", "source", "originalFile", "artist" };
        static const juce::StringArray trackKeys { "path", "originalFile", "artist" };
        const auto& always = isSample ? sampleKeys : trackKeys;

        for (int i = 0; i < item.getNumProperties(); ++i)
        {
            const auto key = item.getPropertyName (i);
            if (always.contains (key.toString()) || ! existing.hasProperty (key))
                existing.setProperty (key, item.getProperty (key), nullptr);
        }
        item = existing;
    }

    if (nextUid == 0)
        nextUid = 1;
    // A stored counter may stand at int's end: it stays there rather than overflow.
    item.setProperty ("UID", nextUid, nullptr);
    if (nextUid < std::numeric_limits<int>::max())
        ++nextUid;

    if (! existing.isValid())
    {
        auto stored = item.createCopy();
        tree.appendChild (stored, nullptr);
        pathIndex->added (isSample, path, stored);
    }

    return item;
}

juce::ValueTree LibraryManager::addScannedFile (const juce::File& file)
{
    auto item = addItem (AudioScanner::makeItem (file, formatManager));
    if (item.hasType ("Sample"))
        sendChangeMessage();
    return item;
}

juce::ValueTree LibraryManager::addSample (const juce::File& file)
{
    auto item = addItem (AudioScanner::makeSample (file, formatManager));
    if (item.isValid())
        sendChangeMessage();
    return item;
}

juce::ValueTree LibraryManager::addTrack (const juce::File& file)
{
    return addItem (AudioScanner::makeTrack (file, formatManager));
}

void LibraryManager::completeItemMetadata (juce::ValueTree item)
{
    AudioScanner::completeItemMetadata (item, formatManager);
}
