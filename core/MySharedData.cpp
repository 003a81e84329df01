#include "core/MySharedData.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/AtomicFile.h"
#include "core/Constants.h"
#include "core/CrashLog.h"
#include "core/PluginWindows.h"
#include "platform/ModulePin.h"
#include "presets/LibraryManager.h"
#include "ui/toolkit/StyleSheet.h"
#include "web/API_Adaptor.h"
#include "web/AutoUpdater.h"
#include "core/ReplyValues.h"
#include "core/WorkerThread.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace
{
    struct SharedDataHolder
    {
        // Guards `current` only, so a caller that finds a live object is never held.
        juce::SpinLock lock;
        std::weak_ptr<MySharedData> current;

        // Held while a new object is made. Making one waits until the previous object has been
        // destroyed completely (which can take seconds) and then reads files: callers that need
        // the new object block here instead of spinning.
        std::mutex makeLock;

        std::shared_ptr<MySharedData> live()
        {
            const juce::SpinLock::ScopedLockType sl (lock);
            return current.lock();
        }
    };

    SharedDataHolder& sharedDataHolder()
    {
        static SharedDataHolder holder;
        return holder;
    }

    // Whether a MySharedData is alive or still being destroyed. The holder's weak pointer
    // expires before the destructor runs, so it cannot tell.
    struct InstanceState
    {
        std::mutex lock;
        std::condition_variable ended;
        bool alive = false;
    };

    InstanceState& instanceState()
    {
        static InstanceState state;
        return state;
    }

    // Developer accounts that see the admin items (a deployment setting).
    const char* const adminAccounts[] = {
        "jonas.quenford",
        "dev@quenford.example",
        "admin@quenford.example",
        "qa@quenford.example",
        "support@quenford.example",
    };

    struct WebSite
    {
        juce::SpinLock lock;
        juce::String address { "https://www.quenford.example/" };
    };

    WebSite& webSite()
    {
        static WebSite w;
        return w;
    }
} // namespace

std::shared_ptr<MySharedData> getSharedData()
{
    auto& holder = sharedDataHolder();

    if (auto live = holder.live())
        return live;

    const std::lock_guard<std::mutex> ml (holder.makeLock);

    // Another caller may have made one while this one waited.
    if (auto live = holder.live())
        return live;

    auto made = std::make_shared<MySharedData>();

    const juce::SpinLock::ScopedLockType sl (holder.lock);
    holder.current = made;
    return made;
}

void prepareModuleUnload()
{
    if (! isInLoadableModule())
        return;

    // Held throughout, so that no instance starts jobs while they are being stopped.
    auto& state = instanceState();
    const std::lock_guard<std::mutex> sl (state.lock);

    // An instance still alive would lose its jobs; a host unloading the module under it is
    // beyond help, and the end of the process still waits for them.
    if (! state.alive)
        WorkerThread::stopJobsBeforeUnload();
}

//==============================================================================
MySharedData::InstanceTurn::InstanceTurn()
{
    auto& state = instanceState();
    std::unique_lock<std::mutex> sl (state.lock);
    state.ended.wait (sl, [&state] { return ! state.alive; });
    state.alive = true;
}

MySharedData::InstanceTurn::~InstanceTurn()
{
    // The last product instance has let go: a host may unload the module from now on, and
    // deciding inside the unload would be too late. Still marked alive, so no new instance
    // starts jobs meanwhile.
    if (isInLoadableModule())
        WorkerThread::stopJobsBeforeUnload();

    auto& state = instanceState();
    const std::lock_guard<std::mutex> sl (state.lock);
    state.alive = false;
    state.ended.notify_all();
}

MySharedData::MySharedData()
    : formatManager (std::make_unique<juce::AudioPluginFormatManager>())
    , knownPluginList (std::make_unique<juce::KnownPluginList>())
{
    juce::LookAndFeel::setDefaultLookAndFeel (new StyleSheet());

    userDirectory = juce::File::getSpecialLocation (juce::File::userDesktopDirectory);

    audioSetup.sampleRate = 44100.0;
    audioSetup.bufferSize = 512;

    commandManager.registerAllCommandsForTarget (this);
    commandManager.setFirstCommandTarget (this);

    migrateAndOpenSettingsFile();
    applyDeploymentAddresses();

    autoUpdater = std::make_unique<AutoUpdater>();

    knownPluginList->addChangeListener (this);

    installCrashLog();

    loadUserData();
    installDownloadedPacks();
}

MySharedData::~MySharedData()
{
    autoUpdater.reset();
    knownPluginList->removeChangeListener (this);

    saveUserData();

    if (settingsFile != nullptr)
    {
        const juce::ScopedLock sl (settingsFile->getLock());
        settingsFile->saveIfNeeded();
    }

    // The library writes its index files when it goes, before the command manager.
    libraryManager.reset();
}

//==============================================================================
void MySharedData::storeWindowSize (const juce::String& windowName, juce::Rectangle<int> bounds)
{
    auto child = userData.getChildWithName (reduceToIdentifier (windowName));
    if (! child.isValid())
        return;

    child.setProperty ("width", bounds.getWidth(), nullptr);
    child.setProperty ("height", bounds.getHeight(), nullptr);
}

juce::Rectangle<int> MySharedData::restoreWindowSize (const juce::String& windowName) const
{
    const auto child = userData.getChildWithName (reduceToIdentifier (windowName));
    return { 0, 0, replyInt (child, "width", 0), replyInt (child, "height", 0) };
}

juce::ValueTree MySharedData::getProductSettings() const
{
    return userData.getChildWithName (reduceToIdentifier (getProductName()));
}

float MySharedData::getBalance() const
{
    if (getUserId() != -1 && userData.hasProperty ("balance"))
        return replyFloat (userData.getProperty ("balance"), 0.0f);

    return 0.0f;
}

void MySharedData::setBalance (int balance)
{
    userData.setProperty ("balance", balance, nullptr);
}

juce::String MySharedData::getUserName() const
{
    if (userData.hasProperty ("name"))
        return userData.getProperty ("name").toString();
    if (userData.hasProperty ("user_name"))
        return userData.getProperty ("user_name").toString();
    return {};
}

int MySharedData::getUserId() const
{
    return replyInt (userData, "id", -1);
}

bool MySharedData::isLoggedIn() const
{
    return getUserId() != -1;
}

juce::String MySharedData::getEmail() const
{
    return userData.hasProperty ("email") ? userData.getProperty ("email").toString() : anonymousEmail;
}

void MySharedData::mergeUserData (const juce::ValueTree& received)
{
    const auto record = withoutPasswords (received);
    for (int i = 0; i < record.getNumProperties(); ++i)
    {
        const auto name = record.getPropertyName (i);
        userData.setProperty (name, record.getProperty (name), nullptr);
    }

    for (const auto& child : record)
        userData.appendChild (child.createCopy(), nullptr);
}

void MySharedData::dropPasswords (juce::ValueTree tree)
{
    const auto isPassword = [] (const juce::Identifier& name) { return name.toString().containsIgnoreCase ("password"); };

    for (int i = tree.getNumProperties(); --i >= 0;)
        if (const auto name = tree.getPropertyName (i); isPassword (name))
            tree.removeProperty (name, nullptr);

    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        if (isPassword (tree.getChild (i).getType()))
            tree.removeChild (i, nullptr);
        else
            dropPasswords (tree.getChild (i));
    }
}

size_t MySharedData::hashOfTyped (const juce::String& text) const
{
    return std::hash<std::string> {} ((typedPasswordSalt + text).toStdString());
}

void MySharedData::noteTypedPassword (const juce::String& typedPassword)
{
    typedPasswordNoted = typedPassword.isNotEmpty();
    typedPasswordHash = typedPasswordNoted ? hashOfTyped (typedPassword) : 0;
}

void MySharedData::dropTypedPassword (juce::ValueTree tree) const
{
    if (! typedPasswordNoted)
        return;

    for (int i = tree.getNumProperties(); --i >= 0;)
        if (const auto name = tree.getPropertyName (i); hashOfTyped (tree[name].toString()) == typedPasswordHash)
            tree.removeProperty (name, nullptr);

    for (auto child : tree)
        dropTypedPassword (child);
}

juce::ValueTree MySharedData::withoutPasswords (const juce::ValueTree& record) const
{
    auto copy = record.createCopy();
    dropPasswords (copy);
    dropTypedPassword (copy);
    return copy;
}

bool MySharedData::isEditorSettingsRecord (const juce::Identifier& type)
{
    // The product and the processors inside it, by their getName (the records storeWindowSize
    // writes and the product's colour scheme). Spelled out here: the core knows no module.
    static const juce::StringArray names { getProductName(), "Plugin", "Graphic Equalizer", "FFT Processor",
                                           "Compressor", "AutoFilter", "LFO" };

    for (const auto& name : names)
        if (type.toString() == reduceToIdentifier (name))
            return true;

    return false;
}

void MySharedData::clearUserData()
{
    // Signing in or out ends the account, not the editor: window sizes and colours stay.
    userData.removeAllProperties (nullptr);

    for (int i = userData.getNumChildren(); --i >= 0;)
        if (! isEditorSettingsRecord (userData.getChild (i).getType()))
            userData.removeChild (i, nullptr);
}

bool MySharedData::isAdminUser() const
{
    const auto email = getEmail().trim();

    for (const auto* account : adminAccounts)
        if (email.equalsIgnoreCase (account))
            return true;

    return false;
}

juce::String MySharedData::getProductName()
{
    return ::getProductName();
}

LibraryManager* MySharedData::getLibraryManager()
{
    while (! libraryManagerLock.tryEnter())
        juce::Thread::sleep (100);

    if (libraryManager == nullptr)
        libraryManager = std::make_unique<LibraryManager>();

    auto* result = libraryManager.get();
    libraryManagerLock.exit();
    return result;
}

AutoUpdater* MySharedData::getAutoUpdater()
{
    if (autoUpdater == nullptr)
        autoUpdater = std::make_unique<AutoUpdater>();

    return autoUpdater.get();
}

//==============================================================================
void MySharedData::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != knownPluginList.get())
        return;

    if (auto xml = knownPluginList->createXml())
    {
        const auto text = xml->toString();
        const auto result = writeFileAtomically (userDataFolder.getChildFile ("plugins_nonNative.xml"), [&text] (juce::OutputStream& out) {
            return out.writeText (text, false, false, "\r\n");
        });

        if (result.failed())
            juce::Logger::writeToLog ("Plug-in list not saved: " + result.getErrorMessage());
    }
}

void MySharedData::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.add (managePluginsCommand);
    commands.add (downloadPluginsCommand);
}

void MySharedData::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (commandID == managePluginsCommand)
        result.setInfo ("Manage Plugins", "Manage the plugin list", "General", 0);
    else if (commandID == downloadPluginsCommand)
        result.setInfo ("Download Plugins", {}, "General", 0);
}

bool MySharedData::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case managePluginsCommand:
            new PluginListWindow(); // shows itself and deletes itself when closed
            return true;

        case downloadPluginsCommand:
            juce::URL (getWebSiteUrl() + "products/").launchInDefaultBrowser();
            return true;

        default:
            return false;
    }
}

void MySharedData::applyDeploymentAddresses()
{
    // A missing or unusable key leaves the address as it was.
    const juce::ScopedLock sl (settingsFile->getLock());

    const auto api = API_Adaptor::usableBaseAddress (settingsFile->getValue ("apiBaseAddress"));
    if (api.isNotEmpty())
        API_Adaptor::setBaseUrl (api);

    const auto web = API_Adaptor::usableBaseAddress (settingsFile->getValue ("webBaseAddress"));
    if (web.isNotEmpty())
        setWebSiteUrl (web);
}

void MySharedData::setWebSiteUrl (const juce::String& address)
{
    auto& w = webSite();
    const juce::SpinLock::ScopedLockType sl (w.lock);
    w.address = address;
}

juce::String MySharedData::getWebSiteUrl()
{
    auto& w = webSite();
    const juce::SpinLock::ScopedLockType sl (w.lock);
    return w.address;
}
