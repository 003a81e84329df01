// State tree, host chunk and the small accessors of the "meta" tree.
#include "core/InternalPlugin.h"

#include "core/MySharedData.h"
#include "core/StateChunk.h"
#include "presets/LibraryManager.h"
#include "presets/PresetAvailability.h"
#include "core/ReplyValues.h"

#include <utility>

namespace
{
    juce::String reduceToStateType (const juce::String& name)
    {
        return name.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_");
    }
} // namespace

juce::Identifier InternalPlugin::getStateType() const
{
    const auto type = reduceToStateType (getName());
    return type.isEmpty() ? juce::Identifier ("Plugin") : juce::Identifier (type);
}

//==============================================================================
void InternalPlugin::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
    juce::MemoryOutputStream out (destData, false);

    // A restore whose job has not applied it yet: the host gets back what it gave, not the
    // parameters of before.
    auto pending = getPendingState();
    (pending.isValid() ? pending : createStateTree (true)).writeToStream (out);
}

namespace
{
    // Set while the host's own restore runs on its thread (a preset load is not one).
    thread_local bool restoringForHost = false;
} // namespace

void InternalPlugin::setStateInformation (const void* data, int sizeInBytes)
{
    restoringForHost = true;
    const juce::ScopeGuard restored { [] { restoringForHost = false; } };
    readStateData (data, sizeInBytes, true);
}

void InternalPlugin::readStateData (const void* data, int sizeInBytes, bool keepSession)
{
    stateRestored = true;

    if (data == nullptr || sizeInBytes <= 0)
        return;

    // Both encodings are read strictly: a truncated, oversized or random chunk gives no tree,
    // and a tree that is not this processor's state is not applied either, so the processor keeps
    // its state.
    if (auto xml = StateChunk::readXmlBlock (data, (size_t) sizeInBytes))
    {
        // Exactly the state type, as for the binary stream: JUCE's hasTagName ignores case.
        if (xml->getTagName() == getStateType().toString())
            applyXmlState (*xml, keepSession);
        return;
    }

    const auto tree = StateChunk::readTree (data, (size_t) sizeInBytes);
    if (tree.isValid() && tree.getType() == getStateType())
        applyStateTree (tree, keepSession);
}

void InternalPlugin::applyXmlState (const juce::XmlElement& xml, bool keepSession)
{
    applyStateTree (juce::ValueTree::fromXml (xml), keepSession);
}

juce::ValueTree InternalPlugin::createStateTree (bool withSession)
{
    juce::ValueTree root (getStateType());

    for (int i = 0; i < metaTree.getNumProperties(); ++i)
    {
        const auto name = metaTree.getPropertyName (i);
        root.setProperty (name, metaTree.getProperty (name), nullptr);
    }
    for (const auto& child : metaTree)
        root.appendChild (child.createCopy(), nullptr);

    if (withSession)
    {
        auto session = root.getChildWithName ("session");
        if (! session.isValid())
        {
            session = juce::ValueTree ("session");
            root.appendChild (session, nullptr);
        }
        writeSession (session);
    }

    enabledParam.writeState (root);

    for (auto* p : params)
        if (p->saveMode == 0 || (p->saveMode == 1 && withSession))
            p->writeState (root);

    audioNode.saveState (root);
    addSubStates (root);
    return root;
}

void InternalPlugin::applyStateTree (juce::ValueTree tree, bool keepSession)
{
    if (! tree.isValid())
        return;

    // A newer state replaces one that is being applied; a running settings job is not cancelled
    // (the state queues behind it).
    loadSaveThread->supersedeStateJobs (5000);

    // Hosts restore on any thread; the preset index and "meta" are the message thread's, and so
    // are their listeners.
    const bool onMessageThread = juce::MessageManager::existsAndIsCurrentThread();

    // What earlier restores left for the message thread goes first: it must not come after this.
    if (onMessageThread)
        takeRestoreWork (false);

    if (! keepSession)
    {
        auto session = tree.getChildWithName ("session");
        if (session.isValid())
            tree.removeChild (session, nullptr);
    }

    {
        auto copy = tree.createCopy();

        // A preset's state leaves the host-facing "Enabled" alone: the copy says so.
        if (isTopLevel && ! copy.getChildWithName ("session").isValid())
        {
            enabledParam.writeState (copy);
            copy.appendChild (juce::ValueTree ("session"), nullptr);
        }

        const juce::ScopedLock sl (restoreLock);
        restoredTree = tree;
        restoredCopy = copy;
    }

    // A host reads the parameters as soon as its restore returns: they take the state's values
    // now; the job applies the rest, and the same values, on the load-save thread.
    // No notification passes meanwhile: one that read a value from before the restore would
    // reach the host after it and count as an edit.
    if (isTopLevel && tree.getNumChildren() > 0)
    {
        hostGate.excludeCalls ([&] {
            const bool withSession = tree.getChildWithName ("session").isValid();
            for (auto* p : params)
                if (p->saveMode == 0 || (p->saveMode == 1 && withSession))
                    p->takeRestoredValue (tree, restoringForHost);
        });
    }

    if (onMessageThread)
        applyRestoreToTrees (tree);
    else
        handOverRestore (tree);
}

void InternalPlugin::mergeRestoredRecords (juce::ValueTree tree)
{
    applyPresetTree (tree);

    auto asset = tree.getChildWithName ("asset");
    if (asset.hasProperty ("id"))
        mergeAssetInfo (asset);
}

void InternalPlugin::applyRestoreToTrees (juce::ValueTree tree)
{
    mergeRestoredRecords (tree);
    stateTree = tree;

    if (isTopLevel)
    {
        const auto version = replyFloat (tree.getProperty ("product_version"), 0.0f);
        if (version != 8.28f)
            requestPresetInfo (false);
    }

    applyStateBroadcaster.sendChangeMessage();
}

void InternalPlugin::handOverRestore (const juce::ValueTree& tree)
{
    {
        const juce::ScopedLock sl (restoreLock);
        restoresHandedOver.add (tree);
    }
    restoresHandedOverDue = true;
    if (poster != nullptr)
        poster->postWork();
}

void InternalPlugin::finishRestoreLater (const juce::ValueTree& tree)
{
    {
        const juce::ScopedLock sl (restoreLock);
        restoreToFinish = tree;
        restoreFinishDue = true;
        restoreFinished.reset();
    }
    if (poster == nullptr)
        return;
    poster->postWork();

    // Bounded and given up when the job is asked to stop: the message thread may be waiting for
    // this job (a newer restore supersedes it), or not serving at all.
    for (int waited = 0; waited < finishWaitMs; waited += 5)
        if (restoreFinished.wait (5) || juce::Thread::currentThreadShouldExit())
            break;
}

void InternalPlugin::finishRestore()
{
    juce::ValueTree tree;
    {
        const juce::ScopedLock sl (restoreLock);
        tree = std::exchange (restoreToFinish, {});
        restoreFinishDue = false;
    }

    if (! tree.isValid())
        return;

    if (getPresetName() == currentPresetName)
        setOwned (true);
    setDirty (false);
    forgetRestoredState (tree);
    restoreFinished.signal();
}

void InternalPlugin::takeRestoreWork (bool waitForJobs)
{
    // A job's end first: it belongs to a restore older than any handed over since.
    if (restoreFinishDue.load())
        finishRestore();

    if (! restoresHandedOverDue.load())
        return;

    // The index merge is skipped while a job holds the processor (applyPresetTree): the host's
    // restore waits for the next pass instead of losing it.
    const juce::ScopedTryLock jobLock (processorLock);
    if (waitForJobs && ! jobLock.isLocked())
    {
        if (poster != nullptr)
            poster->postWork();
        return;
    }

    juce::Array<juce::ValueTree> trees;
    {
        const juce::ScopedLock sl (restoreLock);
        trees.swapWith (restoresHandedOver);
        restoresHandedOverDue = false;
    }

    // Each restore's index and asset records are merged; only the newest one's job runs (a
    // newer state supersedes an older one's job anyway).
    for (int i = 0; i < trees.size(); ++i)
    {
        auto& tree = trees.getReference (i);
        if (i + 1 < trees.size())
            mergeRestoredRecords (tree);
        else
            applyRestoreToTrees (tree);
    }
}

bool InternalPlugin::hasPendingRestore() const
{
    const juce::ScopedLock sl (restoreLock);
    return restoredTree.isValid();
}

juce::ValueTree InternalPlugin::getPendingState() const
{
    juce::ValueTree copy;
    bool applied = false;
    {
        const juce::ScopedLock sl (restoreLock);
        if (! restoredCopy.isValid())
            return {};
        copy = restoredCopy.createCopy();
        applied = restoreToFinish.isValid() && restoreToFinish == restoredTree;
    }

    // The host sees its restored values at once and may have changed some since: the state it
    // gets back holds the values it sees (they win when the job runs, too). Once the job has
    // applied the state (its "meta" writes still to come), every value is the one it sees.
    if (isTopLevel)
    {
        for (auto* p : params)
        {
            auto* vo = p->getValueObject();
            auto child = copy.getChildWithName (p->getStateId());
            if (vo != nullptr && (applied || vo->isRestorePending()) && child.isValid())
                child.setProperty ("value", (double) vo->getValue(), nullptr);
        }
    }
    return copy;
}

void InternalPlugin::forgetRestoredState (const juce::ValueTree& applied)
{
    const juce::ScopedLock sl (restoreLock);
    if (restoredTree == applied)
    {
        restoredTree = {};
        restoredCopy = {};
    }
}

void InternalPlugin::addStateToTree (juce::ValueTree parent)
{
    // The message thread must not change the trees and parameters while they are copied. A
    // thread asked to stop while it waits for the lock gives up without writing anything.
    const juce::MessageManagerLock mml (juce::Thread::getCurrentThread());
    if (! mml.lockWasGained())
        return;

    // A module whose restored state still waits for its job writes that state.
    auto pending = getPendingState();
    parent.addChild (pending.isValid() ? pending : createStateTree (false), 0, nullptr);
}

void InternalPlugin::restoreStateFromTree (juce::ValueTree parent)
{
    loadSaveThread->supersedeStateJobs (5000);

    const auto child = parent.getChildWithName (getStateType());
    resetStateTrees();
    applyPresetTree (child);
    mergeAssetInfo (child.getChildWithName ("asset"));

    // Restored without a state of its own, or with one that holds no values (its job drops a
    // module's session and skips what is left empty), the processor keeps its values and is as
    // clean as a job would leave it: the state it reports then restores to the same bytes.
    bool holdsValues = false;
    for (const auto& c : child)
        holdsValues = holdsValues || ! c.hasType ("session");

    if (! holdsValues)
    {
        setDirty (false);
        return;
    }

    // Inside the owner's state job the module's part is applied right here, as part of that job:
    // a newer restore that supersedes the owner's job then leaves nothing of the older one queued
    // on the module's own thread to come back later.
    if (dynamic_cast<PlugLoadSave*> (juce::Thread::getCurrentThread()) != nullptr)
    {
        auto tree = child.createCopy();
        auto session = tree.getChildWithName ("session");
        if (session.isValid())
            tree.removeChild (session, nullptr);

        stateTree = tree;
        const juce::ScopedLock sl (processorLock);
        applyStateJob (tree);
        return;
    }

    applyStateTree (child.createCopy(), false);
}

void InternalPlugin::resetStateTrees()
{
    metaTree = juce::ValueTree ("meta");
    stateTree = juce::ValueTree ("state");
}

void InternalPlugin::setLoaded()
{
    if (! isTopLevel)
        return;

    // The user's preset files are indexed once the host-facing processor starts.
    if (! startRebuildRequested.exchange (true))
        requestPresetIndexRebuild();

    juce::ValueTree tree;
    {
        // A settings job may be replacing the tree on the load thread (a later prepare).
        const juce::ScopedLock treeLock (MidiLearner::getSettingsTreeLock());
        if (settingsTree.getNumProperties() != 0)
            return;

        settingsTree.setProperty ("loaded", true, nullptr);
        tree = settingsTree;
    }

    loadSaveThread->requestJob (PlugLoadSave::applySettingsMode, tree);
}

//==============================================================================
bool InternalPlugin::isDirty() const
{
    return metaTree.getProperty ("dirty", true);
}

juce::ValueTree InternalPlugin::getAssetTree()
{
    auto asset = metaTree.getChildWithName ("asset");
    if (! asset.isValid())
    {
        asset = juce::ValueTree ("asset");
        metaTree.appendChild (asset, nullptr);
    }
    return asset;
}

juce::ValueTree InternalPlugin::getPresetEntry (const juce::String& requested)
{
    auto name = requested;
    const auto current = getPresetName();
    if (name.equalsIgnoreCase (current) && name != current)
        name = current;

    for (const auto& entry : presetsTree)
        if (entry["name"].toString() == name)
            return entry;

    juce::ValueTree entry ("Preset");
    entry.setProperty ("name", name, nullptr);
    presetsTree.appendChild (entry, nullptr);
    return entry;
}

juce::ValueTree InternalPlugin::getPresetAssetTree (const juce::String& name)
{
    auto entry = getPresetEntry (name);
    auto asset = entry.getChildWithName ("asset");
    if (! asset.isValid())
    {
        asset = juce::ValueTree ("asset");
        entry.appendChild (asset, nullptr);
    }
    return asset;
}

bool InternalPlugin::isCurrentPresetAvailable()
{
    return isPresetAvailable (metaTree, sharedData->getUserId());
}

void InternalPlugin::setOwned (bool owned)
{
    if ((bool) metaTree.getProperty ("owned", false) != owned)
        metaTree.setProperty ("owned", owned, nullptr);
}

bool InternalPlugin::isAssetOwned()
{
    const auto id = getAssetId();
    if (id == -1)
        return true;

    const bool assetOwned = getAssetTree().getProperty ("owned", false);
    auto* library = sharedData->getLibraryManager();
    const bool libraryOwned = library != nullptr && library->isClipOwned (id);

    if (! assetOwned && ! libraryOwned)
        return false;

    if (! assetOwned)
        setAssetOwned (true);
    if (! libraryOwned && library != nullptr)
        library->getClip (id).setProperty ("owned", true, nullptr);
    return true;
}

void InternalPlugin::setAssetOwned (bool owned)
{
    auto asset = getAssetTree();
    if ((bool) asset.getProperty ("owned", false) != owned)
        asset.setProperty ("owned", owned, nullptr);
}
