#include "ui/browser/SearchLayout.h"

#include "core/Constants.h"
#include "core/InternalPlugin.h"
#include "core/MySharedData.h"
#include "presets/LibraryManager.h"
#include "presets/PresetIndex.h"
#include "ui/browser/SearchResults.h"
#include "core/ReplyValues.h"

#include <map>
#include <set>

namespace search_layout_local
{
    const juce::Identifier producerKey { "producer" };

    bool matches (const juce::ValueTree& entry, const juce::String& query)
    {
        using namespace SearchResults;
        if (query.isEmpty())
            return true;
        for (const auto& key : { Ids::name, Ids::packName, Ids::title, producerKey })
            if (entry[key].toString().containsIgnoreCase (query))
                return true;
        return false;
    }

    // Copies the properties of `from` into `to` (both kept; `from`'s win).
    void addProperties (juce::ValueTree to, const juce::ValueTree& from)
    {
        for (int i = 0; i < from.getNumProperties(); ++i)
        {
            const auto key = from.getPropertyName (i);
            to.setProperty (key, from[key], nullptr);
        }
    }
} // namespace search_layout_local

//==============================================================================
SearchLayout::SearchThread::SearchThread (SearchLayout& layout)
    : juce::Thread ("Preset Search"),
      owner (layout)
{
}

SearchLayout::SearchThread::~SearchThread()
{
    stop();
}

void SearchLayout::SearchThread::stop()
{
    // Never killed: the walk checks between entries and returns soon after being asked.
    signalThreadShouldExit();
    waitForThreadToExit (-1);
}

void SearchLayout::SearchThread::restart (std::unique_ptr<LocalSearch> next)
{
    stop();
    target = &owner;
    search = std::move (next);
    startThread();
}

void SearchLayout::SearchThread::run()
{
    if (search == nullptr)
        return;

    // The walk reads its own copy of the source and fills trees of its own: it needs no lock,
    // and so never holds up another panel's walk or stop, nor the message thread.
    walk (*search, [this] { return threadShouldExit(); });
    if (! search->complete)
        return;
    std::shared_ptr<LocalSearch> done = std::move (search);

    // Handed to the message thread, which files it unless the layout has gone or reset since.
    juce::MessageManager::callAsync ([layout = target, done] {
        if (auto* l = layout.get())
            l->fileLocalResults (*done);
    });
}

//==============================================================================
void SearchLayout::walk (LocalSearch& search, const std::function<bool()>& shouldStop)
{
    using namespace SearchResults;
    std::set<juce::String> missing (search.missingPaths.begin(), search.missingPaths.end());

    for (const auto& entry : search.source)
    {
        if (shouldStop())
            return;

        if (! search_layout_local::matches (entry, search.query))
            continue;

        auto packName = entry[Ids::packName].toString();
        if (packName.isEmpty())
            packName = userPackName;

        const auto path = entry[Ids::path].toString();
        const bool absolute = path.isNotEmpty() && juce::File::isAbsolutePath (path);

        // A download keeps the name of the folder it was unpacked into.
        if (entry.hasProperty (Ids::packName) && absolute && juce::File (path).isAChildOf (search.downloads))
            packName = juce::File (path).getParentDirectory().getFileName();

        // Only an entry whose file is named and gone may leave the index.
        if (! entry.hasProperty (Ids::id) && path.isNotEmpty() && missing.count (path) == 0
            && PresetIndex::findMissingPaths ({ path }).size() > 0)
        {
            missing.insert (path);
            search.missingPaths.add (path);
        }

        search.found.appendChild (entry.createCopy(), nullptr);
        search.packNames.add (packName);
    }

    search.complete = true;
}

void SearchLayout::buildLocalResults()
{
    using namespace SearchResults;

    // The "All" pack is there from the start, so that online items filed before the walk's
    // results are listed in it too.
    auto packs = getPacks (results, true);
    if (! findPack (packs, allPackName).isValid())
    {
        juce::ValueTree all (Ids::pack);
        all.setProperty (Ids::name, allPackName, nullptr);
        all.setProperty (Ids::id, -1, nullptr);
        packs.appendChild (all, nullptr);
    }
    findPack (packs, allPackName).getOrCreateChildWithName (Ids::presets, nullptr);

    auto next = std::make_unique<LocalSearch>();
    next->source = localSource().createCopy();
    next->query = adaptor->searchParams.query;
    next->mode = adaptor->searchParams.mode;
    next->generation = generation;
    next->downloads = downloadsFolder;
    searchThread.restart (std::move (next));
}

juce::ValueTree SearchLayout::localSource() const
{
    if (adaptor->searchParams.mode == SearchParams::clips)
        return sharedData->getLibraryManager()->samplesTree;
    return plugin->presetsTree;
}

void SearchLayout::fileLocalResults (LocalSearch& search)
{
    using namespace SearchResults;

    if (search.generation != generation)
        return;

    auto packs = getPacks (results, true);
    auto all = findPack (packs, allPackName);
    if (! all.isValid())
    {
        all = juce::ValueTree (Ids::pack);
        all.setProperty (Ids::name, allPackName, nullptr);
        all.setProperty (Ids::id, -1, nullptr);
        packs.appendChild (all, nullptr);
    }
    auto allList = all.getOrCreateChildWithName (Ids::presets, nullptr);

    // The ids and names each list holds, so that a large result files in one pass rather than
    // scanning its list for every entry (all on the message thread).
    struct Listed
    {
        std::set<juce::String> ids, names;

        explicit Listed (const juce::ValueTree& list)
        {
            for (const auto& child : list)
                add (child);
        }
        void add (const juce::ValueTree& item)
        {
            if (item.hasProperty (Ids::id))
                ids.insert (item[Ids::id].toString());
            names.insert (item[Ids::name].toString());
        }
        bool hasId (const juce::ValueTree& item) const { return item.hasProperty (Ids::id) && ids.count (item[Ids::id].toString()) > 0; }
    };
    std::map<juce::String, Listed> listedByPack;
    Listed inAll (allList);

    for (int i = 0; i < search.found.getNumChildren(); ++i)
    {
        const auto entry = search.found.getChild (i);
        const auto& packName = search.packNames[i];

        auto pack = findOrAddPack (packs, packName);
        auto packList = pack.getOrCreateChildWithName (Ids::presets, nullptr);

        auto listed = listedByPack.find (packName);
        if (listed == listedByPack.end())
            listed = listedByPack.emplace (packName, Listed (packList)).first;
        if (! listed->second.hasId (entry) && listed->second.names.count (entry[Ids::name].toString()) == 0)
        {
            packList.appendChild (entry.createCopy(), nullptr);
            listed->second.add (entry);
        }

        // An online record of the same id may have been filed first: "All" lists an id once.
        // Entries without an id are listed as often as they are met.
        if (! inAll.hasId (entry))
        {
            allList.appendChild (entry.createCopy(), nullptr);
            inAll.add (entry);
        }
    }

    // The index loses id-less entries whose file is still gone now; a sample or preset whose file
    // exists stays, whatever else it lacks.
    const auto gone = PresetIndex::findMissingPaths (search.missingPaths);
    if (! gone.isEmpty())
    {
        const std::set<juce::String> goneSet (gone.begin(), gone.end());
        auto source = search.mode == SearchParams::clips ? sharedData->getLibraryManager()->samplesTree : plugin->presetsTree;
        for (int i = source.getNumChildren(); --i >= 0;)
        {
            const auto entry = source.getChild (i);
            if (! entry.hasProperty (Ids::id) && goneSet.count (entry[Ids::path].toString()) > 0)
                source.removeChild (i, nullptr);
        }
    }

    ++filedWalks;
    filedGeneration = search.generation;
}

juce::String SearchLayout::packProduct() const
{
    const int mode = adaptor->searchParams.mode;
    return mode == SearchParams::clips || mode == SearchParams::clipPacks ? juce::String ("Tamberlin") : plugin->getName();
}

juce::ValueTree SearchLayout::findOrAddPack (juce::ValueTree packs, const juce::String& name)
{
    using namespace SearchResults;

    auto pack = findPack (packs, name);
    if (! pack.isValid())
    {
        pack = juce::ValueTree (Ids::pack);
        pack.setProperty (Ids::name, name, nullptr);
        packs.appendChild (pack, nullptr);
        lookupLocalPack (pack);
    }
    return pack;
}

void SearchLayout::lookupLocalPack (juce::ValueTree pack)
{
    using namespace SearchResults;

    const int id = replyInt (pack, Ids::id, -1);
    const auto name = pack.hasProperty (Ids::name) ? pack[Ids::name].toString() : userPackName;
    const auto product = packProduct();
    auto* library = sharedData->getLibraryManager();

    juce::ValueTree record;
    if (id != -1)
    {
        record = library->findPackById (product, id);
        if (record.isValid() && record.getNumProperties() > 0 && record[Ids::name].toString() == name
            && replyInt (record, Ids::id, -1) == id && record != pack)
            search_layout_local::addProperties (pack, record);
    }

    if (id == -1 || ! record.isValid())
    {
        record = library->findPackByName (product, name);
        if (record.isValid() && record.getNumProperties() > 0 && record != pack)
            search_layout_local::addProperties (pack, record);
    }
}
