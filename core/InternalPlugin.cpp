#include "core/InternalPlugin.h"

#include "core/Constants.h"
#include "core/MySharedData.h"
#include "core/PluginWindows.h"
#include "core/ProcessorSettingsFile.h"
#include "presets/PresetSearcher.h"
#include "presets/Preset_Scanner.h"
#include "ui/editor/AP_Editor.h"
#include "ui/toolkit/SettingsWindow.h"
#include "ui/toolkit/StyleSheet.h"


namespace
{
    // Asked for the signed-in user's record once per process.
    std::atomic<bool> userDataRequested { false };

    juce::Path styleSheetIcon (int index)
    {
        ensureStyleSheet();
        if (auto* sheet = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
            return sheet->getIcon (index).getPath();
        return {};
    }

    const juce::Colour enabledColour = juce::Colours::gold.withAlpha ((juce::uint8) 0x80);
    const juce::Colour liveColour { 0xFFADD8E6 };

    // Windows are the message thread's: from another thread their work is posted to it.
    void nowOrOnMessageThread (void (*work)())
    {
        if (juce::MessageManager::existsAndIsCurrentThread())
            work();
        else
            juce::MessageManager::callAsync (work);
    }
} // namespace

//==============================================================================
ProcessorLifeKeeper::~ProcessorLifeKeeper()
{
    life->end(); // already, unless the processor failed to be made
    life->markGone();
    // On the message thread its windows went at the start of the destruction.
    if (! juce::MessageManager::existsAndIsCurrentThread())
        juce::MessageManager::callAsync ([] { closeWindowsOfGoneProcessors(); });
}

//==============================================================================
InternalPlugin::InternalPlugin (const BusesProperties& buses)
    : juce::AudioPluginInstance (buses),
      sharedData (getSharedData()),
      enabledParam ("intPlugEnabled", { 0.0f, 1.0f }),
      gainParam ("Gain", { 0.0f, 1.0f }),
      mixParam ("Mix", { 0.0f, 1.0f }),
      liveParam ("live", { 0.0f, 1.0f })
{
    ensureStyleSheet();

    gainParam.setName ("Gain");
    gainParam.setPlainValue (1.0f);
    gainParam.getValueObject()->setRange (-20.0f, 20.0f);
    gainParam.setRange (-20.0f, 20.0f);
    gainParam.setUnits ("dB");

    mixParam.setName ("Mix");
    mixParam.getValueObject()->setRange (0.0f, 100.0f);
    mixParam.setRange (0.0f, 100.0f);
    mixParam.setValueQuantised (1.0f, true, 0.0);
    mixParam.setDefaultValue (1.0f);
    mixParam.setUnits ("%");

    liveParam.setName ("Live");
    liveParam.setPlainValue (0.0f);
    liveParam.buttonMode = MidiParam::toggleMode;
    liveParam.getValueObject()->shapeA = styleSheetIcon (2);
    liveParam.getValueObject()->setColour (liveColour);
    liveParam.addChangeListener (this);

    enabledParam.setName ("Enabled");
    enabledParam.setPlainValue (1.0f);
    enabledParam.getValueObject()->shapeA = styleSheetIcon (0);
    enabledParam.getValueObject()->setColour (enabledColour);
    enabledParam.buttonMode = MidiParam::toggleMode;
    enabledParam.setDefaultValue (1.0f);
    enabledParam.saveMode = 1;
    enabledParam.sendChangeMessage();

    pluginId = -1;
    loadSaveThread = std::make_unique<PlugLoadSave> (static_cast<LoadSaveJobRunner&> (*this));
    presetSearcher = std::make_unique<PresetSearcher> (*this); // not started
    loadsDefaultPreset = true;

    apiAdaptor.addChangeListener (this);
    applyStateBroadcaster.addChangeListener (this);
    savePresetBroadcaster.addChangeListener (this);
    metaTree.addListener (this);
    stateTree.addListener (this);

    userDataHandle = sharedData->userData;

    workingMidi.ensureSize (4096);
    learnMidi.ensureSize (4096);
    poster = std::make_unique<AudioThreadPoster> (*this);
}

InternalPlugin::~InternalPlugin()
{
    // Normally done by the concrete processor's destructor already.
    stopThreadsBeforeDestruction();

    if (isTopLevel)
        nowOrOnMessageThread (closeAllPluginWindows);

    masterReference.clear();

    liveParam.removeChangeListener (this);
    metaTree.removeListener (this);
    stateTree.removeListener (this);
    apiAdaptor.removeChangeListener (this);
    if (heardLibrary != nullptr)
        heardLibrary->removeChangeListener (this);
    applyStateBroadcaster.removeChangeListener (this);
    savePresetBroadcaster.removeChangeListener (this);

    if (isTopLevel)
    {
        // Popped-out panels may refer to this processor: they go with it.
        nowOrOnMessageThread (deleteDetachedWindows);
        saveSettings();
    }

    // Registered parameters belong to JUCE's parameter tree.
    params.clearQuick (false);

    presetSearcher.reset();
    loadSaveThread.reset();
}

void InternalPlugin::stopThreadsBeforeDestruction()
{
    // Windows whose panels keep this processor go first, while the whole processor (the
    // concrete one calls this first thing) is still there for their panels to let go of. On
    // another thread its life ends here instead (no panel touches it from now on; one doing so
    // right now is waited for) and the windows close at the next turn of the message loop
    // once it has gone entirely (ProcessorLifeKeeper).
    closeWindowsOf (this);

    // The content jobs reach this processor only through posted calls: they go first.
    stopPresetScanners();

    // Nothing reaches the host from now on; a call already inside it is waited for.
    hostGate.shut();

    // Cooperative: a job that does not return in time is waited for, never killed, so that
    // nothing it touches (the derived processor, settingsTree) goes before it has returned.
    presetSearcher->stop();

    loadSaveThread->shutDown();
    loadSaveThread->waitUntilStopped();

    // Posted work still to come would reach a processor that is going: it is dropped, and work
    // in progress on the message thread is waited for.
    if (poster != nullptr)
        poster.reset();
    for (auto* p : params)
        p->detachFromOwner();
}

//==============================================================================
void InternalPlugin::postConstruct()
{
    for (int i = getParameters().size(); i < params.size(); ++i)
    {
        auto* p = params[i];
        addHostedParameter (std::unique_ptr<HostedParameter> (p)); // owned by JUCE from now on
        p->setOwner (this, &hostGate, &paramsWithAutomators);
    }

    const auto email = sharedData->getEmail();
    if (email != anonymousEmail && ! userDataRequested.exchange (true))
        requestUserData();
}

void InternalPlugin::markTopLevel()
{
    isTopLevel = true;
    setLoaded();
}

bool InternalPlugin::isLoading() const { return loadSaveThread->isLoading(); }
bool InternalPlugin::isSaving() const { return loadSaveThread->isSaving(); }

bool InternalPlugin::isSuspended() const noexcept
{
    return loadSaveThread->isBusy();
}

bool InternalPlugin::isRestoringState() const
{
    return restoresInFlight.load() > 0 || hasPendingRestore();
}

std::unique_ptr<juce::Component> InternalPlugin::createExtraPanel()
{
    sharedData->debugView = true;
    return {};
}

//==============================================================================
void InternalPlugin::prepareToPlay (double sampleRate, int blockSize)
{
    const juce::ScopedLock sl (getCallbackLock());

    setRateAndBufferSizeDetails (sampleRate, blockSize);

    // Room for the dry copy of any block the host may send (a side chain included), so that the
    // audio thread's copy never allocates.
    const auto dryLength = 2 * juce::jmax (1, blockSize);
    const auto dryChannels = juce::jmax (2, getTotalNumInputChannels(), getTotalNumOutputChannels());
    if (dryBuffer.getNumChannels() != dryChannels || dryBuffer.getNumSamples() != dryLength)
        dryBuffer.setSize (dryChannels, dryLength);

    // Room for the block copies of the incoming MIDI, so that the audio thread need not grow them.
    workingMidi.ensureSize (4096);
    learnMidi.ensureSize (4096);

    audioNode.prepare (dryChannels);

    if (isTopLevel)
    {
        if (juce::PluginHostType().isBitwigStudio())
            directHostGestures = false;

        sharedData->audioSetup.sampleRate = sampleRate;
        sharedData->audioSetup.bufferSize = blockSize;
    }

    prepare (sampleRate, blockSize);

    // The host has built its side of the instance: it may hear of changes now, also of those
    // that came while it could not.
    hostGate.open();
    heldNotificationsDue = true;
    poster->postWork();
}

void InternalPlugin::deliverHeldHostNotifications()
{
    for (auto* p : params)
        p->deliverHeldHostNotification();

    if (hostDisplayUpdateHeld.exchange (false))
        tellHost (ChangeDetails().withParameterInfoChanged (true).withProgramChanged (true));
}

void InternalPlugin::tellHost (const ChangeDetails& details)
{
    if (! hostGate.pass ([&] { updateHostDisplay (details); }))
        hostDisplayUpdateHeld = true;
}

void InternalPlugin::releaseResources()
{
    hostGate.shut();
}

juce::AudioProcessorEditor* InternalPlugin::createEditor()
{
    return new AP_Editor (createProcessorPanel(), this);
}

void InternalPlugin::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    if (newPlayHead != nullptr && newPlayHead != getPlayHead())
        AudioProcessor::setPlayHead (newPlayHead);
}

bool InternalPlugin::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out && in.size() >= 1 && in.size() <= 2;
}

const juce::String InternalPlugin::getProgramName (int)
{
    const auto name = getPresetName();
    return name.isNotEmpty() ? name : getName();
}

const juce::String InternalPlugin::getParameterName (int index)
{
    if (auto* p = getParamAt (index))
        return p->getName (10);
    return {};
}

void InternalPlugin::fillInPluginDescription (juce::PluginDescription& d) const
{
    d.name = getName();
    d.descriptiveName = getName();
    d.fileOrIdentifier = getName();
    d.uniqueId = pluginId;
    d.lastFileModTime = juce::Time (0);
    d.pluginFormatName = "custom";
    d.manufacturerName = "Quenford Software";
    d.category = "Native";
    d.version = "8.2.8";
    d.numInputChannels = getTotalNumInputChannels();
    d.numOutputChannels = getTotalNumOutputChannels();
    d.isInstrument = getTotalNumInputChannels() == 0 || wrapperType == wrapperType_Standalone;
}

//==============================================================================
void InternalPlugin::parameterValueChanged (int index, float)
{
    if (index == -1 || isRestoringState() || isDirty() || isLoading() || isSaving())
        return;

    if (auto* p = getParamAt (index); p != nullptr && p->isMetaParameter())
        return;

    setDirty (true);
}

void InternalPlugin::parameterGestureChanged (int index, bool starting)
{
    if (starting)
        gestureParameters.addIfNotAlreadyThere (index);
    else
        gestureParameters.removeFirstMatchingValue (index);

    if (liveParam.getPlainValue() == 0.0f)
        return;

    const bool target = ! gestureParameters.isEmpty();
    const bool enabledOn = enabledParam.getPlainValue() != 0.0f;
    if (enabledOn == target)
        return;

    enabledParam.beginGesture();
    const auto wanted = enabledParam.getNormalisableRange().convertTo0to1 (target ? 1.0f : 0.0f);
    if (enabledParam.getNormalisedValue() != wanted)
        enabledParam.setValueQuantised (wanted, true, 0.0);
    enabledParam.endGesture();
}

void InternalPlugin::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&)
{
    sendChangeMessage();
}

void InternalPlugin::valueTreeParentChanged (juce::ValueTree&)
{
    sendChangeMessage();
}

void InternalPlugin::valueTreeRedirected (juce::ValueTree&)
{
    refreshPresetNamed();
    sendChangeMessage();
}

void InternalPlugin::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    refreshPresetNamed();

    if (isDirty() || isLoading() || isSaving())
        return;

    if (property.toString().equalsIgnoreCase ("dirty") && (bool) tree.getProperty (property))
        setDirty (true);
}

void InternalPlugin::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &applyStateBroadcaster)
        loadSaveThread->requestJob (PlugLoadSave::applyStateMode, stateTree);
    else if (source == &savePresetBroadcaster)
        loadSaveThread->requestJob (PlugLoadSave::savePresetMode, stateTree);
    else if (source == &apiAdaptor)
        handleApiResponses();
    else if (source != nullptr && source == heardLibrary)
        libraryChanged();
    else if (source == &liveParam)
    {
        const auto v = liveParam.getPlainValue();
        setLive (v != 0.0f); // a NaN also counts as on
    }
}

//==============================================================================
// Load-save jobs (on the load thread)
void InternalPlugin::runLoadSaveJob (int mode, juce::ValueTree jobTree)
{
    const juce::ScopedLock sl (processorLock);

    if (mode == PlugLoadSave::applyStateMode)
        applyStateJob (jobTree);
    else if (mode == PlugLoadSave::savePresetMode)
    {
        savePreset();
        setDirty (false);
    }
    else if (mode == PlugLoadSave::applySettingsMode)
        applySettingsJob (jobTree);
}

void InternalPlugin::applyStateJob (juce::ValueTree tree)
{
    // The job runs on this processor's load-save thread, or on its owner's inside the owner's job.
    const auto shouldExit = [] { return juce::Thread::currentThreadShouldExit(); };

    // However the job ends, the host's restored values are no longer waiting for it.
    const juce::ScopeGuard marksCleared { [this] {
        if (isTopLevel)
            for (auto* p : params)
                if (auto* vo = p->getValueObject())
                    vo->clearRestoredMark();
    } };

    if (! tree.isValid() || tree.getNumChildren() == 0 || shouldExit())
    {
        if (shouldExit())
            return;

        // A state that holds no values leaves the values as they are, and the processor as clean
        // and as owned as an applied state would: the state it then reports restores to the same
        // bytes.
        if (tree.isValid() && isTopLevel)
        {
            finishRestoreLater (tree);
            return;
        }
        if (tree.isValid())
        {
            if (getPresetName() == currentPresetName)
                setOwned (true);
            setDirty (false);
        }
        forgetRestoredState (tree);
        return;
    }

    ++restoresInFlight;
    bool applied = false;
    const juce::ScopeGuard counted { [this, &applied] { endRestore (applied); } };

    if (! isTopLevel)
        enabledParam.readState (tree);

    const auto session = tree.getChildWithName ("session");

    for (auto* p : params)
    {
        if (p->saveMode == 0 || (p->saveMode == 1 && session.isValid()))
            p->readState (tree);
    }

    if (shouldExit())
        return;

    audioNode.loadState (tree);

    if (session.isValid())
        restoreSession (session);

    restoreSubStates (tree);

    if (isTopLevel)
    {
        setLoaded();

        // "meta" may be an entry of the shared preset index: the message thread marks it owned
        // and clean, and only then is the restore no longer pending.
        finishRestoreLater (tree);
    }
    else
    {
        if (getPresetName() == currentPresetName)
            setOwned (true);
        setDirty (false);
        forgetRestoredState (tree);
    }

    sendChangeMessage();
    applied = true;
}

void InternalPlugin::endRestore (bool applied)
{
    // Counted out on the message thread, after the parameters' own notifications: they are no
    // edits.
    if (applied)
        restoredDisplayDue = true;
    ++restoresEnded;
    poster->postWork();
}

void InternalPlugin::applySettingsJob (juce::ValueTree tree)
{
    // What the settings file sets is no edit of the preset either.
    ++restoresInFlight;
    const juce::ScopeGuard counted { [this] { endRestore (false); } };

    {
        // The parameters' learners write their mappings into these trees from the message thread.
        const juce::ScopedLock treeLock (MidiLearner::getSettingsTreeLock());
        for (auto* p : params)
            if (p->saveMode == 2)
                p->loadParamState (tree);
    }

    loadSettings();
    sendChangeMessage();
}

//==============================================================================
// Settings file
juce::File InternalPlugin::getSettingsFile() const
{
    const auto name = getName();
    if (name.isEmpty() || name.containsAnyOf ("/\\") || name == "." || name == "..")
        return {};
    return midiMapsFolder.getChildFile (name);
}

void InternalPlugin::loadSettings()
{
    if (juce::Thread::currentThreadShouldExit())
        return;

    auto tree = ProcessorSettingsFile::read (getSettingsFile());
    if (! tree.isValid())
        tree = juce::ValueTree ("settings");

    // Not across the file read: the lock is the whole process's.
    const juce::ScopedLock treeLock (MidiLearner::getSettingsTreeLock());
    settingsTree = tree;

    settingsTree.setProperty ("pluginName", getName(), nullptr);

    // Its change message brings "Live" to setLive on the message thread, which also calls it
    // when the user switches it: the two would write "Enabled"'s look at once.
    liveParam.readState (settingsTree);

    armToRec = settingsTree.getProperty ("armToRec", armToRec);

    favouritePresets.clear();
    for (int i = 0; i < 10; ++i)
        favouritePresets.add (settingsTree.getProperty ("favorite" + juce::String (i), juce::String()).toString());

    // A host state restored meanwhile holds "Enabled" too, and it wins; so does a value the host
    // set itself since the instance was made.
    const bool restorePending = hasPendingRestore();

    for (auto* p : params)
    {
        if (juce::Thread::currentThreadShouldExit())
            return;

        // A parameter kept in the settings file ("Enabled") whose state the file does not hold
        // keeps its value: a first start must not switch the product's "Enabled" on.
        const auto id = p->getStateId();
        const bool keptHere = p->saveMode == 1 || p->saveMode == 2;
        if (keptHere && ((p->saveMode == 1 && (restorePending || p->wasSetByHost()))
                         || ! settingsTree.getChildWithName (id).getChildWithName (id).hasProperty ("value")))
        {
            auto node = settingsTree.getOrCreateChildWithName (id, nullptr);
            p->loadMappings (node);
            p->setInverted ((bool) node.getProperty ("inverted", false));
            continue;
        }

        p->loadParamState (settingsTree);
    }

    treeHook (settingsTree);
}

void InternalPlugin::saveSettings()
{
    juce::ValueTree toWrite;
    {
        const juce::ScopedLock treeLock (MidiLearner::getSettingsTreeLock());

        for (int i = 0; i < 10; ++i)
            settingsTree.setProperty ("favorite" + juce::String (i), favouritePresets[i], nullptr);

        liveParam.writeState (settingsTree);
        settingsTree.setProperty ("armToRec", armToRec, nullptr);

        for (auto* p : params)
            p->saveParamState (settingsTree);

        toWrite = settingsTree.createCopy(); // written without the process-wide lock
    }

    if (! toWrite.hasProperty ("pluginName"))
        return;

    const auto name = toWrite["pluginName"].toString();
    if (name.isEmpty() || name.containsAnyOf ("/\\") || name == "." || name == "..")
        return;

    ProcessorSettingsFile::write (midiMapsFolder.getChildFile (name), toWrite);
}

//==============================================================================
void InternalPlugin::startPresetScanner (int mode)
{
    auto scanner = std::make_unique<Preset_Scanner> (this);
    scanner->mode = mode;
    if (scanner->startThread())
        presetScanners.push_back (std::move (scanner));
}

void InternalPlugin::stopPresetScanners()
{
    // All are asked at once, so together they take one bound at most.
    for (auto& scanner : presetScanners)
        scanner->signalStop();
    presetScanners.clear();
}
