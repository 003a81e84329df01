#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/CustomPlayHead.h"
#include "core/MidiMonitorRing.h"

#include <atomic>
#include <functional>
#include <memory>

namespace juce
{
    class AudioPluginFormatManager;
    class KnownPluginList;
} // namespace juce

class AutoUpdater;
class LibraryManager;

// The current sample rate and block size of the process, with the field names of JUCE's
// AudioDeviceManager::AudioDeviceSetup. Every host-facing processor's prepare writes them (a host
// prepares its instances on any thread), and audio threads read them: both are atomics.
struct AudioSetup
{
    juce::String outputDeviceName, inputDeviceName;
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<int> bufferSize { 512 };
    juce::BigInteger inputChannels, outputChannels;
    bool useDefaultInputChannels = true, useDefaultOutputChannels = true;
};

// The one object per process that every processor, parameter and panel shares: the signed-in
// user's data, the process settings file, the play head, the current sample rate, the MIDI
// monitor ring, the command manager and the lazily made sound library. Take it with
// getSharedData(); it dies with its last holder and the next request makes a new one.
class MySharedData : public juce::ChangeListener,
                     public juce::ApplicationCommandTarget
{
public:
    MySharedData();
    ~MySharedData() override;

    enum CommandIds
    {
        managePluginsCommand = 204,
        downloadPluginsCommand = 208
    };

    //==============================================================================
    // The user tree (message thread).
    void storeWindowSize (const juce::String& windowName, juce::Rectangle<int> bounds);
    juce::Rectangle<int> restoreWindowSize (const juce::String& windowName) const;
    juce::ValueTree getProductSettings() const;
    float getBalance() const;
    void setBalance (int balance);
    juce::String getUserName() const;
    int getUserId() const;
    bool isLoggedIn() const;
    juce::String getEmail() const; // anonymousEmail when nobody is signed in
    // Properties replace those of the same name, children are added; a password is never taken
    // (withoutPasswords), whatever the shape of the record.
    void mergeUserData (const juce::ValueTree& received);
    // Removes every property and child whose name holds "password" (any case), at any depth: a
    // server may echo the typed password anywhere in an account record.
    static void dropPasswords (juce::ValueTree tree);
    // The password of this process's last login or sign-up, held as a salted hash in memory
    // only: records merged from then on (mergeUserData, the profile's user record) drop any
    // value equal to it, at any depth, whatever its name (an echo under "pwd", or an array
    // element read as property "0"). An empty password drops no value. Message thread.
    void noteTypedPassword (const juce::String& typedPassword);
    void dropTypedPassword (juce::ValueTree tree) const;
    // A copy of an account record with no password in it, by name (dropPasswords) or by the
    // typed value (dropTypedPassword). Message thread.
    juce::ValueTree withoutPasswords (const juce::ValueTree& record) const;
    // Signs out: removes every property and every child but the editor settings records.
    void clearUserData();
    // Whether a child of the user data of that type holds editor settings (it is named after the
    // product or one of its processors).
    static bool isEditorSettingsRecord (const juce::Identifier& type);
    bool isAdminUser() const; // exact, case-insensitive match against the developer accounts
    juce::ValueTree getUserData() const { return userData; }

    static juce::String getProductName(); // "Moravel"

    // Made on first call; owned here. Any thread.
    LibraryManager* getLibraryManager();
    AutoUpdater* getAutoUpdater();

    //==============================================================================
    // Files. saveUserData writes the "user" file atomically and tells whether it worked; any
    // password the user data holds (an older version stored the typed one) is dropped first.
    juce::Result saveUserData();
    void loadUserData();
    // Installs every "*.zip" pack archive in the data folder (installArchive, refusedPackEntry)
    // and removes those installed; a refused one is kept and the data folder left as it was.
    // Staging left by an interrupted install is removed even when there is nothing to install.
    void installDownloadedPacks();
    // The tree stored under that name in midiMapsFolder; invalid when missing or unreadable.
    static juce::ValueTree loadMidiMap (const juce::String& fileName);

    static juce::File getUserFile();         // settingsFolder / "user"
    static juce::File getSettingsFileFile(); // user app data / "Quenford Software" / "Settings" / "Moravel.settings"

    //==============================================================================
    // Records a message in the MIDI monitor ring (any audio thread; see MidiMonitorRing).
    void recordMidiMessage (const juce::MidiMessage& message) noexcept { midiMonitor.record (message); }
    static constexpr int midiMonitorSize = MidiMonitorRing::size;

    //==============================================================================
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands (juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform (const InvocationInfo& info) override;

    // The maker's web site (ends in "/"); a deployment setting. The settings file's
    // "webBaseAddress" (and "apiBaseAddress" for the web service) replace the compiled defaults
    // when the shared data opens it, if they are absolute http(s) addresses.
    static void setWebSiteUrl (const juce::String& address);
    static juce::String getWebSiteUrl();

    //==============================================================================
private:
    // Waits, at construction, until the previous object of the process has been destroyed
    // completely, and marks this one alive until its own destruction has ended (it is the first
    // member, so the last one destroyed). The files the previous one writes when it goes (the
    // "user" file, the settings file, the library index) are thus read only after they are
    // written. Nothing destroyed with the shared data may ask for the shared data.
    struct InstanceTurn
    {
        InstanceTurn();
        ~InstanceTurn();
    };
    InstanceTurn instanceTurn;

public:
    juce::ValueTree userData { "userData" };
    bool debugView = false;
    std::unique_ptr<juce::AudioPluginFormatManager> formatManager;
    std::unique_ptr<juce::KnownPluginList> knownPluginList;
    MidiMonitorRing midiMonitor;
    std::unique_ptr<juce::PropertiesFile> settingsFile;
    CustomPlayHead playHead;
    AudioSetup audioSetup;
    juce::File userDirectory;
    juce::ApplicationCommandManager commandManager;
    std::unique_ptr<AutoUpdater> autoUpdater;
    std::unique_ptr<LibraryManager> libraryManager;
    juce::CriticalSection libraryManagerLock;

private:
    size_t hashOfTyped (const juce::String& text) const;
    const juce::String typedPasswordSalt { juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()) };
    size_t typedPasswordHash = 0;
    bool typedPasswordNoted = false;

    void migrateAndOpenSettingsFile();
    void applyDeploymentAddresses();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MySharedData)
};

// The process's shared data, made when none is alive. Never null. Any thread. A caller that
// finds a live object returns at once; one that has to make it first waits until the previous
// object has been destroyed completely (its files written).
std::shared_ptr<MySharedData> getSharedData();

// For the module's exit entries, which hosts call before unloading it (VST3's ModuleExit, AAX's
// ACFShutdown): when no product instance is alive, stops the background jobs left running and
// keeps the module mapped if one does not end within the bound. Does nothing inside a program.
void prepareModuleUnload();

// Makes a StyleSheet the default look and feel unless the default already is one.
void ensureStyleSheet();

// Bounds of one pack archive, whatever its size: the most entries it may declare, the most all
// its entries may unpack to, and the longest entry name, in bytes and in folders (a pack's paths
// are a few folders deep, and every check and write goes through each folder of a name).
// Tests may lower them.
struct ArchiveLimits
{
    int maxEntries = 10000;
    juce::int64 maxUnpackedBytes = (juce::int64) 1 << 30;
    int maxNameBytes = 1024;
    int maxNameFolders = 32;
};

// Asked about each entry of an archive: its relative path ("/"-separated, where it lands) and
// its name as the archive gives it; returns why the entry is refused, or nothing.
using ArchiveEntryRule = std::function<juce::String (const juce::String& relativePath, const juce::String& name)>;

// Checks every entry of a pack archive against a folder without writing anything: none may
// lead outside the folder or through a link in it, be a link, have a name made only of dots
// (such as "..."), go into the program's own "Settings" or "Library" folders or land where a
// folder stands; the archive may declare no more entries than limits allow, none a longer or
// deeper name, and all entries together no more bytes than the smaller of
// limits.maxUnpackedBytes and unpackedSizeLimit. refuseEntry, when given, may refuse any entry.
juce::Result checkArchive (const juce::File& archive, const juce::File& targetFolder, const ArchiveLimits& limits = {},
                           const ArchiveEntryRule& refuseEntry = {});

// Unpacks a pack archive into a folder: checkArchive (with refuseEntry) first, then every entry,
// each held to the size it declares. Fails without unpacking anything when an entry is refused;
// fails part-way when an entry cannot be written or holds more than it declares.
juce::Result unpackArchive (const juce::File& archive, const juce::File& targetFolder, const ArchiveLimits& limits = {},
                            const ArchiveEntryRule& refuseEntry = {});

// What installArchive did: its result, and how many files it put into the folder.
struct ArchiveInstall
{
    juce::Result result = juce::Result::ok();
    int filesMoved = 0;
};

// Installs a pack archive into a folder, both for the start-up install and the library's:
// checkArchive (with refuseEntry) against the folder, then unpackArchive into a staging folder
// inside it (the same volume), and only when every entry was unpacked whole, each file moved into
// place with one rename. A refused or broken archive leaves the folder as it was; a move that
// fails stops the install, leaving the files moved before it. One install at a time per folder,
// across processes too (a lock file beside the staging folder, waited for a few seconds); staging
// folders left by an install that never ended are removed first. Leaves the archive alone.
ArchiveInstall installArchive (const juce::File& archive, const juce::File& targetFolder, const ArchiveLimits& limits = {},
                               const ArchiveEntryRule& refuseEntry = {});

// What a downloaded pack may hold, whichever install takes it (the start-up install and the
// library's): only the content folders "Presets" (never a "User" pack folder, the user's own
// presets), "SampleBanks", "Samples" and "Downloads"; no backslash or drive letter in a name;
// no archive inside it (a ".zip" would be unpacked in turn). An ArchiveEntryRule for the data
// folder.
juce::String refusedPackEntry (const juce::String& relativePath, const juce::String& name);

// The most an archive of that many bytes may unpack to: 100 times its size, at least 16 MB, at
// most 8 GB.
juce::int64 unpackedSizeLimit (juce::int64 archiveBytes);
