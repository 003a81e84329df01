// The current-preset side of the processor base: local preset files, the preset index entry of
// the current preset, stepping through the preset list, the live switch.
#include "core/InternalPlugin.h"

#include "core/Constants.h"
#include "core/MySharedData.h"
#include "core/ShowMessage.h"
#include "core/StateChunk.h"
#include "presets/PresetAvailability.h"
#include "presets/LibraryManager.h"
#include "presets/PresetFiles.h"
#include "presets/PresetIndex.h"
#include "presets/PresetSaveTarget.h"
#include "presets/PresetSearcher.h"
#include "web/LocalFiles.h"
#include "core/ReplyValues.h"

namespace
{
    const juce::Colour enabledColour = juce::Colours::gold.withAlpha ((juce::uint8) 0x80);
    const juce::Colour liveColour { 0xFFADD8E6 };

    // Made once: an Identifier made from text takes the string pool's lock.
    const juce::Identifier nameKeys[] = { "name", "preset_name", "presetName" };

    float versionOf (const juce::ValueTree& tree, float absent)
    {
        return tree.hasProperty ("product_version") ? replyFloat (tree["product_version"], absent) : absent;
    }

    // Where a preset's download lands.
    juce::File downloadTargetOf (const InternalPlugin& p, const juce::String& name)
    {
        return localFileForUrl (API_Adaptor::presetDownloadUrl (name, p.getName()));
    }

    // Processors of the process that asked for or wait for a preset download. A download is
    // asked for once per name in the process, so the processor whose client brings it in tells
    // the others. Message thread.
    juce::Array<juce::WeakReference<InternalPlugin>>& downloadParties()
    {
        static juce::Array<juce::WeakReference<InternalPlugin>> parties;
        return parties;
    }

    void joinDownloadParties (InternalPlugin& p)
    {
        auto& parties = downloadParties();
        parties.removeIf ([] (const juce::WeakReference<InternalPlugin>& w) { return w.get() == nullptr; });
        for (const auto& w : parties)
            if (w.get() == &p)
                return;
        parties.add (&p);
    }

    // Whether some processor's client of this product has the preset's download under way.
    bool isPresetDownloadUnderWay (const InternalPlugin& asking, const juce::String& name)
    {
        for (const auto& w : downloadParties())
            if (auto* p = w.get())
                if (p->getName() == asking.getName())
                    if (const auto target = downloadTargetOf (*p, name); target != juce::File() && p->apiAdaptor.isDownloadPending (target.getFullPathName()))
                        return true;
        return false;
    }

    // A preset's download has ended (installed or not): the name may be asked for again, and
    // every processor of the product that waits for it loads it when it is on disk now.
    void presetDownloadEnded (InternalPlugin& receiver, const juce::String& name)
    {
        if (processPresetName == name)
            processPresetName = {};

        joinDownloadParties (receiver);
        const auto parties = downloadParties(); // a load may change the list
        for (const auto& w : parties)
        {
            auto* p = w.get();
            if (p == nullptr || p->getName() != receiver.getName() || p->awaitedPresetName != name)
                continue;

            p->awaitedPresetName = {};
            if (p->findPresetFile (name).existsAsFile())
                p->loadPresetByName (name);
        }
    }

    // Whether a reply came from this endpoint of the web service.
    bool isFrom (const ApiReply& reply, const char* path)
    {
        return reply.url.toString (false) == API_Adaptor::getBaseUrl() + path;
    }

    // The local file a finished download names; File() for anything else.
    juce::File downloadedFile (const ApiReply& reply)
    {
        return juce::File::isAbsolutePath (reply.text) ? juce::File (reply.text) : juce::File();
    }

    juce::String parameterOf (const juce::URL& url, const juce::String& name)
    {
        const auto index = url.getParameterNames().indexOf (name);
        return index >= 0 ? url.getParameterValues()[index] : juce::String();
    }
} // namespace

//==============================================================================
juce::String InternalPlugin::getPresetName() const
{
    for (const auto& key : nameKeys)
    {
        const auto name = metaTree[key].toString();
        if (name.isNotEmpty())
            return name;
    }
    return {};
}

void InternalPlugin::refreshPresetNamed()
{
    presetNamed.store (getPresetName().isNotEmpty(), std::memory_order_release);
}

void InternalPlugin::setDirty (bool dirty)
{
    if (! metaTree.isValid())
        return;

    metaTree.setProperty ("dirty", dirty, nullptr);
    if (stateTree.isValid())
        stateTree.setProperty ("dirty", dirty, nullptr);
    sendChangeMessage();
}

void InternalPlugin::setLive (bool live)
{
    enabledParam.getValueObject()->setColour (live ? liveColour : enabledColour);

    if (! live && liveParam.getPlainValue() != 0.0f && enabledParam.getPlainValue() != 1.0f)
    {
        const auto& range = enabledParam.getNormalisableRange();
        enabledParam.setValueQuantised (range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (1.0f))), true, 0.0);
    }

    liveParam.setPlainValue (live ? 1.0f : 0.0f);
    enabledParam.buttonMode = live ? MidiParam::momentaryMode : MidiParam::toggleMode;
    enabledParam.sendChangeMessage();
}

//==============================================================================
juce::File InternalPlugin::getProductPresetsFolder() const
{
    const auto name = getName();
    if (! PresetFiles::isUsableName (name))
        return {};
    return userPresetsFolder.getChildFile (name);
}

juce::File InternalPlugin::findPresetFile (const juce::String& name) const
{
    return PresetFiles::findPresetFile (getProductPresetsFolder(), name);
}

juce::ValueTree InternalPlugin::parsePresetFile (const juce::File& file) const
{
    return PresetFiles::parsePresetFile (file);
}

void InternalPlugin::loadPresetByName (const juce::String& name)
{
    if (name.isEmpty())
        return;

    const auto file = findPresetFile (name);

    if (name == getPresetName())
        return;

    // The requested name is not loaded again, unless it is still missing and nothing brings it
    // any more (its download ended unheard: the client that ran it went first).
    if (name == awaitedPresetName)
    {
        if (file.existsAsFile() || isPresetDownloadUnderWay (*this, name))
            return;
        awaitedPresetName = {};
    }

    // The preset's own download, not any download, holds the load back until it has arrived.
    const auto target = downloadTargetOf (*this, name);
    if (target != juce::File() && apiAdaptor.isDownloadPending (target.getFullPathName()))
    {
        awaitedPresetName = name;
        joinDownloadParties (*this);
        return;
    }

    if (! file.existsAsFile())
    {
        setCurrentPresetName (name);

        // Waited for only while its download is under way (here or in another processor).
        if (isPresetDownloadUnderWay (*this, name))
            awaitedPresetName = name;
        return;
    }

    // A file that cannot be read, or whose state is not this processor's, is left where it is
    // (a failed read deletes nothing) and changes neither the current preset nor the index.
    auto record = parsePresetFile (file);
    if (! record.isValid())
        return;

    const auto bytes = PresetFiles::decodeState (record["state"].toString());
    const auto decoded = StateChunk::decode (bytes.getData(), bytes.getSize());
    if (! decoded.isValid() || decoded.getType() != getStateType())
        return;

    awaitedPresetName = name;
    metaTree = getPresetEntry (name);
    stateTree = juce::ValueTree ("state");

    {
        // The record is asked for once, whatever calls for it below (see requestPresetInfo).
        const juce::ScopedValueSetter<bool> loading (presetLoadRunning, true);
        const juce::ScopedValueSetter<bool> asked (presetRecordAskedInLoad, false);

        const auto fileVersion = versionOf (record, -1.0f);
        if (fileVersion == -1.0f || (double) fileVersion + 0.1 < (double) 8.28f)
            requestPresetInfo (false);

        const auto entryVersion = versionOf (metaTree, 0.0f);
        if (entryVersion > fileVersion && entryVersion != 0.0f)
            setCurrentPresetName (name);

        readStateData (bytes.getData(), (int) bytes.getSize(), false);

        record.removeProperty ("state", nullptr);
        applyPresetTree (record);
    }

    tellHost (ChangeDetails().withProgramChanged (true));
    sendChangeMessage();
}

void InternalPlugin::bindPresetIndex()
{
    const auto name = getName();
    if (name.isEmpty())
        return;

    auto* library = sharedData->getLibraryManager();
    const auto index = library->getPresetIndex (name);
    if (presetsTree != index)
        presetsTree = index;

    // A pack the library installs may add presets to the folder.
    if (isTopLevel && heardLibrary == nullptr && juce::MessageManager::existsAndIsCurrentThread())
    {
        followedPackInstalls = library->getPackInstallCount();
        heardLibrary = library;
        library->addChangeListener (this);
    }
}

void InternalPlugin::libraryChanged()
{
    const auto installs = sharedData->getLibraryManager()->getPackInstallCount();
    if (installs != followedPackInstalls)
    {
        followedPackInstalls = installs;
        requestPresetIndexRebuild();
    }
}

void InternalPlugin::setPresetIndex (juce::ValueTree index)
{
    presetsTree = index;
    sendChangeMessage();
}

void InternalPlugin::buildPresetList (bool onlyList)
{
    bindPresetIndex();

    if (! userPresetsFolder.exists())
        userPresetsFolder.createDirectory();

    // One walk either way: here, or the searcher's in the background, whose names join the list
    // when it answers.
    if (! onlyList)
    {
        presetSearcher->requestIndexRebuild (getProductPresetsFolder(), ++presetIndexRequests, PresetIndex::pathsOf (presetsTree));
        return;
    }

    for (const auto& name : PresetFiles::listPresetNames (getProductPresetsFolder()))
        if (! presetList.contains (name, true))
            presetList.add (name);

    presetList.sort (true);
    presetListBuilt = true;
    sendChangeMessage();
}

void InternalPlugin::beginDuePresetIndexRebuild()
{
    // Stored entries join the index when the library has read them; rebuilt before that, those
    // whose files are gone would come back afterwards. Looked at again on the next tick.
    auto* library = sharedData->getLibraryManager();
    if (library != nullptr && ! library->isLoaded())
    {
        if (poster != nullptr)
            poster->postWork();
        return;
    }

    if (presetIndexRebuildDue.exchange (false))
        buildPresetList (false);
}

void InternalPlugin::takePresetSearchAnswer()
{
    PresetSearcher::Answer answer;
    if (! presetSearcher->takeAnswer (answer))
        return;

    // A whole walk of the folder counts as the built list, which is bound to the index.
    bindPresetIndex();

    // The searcher read the files; the shared index changes here, on the message thread.
    if (answer.withIndex)
    {
        // The loaded preset's entry is its meta: when its file moved (saved into another pack,
        // the old copy removed), the entry follows the file instead of being dropped.
        const auto loadedPath = metaTree["path"].toString();
        if (metaTree.getParent() == presetsTree && answer.missingPaths.contains (loadedPath))
        {
            for (const auto& file : answer.files)
            {
                if (file.record.isValid() && file.baseName == metaTree["name"].toString())
                {
                    metaTree.setProperty ("path", file.path, nullptr);
                    answer.missingPaths.removeString (loadedPath);
                    break;
                }
            }
        }

        PresetIndex::clean (presetsTree, answer.missingPaths);
        PresetIndex::addFiles (presetsTree, answer.files);
        setPresetIndex (presetsTree);
    }

    presetIndexRebuilt (answer.names, answer.answeredRequest);
}

void InternalPlugin::presetIndexRebuilt (const juce::StringArray& names, int answeredRequest)
{
    // The answer comes from a whole walk of the folder: the list counts as built, and the steps
    // below need no walk of their own.
    presetListBuilt = true;

    // The list only grows: a preset deleted on disk stays listed (loading it then asks the store).
    bool added = false;
    for (const auto& name : names)
    {
        if (! presetList.contains (name, true))
        {
            presetList.add (name);
            added = true;
        }
    }

    if (added)
    {
        presetList.sort (true);
        sendChangeMessage();
    }

    // The steps this answer covers, in the order they came; later ones wait for their own.
    juce::Array<int> steps;
    for (int i = 0; i < stepsAwaitingIndex.size();)
    {
        const auto waiting = stepsAwaitingIndex.getReference (i);
        if (waiting.request <= answeredRequest)
        {
            steps.add (waiting.step);
            stepsAwaitingIndex.remove (i);
        }
        else
            ++i;
    }

    for (auto step : steps)
    {
        if (step > 0)
            nextPreset();
        else
            previousPreset();
    }
}

juce::ValueTree InternalPlugin::getPresetTree()
{
    if (! packsTree.isValid() || packsTree.getNumChildren() == 0)
        packsTree = sharedData->getLibraryManager()->getPackTree (getName());

    const auto productFolder = getProductPresetsFolder();
    if (! productFolder.isDirectory())
        return packsTree;

    auto byName = [] (const juce::File& a, const juce::File& b) { return a.getFileName().compareNatural (b.getFileName()) < 0; };
    auto folders = productFolder.findChildFiles (juce::File::findDirectories, false);
    std::sort (folders.begin(), folders.end(), byName);

    for (const auto& folder : folders)
    {
        auto pack = packsTree.getOrCreateChildWithName (folder.getFileName(), nullptr);
        pack.setProperty ("name", folder.getFileName(), nullptr);

        // Listed afresh each time, so that a preset is listed once however often this is asked.
        auto presets = pack.getOrCreateChildWithName ("presets", nullptr);
        presets.removeAllChildren (nullptr);

        auto files = folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + PresetFiles::extension);
        std::sort (files.begin(), files.end(), byName);
        for (const auto& file : files)
        {
            juce::ValueTree preset ("preset");
            preset.setProperty ("name", file.getFileNameWithoutExtension(), nullptr);
            presets.appendChild (preset, nullptr);
        }
    }

    return packsTree;
}

void InternalPlugin::importPresetFile (const juce::File& file)
{
    const auto productFolder = getProductPresetsFolder();
    if (productFolder == juce::File() || ! file.existsAsFile())
        return;

    bindPresetIndex();
    const bool loose = file.getParentDirectory() == productFolder;

    // A loose file is a download: only a preset with a state enters a pack; anything else (an
    // error page saved as the preset) is a broken download.
    const auto xml = PresetFiles::readPresetXml (file);
    if (xml == nullptr || (loose && (! xml->hasTagName ("Preset") || ! xml->hasAttribute ("state"))))
    {
        const auto base = file.getFileNameWithoutExtension();
        for (int i = presetsTree.getNumChildren(); --i >= 0;)
            if (presetsTree.getChild (i)["name"].toString() == base)
                presetsTree.removeChild (i, nullptr);

        // Only a broken download is removed, so that the next download of the name has its
        // place; a file in a pack folder may be the only copy the user has.
        if (loose)
            file.deleteFile();
        return;
    }

    if (xml->getNumAttributes() == 0)
        return;

    // The record goes into the entry of the name it gives. One without a name has no entry: the
    // index rebuild lists the file under its file name. The loaded preset's entry is its meta,
    // which holds what only this machine knows (its file, pack, unsaved changes): an import
    // leaves it to the load that follows a download, and the rebuild adds what the file has new.
    const auto record = juce::ValueTree::fromXml (*xml);
    const auto name = record["name"].toString();
    if (name.isNotEmpty())
    {
        auto entry = getPresetEntry (name);
        if (entry != metaTree)
            entry.copyPropertiesAndChildrenFrom (record, nullptr);
    }

    if (loose)
    {
        // The file names its own pack: only a plain folder name is taken.
        auto pack = record["pack"].toString();
        if (! PresetFiles::isUsableName (pack))
            pack = "User";

        const auto packFolder = productFolder.getChildFile (pack);
        if (! packFolder.createDirectory() || ! file.moveFileTo (packFolder.getChildFile (file.getFileName())))
        {
            DBG ("Preset not moved into its pack: " << file.getFullPathName()); // indexed where it is
        }
    }

    buildPresetList (false);
}

void InternalPlugin::installDownloadedPreset (const juce::String& name)
{
    const auto file = findPresetFile (name);
    if (file == juce::File() || ! file.existsAsFile())
        return;

    importPresetFile (file);
    sendChangeMessage();
}

juce::StringArray InternalPlugin::getPresetList()
{
    // First use: the files listed now, the index rebuilt from them in the background.
    if (! presetListBuilt)
    {
        buildPresetList (true);
        buildPresetList (false);
    }
    return presetList;
}

void InternalPlugin::loadPresetAtIndex (int index)
{
    loadPresetByName (presetList[index]);
}

void InternalPlugin::nextPreset()
{
    const auto list = getPresetList();
    const auto n = list.size();
    if (n == 0)
        return;

    const auto i = list.indexOf (getPresetName(), true);
    loadPresetAtIndex ((i + 1) % n);
}

void InternalPlugin::previousPreset()
{
    const auto list = getPresetList();
    const auto n = list.size();
    if (n == 0)
        return;

    const auto i = list.indexOf (getPresetName(), true);
    loadPresetAtIndex (juce::jmax (0, (n + i - 1) % n));
}

juce::StringArray InternalPlugin::getPackNames()
{
    juce::StringArray names;

    // A "pack" folder is no pack; it is left where it is.
    const auto productFolder = getProductPresetsFolder();
    if (productFolder.isDirectory())
        for (const auto& folder : productFolder.findChildFiles (juce::File::findDirectories, false))
            if (folder.getFileName() != "pack")
                names.add (folder.getFileName());

    for (const auto& pack : packsTree)
    {
        const auto name = pack["name"].toString();
        if (! names.contains (name))
            names.add (name);
    }

    names.sortNatural();
    return names;
}

juce::StringArray InternalPlugin::getPackPresetNames (const juce::String& pack)
{
    juce::StringArray names;
    const auto productFolder = getProductPresetsFolder();
    if (productFolder == juce::File() || (pack.isNotEmpty() && ! PresetFiles::isUsableName (pack)))
        return names;

    const auto folder = pack.isEmpty() ? productFolder : productFolder.getChildFile (pack);
    if (! folder.isDirectory())
        return names;

    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, juce::String ("*") + PresetFiles::extension))
        names.add (file.getFileNameWithoutExtension());

    names.sortNatural();
    return names;
}

void InternalPlugin::setCurrentPresetName (const juce::String& name)
{
    if (name.isEmpty())
        return;

    // A merge during a host's state restore may ask from the host's thread: the download's
    // bookkeeping belongs to the message thread.
    if (! juce::MessageManager::existsAndIsCurrentThread())
    {
        juce::MessageManager::callAsync ([weak = juce::WeakReference<InternalPlugin> (this), name] {
            if (auto* p = weak.get())
                p->setCurrentPresetName (name);
        });
        return;
    }

    joinDownloadParties (*this);

    // The process-wide name stands for a download under way; one that ended without telling
    // (its client went first) does not keep the name from being asked for again.
    if (name == processPresetName && isPresetDownloadUnderWay (*this, name))
        return;

    processPresetName = name;
    apiAdaptor.downloadPluginPreset (name, *this);

    if (! isPresetDownloadUnderWay (*this, name))
        processPresetName = {}; // nothing was queued (no address, or the file is there)
}

//==============================================================================
void InternalPlugin::applyPresetTree (juce::ValueTree record)
{
    const juce::ScopedTryLock tryLock (processorLock);
    if (! tryLock.isLocked())
        return;

    const auto name = record["name"].toString();
    if (name.isEmpty() || record["product_name"].toString() != getName() || ! record.hasProperty ("id"))
        return;

    auto entry = getPresetEntry (name);
    if (entry == record)
        return;

    const int entryId = replyInt (entry, "id", -1);
    const int recordId = replyInt (record, "id", -1);

    if (entryId != -1 && entryId != recordId)
    {
        if (entry["name"].toString().equalsIgnoreCase (record["name"].toString())
            && entry["pack"].toString().equalsIgnoreCase (record["pack"].toString()))
        {
            entry.removeAllChildren (nullptr);
            entry.removeAllProperties (nullptr);
            entry.copyPropertiesAndChildrenFrom (record, nullptr);
        }
        return;
    }

    if (record.getType().toString().equalsIgnoreCase ("asset"))
        return;

    const auto entryVersion = versionOf (entry, 0.0f);
    const auto recordVersion = versionOf (record, 0.0f);
    if (entryVersion > recordVersion && entryVersion > 1.0f)
        return;

    if (entryVersion < recordVersion && entryVersion > 1.0f)
    {
        // The local copy is older than the record: fetch the new one. The old file stays until
        // the new one has arrived.
        setCurrentPresetName (entry["name"].toString());
    }

    for (int i = 0; i < record.getNumProperties(); ++i)
    {
        const auto key = record.getPropertyName (i);
        const auto keyText = key.toString();
        const auto value = record[key];

        if (keyText.equalsIgnoreCase ("state") || keyText.equalsIgnoreCase ("dirty"))
            continue;
        if (! juce::XmlElement::isValidXmlName (keyText)) // the entry is written as XML
            continue;
        if ((keyText.equalsIgnoreCase ("name") || keyText.equalsIgnoreCase ("preset_name")) && value.toString().isEmpty())
            continue;
        if (keyText.equalsIgnoreCase ("id"))
        {
            if (! entry.hasProperty (key))
                entry.setProperty (key, value, nullptr);
            continue;
        }
        if (keyText.equalsIgnoreCase ("owned"))
        {
            if (! (bool) entry.getProperty (key, false) && (bool) value)
                entry.setProperty (key, true, nullptr);
            continue;
        }
        if (keyText == "download_link" && value.toString().contains ("fx"))
            continue;

        if (entry[key].toString() != value.toString())
            entry.setProperty (key, value, nullptr);
    }

    for (auto key : { "presetGroup", "preset_group", "group", "userEmail", "pluginVersion",
                      "tesmark_asset_id", "tessmark_producer_name" })
        entry.removeProperty (key, nullptr);

    sendChangeMessage();
}

int InternalPlugin::getAssetId()
{
    return replyInt (getAssetTree(), "id", -1);
}

juce::URL InternalPlugin::getAssetLink()
{
    auto asset = getAssetTree();

    juce::String link;
    for (const auto* key : { "download_link", "audio_link", "preview_link" })
    {
        if (asset.hasProperty (key))
        {
            link = asset[key].toString();
            break;
        }
    }

    // A store link is refreshed once per asset while its preset is current: the refresh's
    // reply merges, and the merge reads the link again.
    if (link.contains ("dodiv-aruzod"))
    {
        const auto id = getAssetId();
        const auto preset = getPresetName();
        if (preset != assetRefreshPreset || id != assetRefreshId)
        {
            assetRefreshPreset = preset;
            assetRefreshId = id;
            requestAssetInfo (false);
        }
    }

    return link.isEmpty() ? juce::URL() : juce::URL (link);
}

juce::File InternalPlugin::getLocalAssetFile()
{
    const auto link = getAssetLink();
    return link.isEmpty() ? juce::File() : localFileForUrl (link);
}

void InternalPlugin::requestAssetInfo (bool wait)
{
    if (! metaTree.isValid())
        return;

    const auto id = getAssetId();
    if (id == -1)
    {
        if (! metaTree.hasProperty ("SampleBankName"))
            return;

        mergeAssetInfo (apiAdaptor.getClipInfoByFile (metaTree["SampleBankName"].toString() + "_sample.flac", {}));
        return;
    }

    // The asset stays as it is until a reply for its id merges: a request that fails or times
    // out must not cost the owned flag and the links, which the next save would write.
    const auto reply = apiAdaptor.getClipInfo (id, wait, isCurrentPresetAvailable());
    if (wait && replyInt (reply.response, "id", 0) == id)
        mergeAssetInfo (reply.response);
}

void InternalPlugin::mergeAssetInfo (juce::ValueTree record)
{
    if (! record.hasProperty ("id"))
        return;

    auto asset = getAssetTree();
    if (! asset.isValid() || asset == record)
        return;

    const int r = replyInt (record, "id", -1);
    const int a = replyInt (asset, "id", -1);
    if (r == -1 || (a != -1 && a != r))
        return;

    for (int i = 0; i < record.getNumProperties(); ++i)
    {
        const auto key = record.getPropertyName (i);
        if (key.toString() == "owned")
        {
            // A merge never makes an asset unowned.
            if (isCurrentPresetAvailable() || (bool) record[key])
                asset.setProperty (key, true, nullptr);
            continue;
        }
        asset.setProperty (key, record[key], nullptr);
    }

    const auto link = getAssetLink();
    const auto local = link.isEmpty() ? juce::File() : localFileForUrl (link);
    if (local == juce::File() || ! local.existsAsFile())
        apiAdaptor.downloadToCache (getAssetLink());

    sendChangeMessage();
}

void InternalPlugin::requestPresetInfo (bool flag)
{
    if (! isTopLevel || ! metaTree.isValid())
        return;

    auto name = metaTree["name"].toString();
    if (name.isEmpty())
        name = metaTree["preset_name"].toString();
    if (name.isEmpty())
        return;

    // A load asks once, whatever calls for the record while it runs: its file's version, the
    // state it applies, a host's restore that waited for the message thread. The client folds an
    // equal request only into one still waiting, not into one its worker has already taken.
    if (presetLoadRunning && ! flag)
    {
        if (presetRecordAskedInLoad)
            return;
        presetRecordAskedInLoad = true;
    }

    apiAdaptor.getPresetByName (name, getName(), flag);
}

void InternalPlugin::requestUserData()
{
    const auto email = sharedData->getEmail();
    if (email.isNotEmpty() && email != anonymousEmail && ! sharedData->getUserData().hasProperty ("userId"))
        apiAdaptor.getUserInfoByEmail (email, false);
}

void InternalPlugin::handleApiResponses()
{
    if (apiAdaptor.replies.size() >= 10)
        apiAdaptor.purgeOldReplies();

    const auto replies = [this] {
        const juce::ScopedLock sl (apiAdaptor.replies.getLock());
        return juce::Array<ApiReply> (apiAdaptor.replies.begin(), apiAdaptor.replies.size());
    }();

    // Newest first.
    for (int i = replies.size(); --i >= 0;)
    {
        const auto& reply = replies.getReference (i);
        const auto& response = reply.response;
        const bool isDownload = reply.url.toString (false).startsWith ("file");

        if (response.hasProperty ("error_message"))
        {
            // A failed preset download frees its name: it may be asked for again.
            const auto file = downloadedFile (reply);
            if (isDownload && file.getFileExtension() == PresetFiles::extension)
                presetDownloadEnded (*this, file.getFileNameWithoutExtension());
        }
        else if (isFrom (reply, "registration/get_user_info/"))
        {
            if (response.hasProperty ("email"))
                sharedData->mergeUserData (response);
        }
        else if (isFrom (reply, "presets/get_pack/"))
        {
            // A record without a name names no pack.
            const auto name = response["name"].toString();
            if (name.isNotEmpty())
            {
                auto pack = packsTree.getOrCreateChildWithName (name, nullptr);
                if (replyInt (response, "id", -1) == -1)
                    pack.setProperty ("id", -1, nullptr);
                else
                    pack.copyPropertiesAndChildrenFrom (response, nullptr);
            }
            replyHook (reply);
        }
        else if (isFrom (reply, "presets/get_preset/"))
        {
            // A request that failed (no network, a reset, a page that is no reply, an error
            // object) is no answer: only the store's own empty answer takes the preset's id away.
            const auto record = response.getChild (0);
            const bool noRecord = reply.parsed && response.getNumProperties() == 0 && response.getNumChildren() == 0;
            if (! record.isValid() && ! noRecord)
                continue;

            if (! record.isValid())
            {
                metaTree.removeProperty ("id", nullptr);

                // Asked again once per name; the reply waits for the answer, older ones with it.
                const auto name = getPresetName();
                if (! presetRecordsAskedAgain.contains (name))
                {
                    presetRecordsAskedAgain.add (name);
                    requestPresetInfo (false);
                    return;
                }
            }
            else
            {
                applyPresetTree (record);
                replyHook (reply);
            }
        }
        else if (isFrom (reply, "audioclip/get_audio_info/"))
        {
            if (! response.isValid())
                return;
            if (getAssetId() == replyInt (response, "id", -1))
                mergeAssetInfo (response);
            replyHook (reply);
        }
        else if (isFrom (reply, "presets/purchase/") || isFrom (reply, "clips/purchase"))
        {
            // A purchase that failed (no reply, or no JSON) bought nothing.
            if (reply.parsed)
            {
                auto userData = sharedData->getUserData();
                if (response.hasProperty ("balance") && userData.isValid())
                    userData.setProperty ("balance", replyInt (response["balance"], 0), nullptr);

                if (response.hasProperty ("clip_id") && replyInt (response["clip_id"], -1) == getAssetId())
                    setAssetOwned (true);

                // The preset bought is the one the request named, current or not.
                if (isFrom (reply, "presets/purchase/"))
                {
                    const auto bought = parameterOf (reply.url, "preset_id");
                    if (bought.isNotEmpty())
                    {
                        if (metaTree.hasProperty ("id") && metaTree["id"].toString() == bought)
                            setOwned (true);
                        for (auto entry : presetsTree)
                            if (entry != metaTree && entry.hasProperty ("id") && entry["id"].toString() == bought)
                                entry.setProperty ("owned", true, nullptr);
                    }
                }
                replyHook (reply);
            }
        }
        else if (isFrom (reply, "presets/update/") || isFrom (reply, "presets/upload_preset/"))
        {
            const auto record = response.getChild (0);
            if (record.isValid())
            {
                applyPresetTree (record);
                showMessage ("Preset Saved");
            }
        }
        else if (isDownload)
        {
            const auto file = downloadedFile (reply);
            if (file.getFileExtension() == PresetFiles::extension)
            {
                const auto name = file.getFileNameWithoutExtension();
                installDownloadedPreset (name);
                presetDownloadEnded (*this, name);
            }
            secondReplyHook (reply);
        }

        apiAdaptor.removeReply (reply);
    }
}

//==============================================================================
InternalPlugin::SaveOutcome InternalPlugin::savePreset()
{
    if (isLoading())
        return SaveOutcome::skippedWhileLoading;

    const juce::ScopedLock sl (processorLock);

    metaTree.setProperty ("product_name", getName(), nullptr);
    metaTree.setProperty ("product_version", juce::String (8.28, 2), nullptr);

    // "meta" gets its (empty) "asset" child before the state is taken, so that the saved state
    // is the one the processor has after the save.
    const auto asset = getAssetTree();

    juce::MemoryBlock state;
    getStateInformation (state);
    const auto hex = PresetFiles::encodeState (state);

    juce::ValueTree preset ("Preset");
    preset.appendChild (asset.createCopy(), nullptr);
    for (int i = 0; i < metaTree.getNumProperties(); ++i)
    {
        const auto key = metaTree.getPropertyName (i);
        preset.setProperty (key, metaTree[key], nullptr);
    }

    if (hex.isEmpty())
        return SaveOutcome::noNameOrState;
    preset.setProperty ("state", hex, nullptr);

    auto name = preset["name"].toString();
    if (name.isEmpty())
        name = preset["preset_name"].toString();
    if (name.isEmpty())
        return SaveOutcome::noNameOrState;

    const auto productFolder = getProductPresetsFolder();
    if (! PresetFiles::isUsableName (name) || productFolder == juce::File())
        return SaveOutcome::nameRefused;
    preset.setProperty ("preset_name", name, nullptr);

    // The same rule tells the save panel which file this wrote.
    const auto target = presetSaveTarget (productFolder, preset, sharedData->isAdminUser());
    if (target == juce::File())
        return SaveOutcome::nameRefused;
    const auto pack = target.getParentDirectory().getFileName();
    const auto fileName = target.getFileName();
    const auto written = PresetFiles::writePresetFile (target, preset);
    if (written.failed())
    {
        DBG ("Preset not saved: " << written.getErrorMessage());
        return SaveOutcome::writeFailed;
    }

    // The other copies go only once the new one is safely written.
    PresetFiles::removeOtherCopies (productFolder, fileName, pack);

    // The index lists the file where it is now (any thread: the rebuild is posted).
    requestPresetIndexRebuild();

    sendChangeMessage();
    return SaveOutcome::saved;
}

void InternalPlugin::setFavouriteName (int slot, const juce::String& name)
{
    // The settings job fills the favourites on the load thread.
    const juce::ScopedLock treeLock (MidiLearner::getSettingsTreeLock());
    favouritePresets.set (slot, name);
}

juce::String InternalPlugin::getFavouriteName (int slot)
{
    juce::String name;
    {
        const juce::ScopedLock treeLock (MidiLearner::getSettingsTreeLock());
        if (slot < 0 || slot >= favouritePresets.size())
            return {};
        name = favouritePresets[slot];
    }
    return name; // an empty slot stays empty (not the program's name)
}
