#pragma once

#include "core/AudioNode.h"
#include "core/MidiParam.h"
#include "core/PlugLoadSave.h"
#include "core/PostedWork.h"
#include "core/ProcessorLife.h"
#include "web/API_Adaptor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

class MySharedData;
class Preset_Scanner;

// The base of every processor: the product the host sees and each module embedded in it. Gives
// them the base parameters ("Enabled", "Gain", "Mix", "Live"), an ordered parameter array shared
// with the host, the state trees, a load-save thread, preset handling, MIDI learn and automation,
// the dry/wet stage with the output stage, meters and CPU-load measurement, and a panel factory.
//
// Exactly one processor per plug-in instance is host-facing (isTopLevel): the one the factory
// made. Embedded modules run the same code without the host-facing steps.
//
// Threads: construction, destruction, listeners and posted work on the message thread; the
// audio path on the host's audio thread, which never locks, allocates, writes a tree or waits;
// state and settings jobs on the load-save thread under processorLock.
// The first part of every product processor to be made and the last to go: it owns the
// processor's life, and marks it gone once nothing else of the processor is left (its
// broadcasters and parameters, with which panels may still be registered, included). When that
// happens off the message thread it posts the close of the windows that recorded the processor.
struct ProcessorLifeKeeper
{
    ~ProcessorLifeKeeper();
    const std::shared_ptr<ProcessorLife> life = std::make_shared<ProcessorLife>();
};

class InternalPlugin : private ProcessorLifeKeeper,
                       public juce::AudioPluginInstance,
                       public juce::Value::Listener,
                       public juce::ChangeBroadcaster,
                       public ObjectWithParamArray,
                       public juce::ChangeListener,
                       public juce::ValueTree::Listener,
                       public juce::AudioProcessorParameter::Listener,
                       private LoadSaveJobRunner
{
public:
    explicit InternalPlugin (const BusesProperties& buses);
    ~InternalPlugin() override;

    //==============================================================================
    // JUCE operations
    const juce::String getName() const override { return "Plugin"; }
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; } // the one program
    void setCurrentProgram (int) override {}
    // The current preset's name, or the processor's when none is loaded: hosts list it.
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override {}

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    const juce::String getParameterName (int index) override;
    const juce::String getInputChannelName (int channelIndex) const override { return juce::String (channelIndex + 1); }
    const juce::String getOutputChannelName (int channelIndex) const override { return juce::String (channelIndex + 1); }
    void fillInPluginDescription (juce::PluginDescription& description) const override;

    //==============================================================================
    // Own virtual operations
    virtual bool isLoading() const;
    virtual bool isSaving() const;
    virtual void prepare (double sampleRate, int blockSize) = 0;
    virtual void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) = 0;
    virtual bool isCurrentPresetAvailable();
    virtual void setOwned (bool owned);
    virtual bool isAssetOwned();
    virtual void setAssetOwned (bool owned);
    virtual void voidHook() {}
    virtual std::unique_ptr<juce::Component> createProcessorPanel() = 0;
    virtual std::unique_ptr<juce::Component> createExtraPanel();
    virtual void stringHook (juce::String) {}
    virtual void treeHook (juce::ValueTree) {}
    virtual void replyHook (ApiReply) {}
    virtual void secondReplyHook (ApiReply) {}
    virtual void loadSettings();
    virtual void saveSettings();
    virtual void restoreSubStates (juce::ValueTree) {}
    virtual void addSubStates (juce::ValueTree) {}
    virtual void restoreSession (juce::ValueTree) {}
    virtual void writeSession (juce::ValueTree) {}

    //==============================================================================
    // Lifecycle
    void postConstruct();
    void markTopLevel();
    bool isHostFacing() const noexcept { return isTopLevel.load(); }
    // Ended first thing in the destruction, on whatever thread; windows and panels that keep a
    // pointer into the processor hold a copy and touch it only inside a use of it.
    std::shared_ptr<ProcessorLife> getLife() const { return life; }
    static int getProductVersionNumber() { return 828; }

    // The load-save thread runs a job or has one waiting: the audio block is silent.
    bool isSuspended() const noexcept;

    // A restore of the state is under way: given and not yet applied by its job, or applied and
    // its parameter notifications not all delivered. Changes meanwhile are no edits. Message
    // thread.
    virtual bool isRestoringState() const;

    // The "Preset Searching" thread (presets/PresetSearcher.h).
    class PresetSearcher;

    //==============================================================================
    // State tree and host chunk
    void readStateData (const void* data, int sizeInBytes, bool keepSession);
    juce::ValueTree createStateTree (bool withSession);
    void applyStateTree (juce::ValueTree tree, bool keepSession);
    void applyXmlState (const juce::XmlElement& xml, bool keepSession);
    void addStateToTree (juce::ValueTree parent);
    void restoreStateFromTree (juce::ValueTree parent);
    juce::Identifier getStateType() const;
    void resetStateTrees();
    void setLoaded();
    bool isDirty() const;
    juce::ValueTree getAssetTree();
    juce::ValueTree getPresetEntry (const juce::String& name);
    juce::ValueTree getPresetAssetTree (const juce::String& name);

    //==============================================================================
    // Presets (local files)
    juce::String getPresetName() const;
    juce::ValueTree getMetaTree() const { return metaTree; }
    void setDirty (bool dirty);
    void setLive (bool live);
    void loadPresetByName (const juce::String& name);
    void nextPreset();
    void previousPreset();
    void loadPresetAtIndex (int index);
    juce::StringArray getPresetList();
    // Message thread: binds the presets tree to the product's index in the sound library, adds
    // the names of the preset files to the list; unless onlyList, the "Preset Searching" thread
    // reads the files and the index is rebuilt from them when it answers.
    void buildPresetList (bool onlyList);

    // Message thread: binds the given tree as the presets tree and sends the change message.
    void setPresetIndex (juce::ValueTree index);

    // Message thread: the product's packs tree in the sound library, each pack folder listed
    // with its presets ("presets" / "preset" with "name") as they are on disk now.
    juce::ValueTree getPresetTree();

    // Message thread: merges the file's record into its index entry, moves a loose file (one
    // directly in the product folder) into its pack's folder ("User" when it names none or a
    // refused one) and rebuilds the list. A file that does not parse loses its entry and, only
    // when loose (a broken download), the file; one in a pack folder is kept.
    void importPresetFile (const juce::File& file);

    // Message thread: imports the newest file of that name, when there is one, and sends the
    // change message.
    void installDownloadedPreset (const juce::String& name);

    // The searcher's answer (message thread): the preset names found, which join the list, and
    // the newest request they answer; program-change steps that waited for it are taken now.
    void presetIndexRebuilt (const juce::StringArray& names, int answeredRequest);
    void presetIndexAnswered() noexcept; // any thread: the searcher has an answer
    std::atomic<bool> presetIndexAnswerDue { false };
    // Message thread: no index rebuild runs, is due or has an answer waiting to be taken.
    bool isPresetIndexSettled() const;

    // Any thread, lock-free: the presets folder may have changed (a start, a save). The index is
    // rebuilt from the files (buildPresetList (false)) on the message thread, once the library
    // has read the stored index, so that stored entries whose files are gone are dropped too.
    void requestPresetIndexRebuild() noexcept;

    // Program-change steps that wait for the searcher's answer (message thread).
    bool hasPresetStepsWaiting() const noexcept { return ! stepsAwaitingIndex.isEmpty(); }
    // Message thread: asks this processor's web client for the preset's download unless one of
    // that name is already under way in the process.
    void setCurrentPresetName (const juce::String& name);
    void applyPresetTree (juce::ValueTree record);
    int getAssetId();
    // Message thread: merges a clip record of the current preset's asset and fetches its audio
    // into the cache when it is not there.
    void mergeAssetInfo (juce::ValueTree asset);
    // Message or scanner thread: asks for the current preset's asset record by its "id"; with
    // wait, merges this request's own reply. The asset is left as it is until a reply merges.
    void requestAssetInfo (bool wait);
    // The asset's first link; a store link is refreshed at most once per asset while its
    // preset is current.
    juce::URL getAssetLink();
    // The local cache file of getAssetLink; File() when there is no link.
    juce::File getLocalAssetFile();
    void requestPresetInfo (bool flag);
    void requestUserData();
    // Message thread: handles and removes the replies of this processor's web client.
    void handleApiResponses();
    // Message thread: the product's pack folders and the packs tree's names, sorted naturally.
    juce::StringArray getPackNames();
    // Message thread: the preset names of one pack folder (the product folder for ""), sorted.
    juce::StringArray getPackPresetNames (const juce::String& pack);
    juce::File getProductPresetsFolder() const;
    juce::File findPresetFile (const juce::String& name) const;
    juce::ValueTree parsePresetFile (const juce::File& file) const;

    // What a preset save did. Refused names and failed writes change no file.
    enum class SaveOutcome
    {
        saved,
        skippedWhileLoading, // a settings or state job runs: nothing changed
        noNameOrState,       // "meta" names no preset, or the state is empty: no file
        nameRefused,         // the name cannot be a file name: no file
        writeFailed          // every file as it was
    };

    // Content scanner jobs (presets/Preset_Scanner.h), owned here (kept after their job ends)
    // and stopped first thing at destruction. Message thread: starts a new job of that mode.
    void startPresetScanner (int mode);
    int getNumPresetScanners() const noexcept { return (int) presetScanners.size(); }
    Preset_Scanner* getPresetScanner (int index) const { return presetScanners[(size_t) index].get(); }

    //==============================================================================
    // Saves the current state as the preset named by "meta" into its pack folder, then removes
    // the preset's other copies. Load-save thread, message thread or a scanner's thread.
    SaveOutcome savePreset();
    void setFavouriteName (int slot, const juce::String& name);
    juce::String getFavouriteName (int slot);

    // The settings file of this processor in the "Midi Maps" folder.
    juce::File getSettingsFile() const;

    //==============================================================================
    // Listeners
    void parameterValueChanged (int parameterIndex, float newValue) override;
    void parameterGestureChanged (int parameterIndex, bool gestureIsStarting) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeParentChanged (juce::ValueTree& tree) override;
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;
    void valueChanged (juce::Value&) override {}
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    //==============================================================================
    // Members, in construction order.
    AudioNode audioNode;
    std::shared_ptr<MySharedData> sharedData;
    std::atomic<float> midiInputActivity { 0.0f };
    std::atomic<int> paramsWithAutomators { 0 }; // registered parameters that have one (see MidiParam::setOwner)
    std::atomic<float> midiOutputActivity { 0.0f };
    juce::String awaitedPresetName;
    juce::StringArray presetRecordsAskedAgain; // names whose missing record was asked for again
    juce::String assetRefreshPreset;           // the preset and asset whose link was refreshed
    int assetRefreshId = -1;
    juce::ChangeBroadcaster applyStateBroadcaster;
    juce::ChangeBroadcaster savePresetBroadcaster;
    bool presetListBuilt = false;
    // The share of its block's duration that the last timed block took (audio thread writes).
    std::atomic<float> cpuLoad { 0.0f };
    // Audio thread only: samples of short blocks since the last timed one (see processBlock).
    int untimedLoadSamples = 0;
    static constexpr int loadTimingRun = 256;
    std::atomic<bool> isTopLevel { false };
    juce::Array<int> gestureParameters;
    bool armToRec = false;
    int lastProgramNumber = -1;
    std::unique_ptr<PlugLoadSave> loadSaveThread;
    std::unique_ptr<PresetSearcher> presetSearcher;
    juce::CriticalSection processorLock;
    juce::ValueTree packsTree { "packs" };
    juce::ValueTree presetsTree { "presets" };
    juce::ValueTree metaTree { "meta" };
    juce::ValueTree stateTree { "state" };
    juce::ValueTree settingsTree { "settings" };
    juce::StringArray presetList;
    juce::StringArray favouritePresets;
    bool loadsDefaultPreset = true;
    // Whether the search panels show their search-mode button (nothing in this product sets it).
    bool showSearchModeButton = false;
    const juce::String currentPresetName { "Default" };
    std::atomic<bool> stateRestored { false };
    int pluginId = -1;
    API_Adaptor apiAdaptor;
    MidiParam enabledParam;
    MidiParam gainParam;
    MidiParam mixParam;
    juce::AudioBuffer<float> dryBuffer;
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> wetSmoother { 0.0f };
    MidiParam liveParam;
    juce::String busyText;
    float busyProgress = 0.0f;

    // The dry/wet stage (host-facing processors only, audio thread): mixes towards `target`, the
    // wet share read before the block ran (dryWetTarget), then applies the output stage.
    void applyDryWet (juce::AudioBuffer<float>& buffer, float target);
    float dryWetTarget() const;
    void processMidiAndAutomation (int numSamples, juce::MidiBuffer& midi);

protected:
    // Stops the load-save jobs and the preset searcher and waits until they have returned (never
    // killed). The jobs call into the concrete processor (restoreSubStates, loadSettings, ...),
    // whose members go before this base's destructor runs: every concrete processor's
    // destructor calls this first. Calling it again does nothing more.
    void stopThreadsBeforeDestruction();

    // MIDI activity of a block: the level of its last event that has one, smoothed.
    static float updateActivity (float activity, bool hasEvents, float level) noexcept;
    static bool levelOfEvent (const juce::MidiMessage& message, float& level) noexcept;

private:
    void runLoadSaveJob (int mode, juce::ValueTree jobTree) override;
    void applyStateJob (juce::ValueTree tree);
    void applySettingsJob (juce::ValueTree tree);
    // Runaway channels (NaN, infinity or above about +26 dBFS): found with the vectorised meter
    // pass as a bit per channel of the first 32, then silenced; channels from `covered` on, which
    // the bits do not cover, are checked here.
    static unsigned findRunawayChannels (const juce::AudioBuffer<float>& buffer) noexcept;
    void muteRunawayChannels (juce::AudioBuffer<float>& buffer, unsigned runaway, int covered) noexcept;
    // Whether a block mixed towards `target` is the wet signal alone (no dry copy needed).
    bool isFullyWet (float target) const noexcept;
    void passMidiThrough (juce::MidiBuffer& midi, int numSamples) noexcept;
    void postPresetStep (int step) noexcept;
    void runAutomator (MidiParam& parameter, int numSamples) noexcept;
    void performPostedProcessorWork();
    void takePresetSearchAnswer();
    void bindPresetIndex();
    void performPostedPresetWork();
    void forgetRestoredState (const juce::ValueTree& applied);
    juce::ValueTree getPendingState() const;
    bool hasPendingRestore() const;

    // The part of a restore that writes shared trees (the preset index, "meta") and starts its
    // job: the message thread's. A host restores on any thread; what it leaves for the message
    // thread waits in restoresHandedOver, oldest first, under restoreLock.
    void applyRestoreToTrees (juce::ValueTree tree);
    void mergeRestoredRecords (juce::ValueTree tree); // its index entry and asset only
    void handOverRestore (const juce::ValueTree& tree);
    // Message thread: a preset load runs, and whether it has asked for the preset's record yet
    // (requestPresetInfo).
    bool presetLoadRunning = false;
    bool presetRecordAskedInLoad = false;
    juce::Array<juce::ValueTree> restoresHandedOver;
    std::atomic<bool> restoresHandedOverDue { false };

    // A state job of the host-facing processor leaves its "meta" writes (owned, clean) to the
    // message thread, and the restore counts as pending until they are made. The job waits for
    // them up to finishWaitMs (or until asked to stop), so that a processor whose job has ended
    // has its "meta" final; a message thread that does not serve meanwhile finds them posted.
    // restoreToFinish is guarded by restoreLock.
    void finishRestoreLater (const juce::ValueTree& tree);
    void finishRestore();
    juce::ValueTree restoreToFinish;
    std::atomic<bool> restoreFinishDue { false };
    juce::WaitableEvent restoreFinished;
    static constexpr int finishWaitMs = 500;

    // Message thread: what a job and host restores left for it, in the order they came. With
    // waitForJobs, host restores wait while a job holds processorLock (their index merge would be
    // skipped) and are taken on a later pass.
    void takeRestoreWork (bool waitForJobs);

    // Work other threads (the audio thread, the host's, the load thread) hand to the message
    // thread without locking or allocating.
    struct AudioThreadPoster : public PostedWorkTarget
    {
        explicit AudioThreadPoster (InternalPlugin& o) : owner (o) {}
        ~AudioThreadPoster() override { stopPostedWork(); }
        void performPostedWork() override { owner.performPostedProcessorWork(); }
        InternalPlugin& owner;
    };

    // Block copies of the incoming MIDI, sized in prepareToPlay.
    juce::MidiBuffer workingMidi;
    juce::MidiBuffer learnMidi;

    // Program-change steps (+1 next, -1 previous) and the first-block preset load.
    juce::AbstractFifo presetStepFifo { 64 };
    int presetSteps[64] {};

    // Steps taken from the queue above, each with the re-index request it waits for: a preset
    // saved or added since the list was built is stepped to too. Message thread.
    struct AwaitingStep
    {
        int step;
        int request;
    };
    juce::Array<AwaitingStep> stepsAwaitingIndex;
    int presetIndexRequests = 0;

    // A rebuild asked for by requestPresetIndexRebuild and not begun yet; the start's is asked
    // for once.
    std::atomic<bool> presetIndexRebuildDue { false };
    std::atomic<bool> startRebuildRequested { false };
    // The library, once the host-facing processor listens to it for pack installs (message
    // thread), and the install count its index has followed.
    juce::ChangeBroadcaster* heardLibrary = nullptr;
    int followedPackInstalls = 0;
    void libraryChanged();
    void beginDuePresetIndexRebuild();
    std::atomic<bool> defaultPresetLoadPosted { false };

    // Whether "meta" names a preset, for the audio thread, which must not read the tree. Kept up
    // to date by the tree listener on whichever thread changes "meta".
    std::atomic<bool> presetNamed { false };
    void refreshPresetNamed();

    // State jobs that have written parameters and whose host notifications have not all been
    // delivered yet: while there are any, a change never marks the preset dirty. Each job that
    // counts itself in posts exactly one count out, however it ends.
    std::atomic<int> restoresInFlight { 0 };
    std::atomic<int> restoresEnded { 0 };
    std::atomic<bool> restoredDisplayDue { false };
    void endRestore (bool applied);

    // The state most recently restored, until its job has applied it: what the host gets back
    // if it asks for the state meanwhile.
    juce::CriticalSection restoreLock;
    juce::ValueTree restoredTree;
    juce::ValueTree restoredCopy;

    std::unique_ptr<AudioThreadPoster> poster;

    std::vector<std::unique_ptr<Preset_Scanner>> presetScanners;
    void stopPresetScanners();

    // Open while the host has the processor prepared: calls into the host from the message
    // thread pass it. What is held meanwhile is delivered when it opens.
    HostGate hostGate;
    std::atomic<bool> heldNotificationsDue { false };
    std::atomic<bool> hostDisplayUpdateHeld { false };
    void deliverHeldHostNotifications();

    // Tells the host that the processor's display changed, through the gate; held while it is
    // shut. Message thread.
    void tellHost (const ChangeDetails& details);

    JUCE_DECLARE_WEAK_REFERENCEABLE (InternalPlugin)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InternalPlugin)
};
