// The current-preset side of the processor base: local preset files, the preset index entry of
// the current preset, stepping through the preset list, the live switch.
#include "core/InternalPlugin.h"

#include "core/Constants.h"
#include "core/MySharedData.h"
#include "presets/PresetFiles.h"
#include "presets/PresetSearcher.h"

namespace
{
    const juce::Colour enabledColour = juce::Colours::gold.withAlpha ((juce::uint8) 0x80);
    const juce::Colour liveColour { 0xFFADD8E6 };

    // Made once: an Identifier made from text takes the string pool's lock.
    const juce::Identifier nameKeys[] = { "name", "preset_name", "presetName" };

    float versionOf (const juce::ValueTree& tree, float absent)
    {
        return tree.hasProperty ("product_version") ? (float) (double) tree["product_version"] : absent;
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
    const auto file = findPresetFile (name);

    if (name == awaitedPresetName || name == getPresetName())
        return;

    awaitedPresetName = name;

    if (apiAdaptor.isDownloading (file.getFullPathName()))
        return;

    if (! file.existsAsFile())
    {
        setCurrentPresetName (name);
        return;
    }

    // A file that cannot be read, or holds no state, is left where it is (a failed read deletes
    // nothing), and the processor keeps its state and its preset: "meta" naming a preset that did
    // not load would let the next save write the current state over that file. The same name
    // may be tried again.
    auto record = parsePresetFile (file);
    const auto bytes = record.isValid() ? PresetFiles::decodeState (record["state"].toString()) : juce::MemoryBlock();
    if (bytes.isEmpty())
    {
        awaitedPresetName = {};
        return;
    }

    metaTree = getPresetEntry (name);
    stateTree = juce::ValueTree ("state");

    const auto fileVersion = versionOf (record, -1.0f);
    if (fileVersion == -1.0f || (double) fileVersion + 0.1 < (double) 8.28f)
        requestPresetInfo (false);

    const auto entryVersion = versionOf (metaTree, 0.0f);
    if (entryVersion > fileVersion && entryVersion != 0.0f)
        setCurrentPresetName (name);

    readStateData (bytes.getData(), (int) bytes.getSize(), false);

    record.removeProperty ("state", nullptr);
    applyPresetTree (record);

    tellHost (ChangeDetails().withProgramChanged (true));
    sendChangeMessage();
}

void InternalPlugin::buildPresetList (bool onlyList)
{
    if (! userPresetsFolder.exists())
        userPresetsFolder.createDirectory();

    // One walk either way: here, or the searcher's in the background, whose names join the list
    // when it answers.
    if (! onlyList)
    {
        presetSearcher->requestReindex (getProductPresetsFolder(), ++presetIndexRequests);
        return;
    }

    for (const auto& name : PresetFiles::listPresetNames (getProductPresetsFolder()))
        if (! presetList.contains (name, true))
            presetList.add (name);

    presetList.sort (true);
    presetListBuilt = true;
    sendChangeMessage();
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

juce::StringArray InternalPlugin::getPresetList()
{
    if (! presetListBuilt)
        buildPresetList (true);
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

void InternalPlugin::setCurrentPresetName (const juce::String& name)
{
    if (name == processPresetName)
        return;

    processPresetName = name;
    // Downloading the preset from the store is the web client's part; there is none for local
    // presets.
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

    const int entryId = entry.getProperty ("id", -1);
    const int recordId = record.getProperty ("id", -1);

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
    return getAssetTree().getProperty ("id", -1);
}

void InternalPlugin::mergeAssetInfo (juce::ValueTree asset)
{
    if (! asset.hasProperty ("id"))
        return;

    auto mine = getAssetTree();
    if (mine.hasProperty ("id") && mine["id"] != asset["id"])
        return;

    for (int i = 0; i < asset.getNumProperties(); ++i)
    {
        const auto key = asset.getPropertyName (i);
        if (key.toString() == "owned")
        {
            if ((bool) asset[key])
                mine.setProperty (key, true, nullptr);
            continue;
        }
        mine.setProperty (key, asset[key], nullptr);
    }
}

void InternalPlugin::requestPresetInfo (bool flag)
{
    if (! isTopLevel || ! metaTree.isValid())
        return;

    auto name = metaTree["name"].toString();
    if (name.isEmpty())
        name = metaTree["preset_name"].toString();
    if (name.isNotEmpty())
        apiAdaptor.getPresetByName (name, getName(), flag);
}

void InternalPlugin::requestUserData()
{
    // The user's record is fetched by the account requests of the web client.
}

void InternalPlugin::handleApiResponses()
{
    // Replies of the web client are dispatched by the store and account code.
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

    // An admin saves into the preset's store pack; a pack name that is no folder name goes to
    // "User" like everybody's.
    auto pack = juce::String ("User");
    if (sharedData->isAdminUser())
        pack = preset.getProperty ("pack", "Core").toString();
    if (! PresetFiles::isUsableName (pack))
        pack = "User";

    const auto fileName = name + PresetFiles::extension;
    const auto written = PresetFiles::writePresetFile (productFolder.getChildFile (pack).getChildFile (fileName), preset);
    if (written.failed())
    {
        DBG ("Preset not saved: " << written.getErrorMessage());
        return SaveOutcome::writeFailed;
    }

    // The other copies go only once the new one is safely written.
    PresetFiles::removeOtherCopies (productFolder, fileName, pack);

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
