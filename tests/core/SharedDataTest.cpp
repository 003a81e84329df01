/*
 * Tests the single shared data object that getSharedData hands out. While any holder lives, every
 * call returns the same object. When the last holder lets go, the object saves the user tree to
 * the user file, and the next call builds a fresh object that reads that file again. The fixture
 * deletes the user file before each test, so each test starts without one. The tests also cover
 * pack archives unpacked from the user data folder, the move of an old settings file, a write that
 * fails under a file size limit in a child process, and the order between one object's save and
 * the next one's load across threads. The rest cover the user tree's accessors, sign-out, the
 * admin check, the MIDI monitor ring, the command list and MIDI map loading.
 */
#include <gtest/gtest.h>

#include "ChildTestProcess.h"
#include "TestSupport.h"
#include "core/AtomicFile.h"
#include "core/Constants.h"
#include "core/MoravelProcessor.h"
#include "core/MySharedData.h"
#include "presets/LibraryManager.h"
#include "web/API_Adaptor.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

// The plug-in's JUCE entry point, declared here so a test can build the real processor and read
// the names of its inner processors.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace SharedDataTestCases
{

namespace
{
    // The path of the user tree's file inside settingsFolder. SetUp deletes it, so every test
    // begins with no file there.
    const juce::File userFile = settingsFolder.getChildFile ("user");

    // Builds the smallest user tree the shared data accepts: a root of type "userData" that holds
    // only a name.
    juce::ValueTree userTree (const juce::String& name)
    {
        juce::ValueTree t ("userData");
        t.setProperty ("name", name, nullptr);
        return t;
    }

    // Writes a zip whose entries hold the given texts under the given paths, taken as they are, so
    // a test can include a "../" entry to check that such an archive is refused.
    void makeArchive (const juce::File& zip, const std::vector<std::pair<juce::String, juce::String>>& entries)
    {
        juce::ZipFile::Builder builder;
        for (const auto& [path, text] : entries)
            builder.addEntry (new juce::MemoryInputStream (text.toRawUTF8(), text.getNumBytesAsUTF8(), true), 0, path, juce::Time::getCurrentTime());

        // juce::FileOutputStream writes after any existing content, so an archive left by an
        // earlier run would otherwise be extended instead of replaced.
        zip.deleteFile();
        juce::FileOutputStream out (zip);
        // An ASSERT inside a void helper only returns from this helper on failure; the calling
        // test keeps running and fails later on its own checks.
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }

    struct SharedDataTest : ::testing::Test
    {
        void SetUp() override
        {
            // No network from the library's client in these tests.
            API_Adaptor::setBaseUrl ("http://127.0.0.1:9/");
            // deleteRecursively also removes a folder that a test left where the file belongs.
            userFile.deleteRecursively();
        }
    };
} // namespace

// The weak_ptr watches the object without owning it. Once it expires, the last holder's destructor
// has run, and the saved file can be checked.
TEST_F (SharedDataTest, HoldersShareOneObjectAndANewOneRereadsTheUserFile)
{
    std::weak_ptr<MySharedData> first;
    {
        auto a = getSharedData();
        auto b = getSharedData();
        EXPECT_EQ (a, b);
        first = a;

        // A missing user file is created empty and the tree starts empty.
        EXPECT_TRUE (userFile.existsAsFile());
        EXPECT_TRUE (a->userData.hasType ("userData"));
        // With nothing saved yet, the audio setup starts at 44100 Hz and 512 samples.
        EXPECT_EQ (a->audioSetup.sampleRate, 44100.0);
        EXPECT_EQ (a->audioSetup.bufferSize, 512);

        a->userData.setProperty ("email", "someone@example.com", nullptr);
    }
    EXPECT_TRUE (first.expired());

    // The last holder saved the tree, with the remembered folder.
    const auto saved = readTreeFromFile (userFile);
    EXPECT_EQ (saved.getProperty ("email").toString(), "someone@example.com");
    // The save writes "directory" even though the test never set it; with no folder remembered in
    // the file, the desktop path is what is written.
    EXPECT_EQ (saved.getProperty ("directory").toString(), juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getFullPathName());

    // Changed on disk between two lives: the next object reads the new content.
    auto changed = userTree ("Changed");
    // The product's record is a child named by reduceToIdentifier of the product name, which is
    // where getProductSettings looks for it.
    juce::ValueTree product (reduceToIdentifier (getProductName()));
    changed.appendChild (product, nullptr);
    changed.setProperty ("directory", userDataFolder.getFullPathName(), nullptr);
    ASSERT_TRUE (writeTreeAtomically (userFile, changed).wasOk());

    auto c = getSharedData();
    EXPECT_EQ (c->getUserName(), "Changed");
    EXPECT_EQ (c->userDirectory, userDataFolder);
    // Both sides are widened from the float 8.28f, so the check matches a value stored as a float,
    // which is not the same double as the decimal 8.28.
    EXPECT_EQ ((double) c->getProductSettings().getProperty ("version"), (double) 8.28f);
}

// A zero-byte file gives an empty "userData" tree, and getEmail then falls back to anonymousEmail.
TEST_F (SharedDataTest, AnEmptyUserFileGivesAnEmptyTree)
{
    userFile.getParentDirectory().createDirectory();
    userFile.replaceWithText ({});
    auto data = getSharedData();
    EXPECT_TRUE (data->userData.hasType ("userData"));
    EXPECT_EQ (data->userData.getNumProperties(), 0);
    EXPECT_EQ (data->getEmail(), anonymousEmail);
}

// There are three archives. One is unpacked and removed. One is refused as a whole because an
// entry climbs out of the folder. One is ignored because its extension is upper case.
TEST_F (SharedDataTest, PackArchivesAreUnpackedAndRemovedUnlessRefused)
{
    const auto good = userDataFolder.getChildFile ("good.zip");
    const auto evil = userDataFolder.getChildFile ("evil.zip");
    const auto upper = userDataFolder.getChildFile ("upper.ZIP");
    makeArchive (good, { { "Presets/Pack One/a.fx", "first" }, { "Presets/Pack One/b.fx", "second" } });
    makeArchive (evil, { { "Presets/ok.fx", "fine" }, { "../escaped.txt", "outside" } });
    makeArchive (upper, { { "upper.txt", "x" } });

    {
        // The archives are handled while the object is built, and the scope ends it at once, so
        // the checks below see the finished result.
        auto data = getSharedData();
    }

    EXPECT_EQ (userDataFolder.getChildFile ("Presets/Pack One/a.fx").loadFileAsString(), "first");
    EXPECT_EQ (userDataFolder.getChildFile ("Presets/Pack One/b.fx").loadFileAsString(), "second");
    EXPECT_FALSE (good.exists());

    // Refused whole: nothing of it unpacked, nothing outside written, the archive kept.
    EXPECT_TRUE (evil.existsAsFile());
    EXPECT_FALSE (userDataFolder.getChildFile ("Presets/ok.fx").exists());
    EXPECT_FALSE (userDataFolder.getParentDirectory().getChildFile ("escaped.txt").exists());

    EXPECT_TRUE (upper.existsAsFile());
    EXPECT_FALSE (userDataFolder.getChildFile ("upper.txt").exists());

    // The fixture only clears the user file, so the kept archives and the unpacked presets are
    // removed here.
    for (const auto& f : { evil, upper })
        f.deleteFile();
    userDataFolder.getChildFile ("Presets").deleteRecursively();
}

// The child's side: a fresh process whose file size limit stops the write part-way. Exits 0
// when the failure was reported.
TEST (SharedDataChild, DISABLED_SaveUnderAFileSizeLimit)
{
    // The parent starts this test by name with the job "fileSizeLimit". In a normal run the job
    // differs and the test skips.
    if (qvtest::childJob() != "fileSizeLimit")
        GTEST_SKIP() << "runs only as a child of the shared-data tests";

    auto data = getSharedData();
    data->userData.setProperty ("big", juce::String::repeatedString ("x", 200000), nullptr);
    // The default action of SIGXFSZ ends the process. Ignoring it makes the oversized write fail
    // with an error that saveUserData can report.
    std::signal (SIGXFSZ, SIG_IGN);
    // The 50000-byte limit is well below the 200000-character property, so the write always stops
    // part-way.
    struct rlimit limit { 50000, 50000 };
    ::setrlimit (RLIMIT_FSIZE, &limit);
    const bool reported = data->saveUserData().failed();
    std::_Exit (reported ? 0 : 1); // no destructor: it would save again
}

// The size limit and the ignored signal would apply to the whole test runner, so they are set in a
// separate child process. This test then compares the file's bytes before and after.
TEST_F (SharedDataTest, AFailedUserFileWriteKeepsThePreviousFileAndIsReported)
{
    ASSERT_TRUE (writeTreeAtomically (userFile, userTree ("Previous")).wasOk());
    juce::MemoryBlock before;
    ASSERT_TRUE (userFile.loadFileAsData (before));

    const int status = qvtest::runChildTest ("SharedDataChild.DISABLED_SaveUnderAFileSizeLimit", "fileSizeLimit");
    // WIFEXITED rules out a crash or a signal. Exit status 0 means saveUserData reported the
    // failure.
    ASSERT_TRUE (WIFEXITED (status)) << status;
    EXPECT_EQ (WEXITSTATUS (status), 0) << "the failure was not reported";
    juce::MemoryBlock after;
    ASSERT_TRUE (userFile.loadFileAsData (after));
    EXPECT_EQ (after, before);

    // No stray partial files are left beside it.
    EXPECT_EQ (settingsFolder.findChildFiles (juce::File::findFiles, false, "*user*").size(), 1);
}

// A folder stands where the user file belongs. Saving must fail without touching it, both on an
// explicit save and when the object is destroyed.
TEST_F (SharedDataTest, AFolderWhereAFileBelongsIsLeftAlone)
{
    userFile.createDirectory();
    userFile.getChildFile ("keep.txt").replaceWithText ("mine");

    {
        auto data = getSharedData();
        data->userData.setProperty ("name", "X", nullptr);
        EXPECT_TRUE (data->saveUserData().failed());
        // Saving is not held back in the first seconds after the system starts.
        userFile.deleteRecursively();
        EXPECT_TRUE (data->saveUserData().wasOk());
        EXPECT_EQ (readTreeFromFile (userFile).getProperty ("name").toString(), "X");
        // The folder and its file are put back before the scope ends, so the destructor's own save
        // meets the folder too, and the check below covers that save.
        userFile.deleteFile();
        userFile.createDirectory();
        userFile.getChildFile ("keep.txt").replaceWithText ("mine");
    }

    EXPECT_EQ (userFile.getChildFile ("keep.txt").loadFileAsString(), "mine");
    userFile.deleteRecursively();
}

namespace
{
    // Installs itself as JUCE's current logger for its lifetime and collects every message, one
    // per line. The destructor sets no logger, so it must not outlive the test scope.
    struct LogCapture : juce::Logger
    {
        LogCapture() { juce::Logger::setCurrentLogger (this); }
        ~LogCapture() override { juce::Logger::setCurrentLogger (nullptr); }
        void logMessage (const juce::String& message) override { text << message << "\n"; }
        juce::String text;
    };
} // namespace

// An old settings file named "Moravel" in the user data folder is moved over the settings file
// that the object opens. The old value replaces the empty content, and the old file is gone.
TEST_F (SharedDataTest, TheOldSettingsFileIsMovedToTheFileThatIsOpened)
{
    const auto oldFile = userDataFolder.getChildFile ("Moravel");
    const auto opened = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quenford Software/Settings/Moravel.settings");
    userDataFolder.createDirectory();
    ASSERT_TRUE (oldFile.replaceWithText (R"(<?xml version="1.0" encoding="UTF-8"?><PROPERTIES><VALUE name="kept" val="old value"/></PROPERTIES>)"));
    opened.getParentDirectory().createDirectory();
    ASSERT_TRUE (opened.replaceWithText ("<PROPERTIES/>"));

    {
        auto data = getSharedData();
        EXPECT_FALSE (oldFile.exists());
        ASSERT_NE (data->settingsFile, nullptr);
        EXPECT_EQ (data->settingsFile->getFile(), opened);
        EXPECT_EQ (data->settingsFile->getValue ("kept"), "old value");
    }

    opened.deleteFile();
}

// A plain file stands where the settings folder must be created, so the move cannot happen. The
// object logs "Settings not migrated", and both files keep their content.
TEST_F (SharedDataTest, AFailedSettingsMigrationKeepsTheOldFileAndIsReported)
{
    const auto oldFile = userDataFolder.getChildFile ("Moravel");
    const auto quenford = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Quenford Software");
    const auto settingsFolderOfTheFile = quenford.getChildFile ("Settings");
    ASSERT_TRUE (oldFile.replaceWithText ("<PROPERTIES/>"));
    settingsFolderOfTheFile.deleteRecursively();
    quenford.createDirectory();
    ASSERT_TRUE (settingsFolderOfTheFile.replaceWithText ("a file where the folder belongs"));

    {
        LogCapture log;
        auto data = getSharedData();
        EXPECT_TRUE (log.text.contains ("Settings not migrated")) << log.text;
    }

    EXPECT_EQ (oldFile.loadFileAsString(), "<PROPERTIES/>");
    EXPECT_EQ (settingsFolderOfTheFile.loadFileAsString(), "a file where the folder belongs");
    oldFile.deleteFile();
    settingsFolderOfTheFile.deleteFile();
}

namespace
{
    // Holds the shared data's destruction up just before the user file is written: saving sets
    // the tree's "directory" first, on the thread that destroys the object.
    struct SaveHold : juce::ValueTree::Listener
    {
        // The "directory" property is removed first, so the save's setting of it is a real change.
        // ValueTree calls its listeners only when a value actually differs.
        SaveHold (juce::ValueTree userTree, int holdMsToUse)
            : tree (std::move (userTree)), holdMs (holdMsToUse)
        {
            tree.removeProperty ("directory", nullptr);
            tree.addListener (this);
        }

        ~SaveHold() override { tree.removeListener (this); }

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override
        {
            if (property != juce::Identifier ("directory"))
                return;

            // Tells the test that the destroying thread has reached the save, then sleeps on that
            // thread, which keeps the object half destroyed for holdMs.
            entered.signal();
            juce::Thread::sleep (holdMs);
        }

        juce::ValueTree tree;
        const int holdMs;
        juce::WaitableEvent entered;
    };

    // Returns CPU time used by the calling thread alone, in milliseconds. Blocking or sleeping
    // adds nothing to it. For example, 1 s plus 500000000 ns gives 1500 ms.
    double threadCpuMs()
    {
        timespec t {};
        ::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
    }
} // namespace

// The next getSharedData is called while the previous object is paused just before writing. Only a
// call that waits for that write sees the new name.
TEST_F (SharedDataTest, TheNextObjectReadsTheUserFileOnlyAfterThePreviousOneSavedIt)
{
    auto data = getSharedData();
    data->userData.setProperty ("name", "Saved when the last holder went", nullptr);
    SaveHold hold (data->userData, 300);

    // The last holder goes on another thread, as when a host deletes a plug-in there.
    std::thread release ([held = std::move (data)]() mutable { held.reset(); });
    // Waits up to 5 s for the releasing thread to reach the save, so the call below surely
    // overlaps the previous object's destruction.
    ASSERT_TRUE (hold.entered.wait (5000));

    auto next = getSharedData();
    EXPECT_EQ (next->getUserName(), "Saved when the last holder went");
    release.join();
}

TEST_F (SharedDataTest, CallersWaitingForTheNextObjectSleepWhileThePreviousOneDies)
{
    constexpr int holdMs = 800;
    auto data = getSharedData();
    SaveHold hold (data->userData, holdMs);

    std::thread release ([held = std::move (data)]() mutable { held.reset(); });
    ASSERT_TRUE (hold.entered.wait (5000));

    // Several callers ask at once; one makes the object once the previous one is gone, the
    // others wait for it. Waiting must not burn the processor (a spinning caller takes about
    // the whole hold time), so each one's processor time stays far below the hold.
    constexpr int numCallers = 3;
    // Each caller writes only its own slot. join orders those writes before the checks below.
    std::shared_ptr<MySharedData> got[numCallers];
    double cpuMs[numCallers] = {};
    std::vector<std::thread> callers;
    for (int i = 0; i < numCallers; ++i)
        callers.emplace_back ([&got, &cpuMs, i] {
            const auto before = threadCpuMs();
            got[i] = getSharedData();
            cpuMs[i] = threadCpuMs() - before;
        });

    for (auto& t : callers)
        t.join();
    release.join();

    for (int i = 0; i < numCallers; ++i)
    {
        EXPECT_EQ (got[i], got[0]) << i;
        // holdMs / 4 is 200 ms of processor time. A caller that spun through the 800 ms hold would
        // use nearly all of it.
        EXPECT_LT (cpuMs[i], holdMs / 4) << "caller " << i;
    }
}

// With no "id", getUserId gives -1 and getBalance gives 0 even when a balance is set. Setting "id"
// makes the balance readable and the user signed in.
TEST_F (SharedDataTest, UserTreeAccessors)
{
    auto data = getSharedData();
    auto& u = data->userData;

    EXPECT_EQ (data->getUserId(), -1);
    u.setProperty ("balance", 12.5, nullptr);
    EXPECT_EQ (data->getBalance(), 0.0f);
    u.setProperty ("id", 7, nullptr);
    EXPECT_EQ (data->getBalance(), 12.5f);
    EXPECT_TRUE (data->isLoggedIn());

    u.setProperty ("user_name", "login", nullptr);
    EXPECT_EQ (data->getUserName(), "login");
    u.setProperty ("name", "", nullptr);
    // "name" wins over "user_name" even when it is empty. With no "name" yet, "login" came from
    // "user_name"; an empty "name" then gives "".
    EXPECT_EQ (data->getUserName(), "");

    // The window name is stored without its space, as the child "QVMoravel". Only the width and
    // height come back: {5, 5, 640, 480} is restored as {0, 0, 640, 480}.
    EXPECT_EQ (data->restoreWindowSize ("QV Moravel"), juce::Rectangle<int> (0, 0, 0, 0));
    data->storeWindowSize ("QV Moravel", { 5, 5, 640, 480 }); // no child yet: nothing
    EXPECT_FALSE (u.getChildWithName ("QVMoravel").isValid());
    u.appendChild (juce::ValueTree ("QVMoravel"), nullptr);
    data->storeWindowSize ("QV Moravel", { 5, 5, 640, 480 });
    EXPECT_EQ (data->restoreWindowSize ("QV Moravel"), juce::Rectangle<int> (0, 0, 640, 480));

    juce::ValueTree received ("userData");
    received.setProperty ("email", "a@b.c", nullptr);
    received.appendChild (juce::ValueTree ("Moravel"), nullptr);
    // The email comes from the merged tree. The merge also brings a "Moravel" child, the record
    // that getProductSettings finds.
    data->mergeUserData (received);
    data->mergeUserData (received);
    EXPECT_EQ (data->getEmail(), "a@b.c");
    EXPECT_EQ (u.getNumChildren(), 3);
    EXPECT_TRUE (data->getProductSettings().isValid());

    // Signing out clears the account, not the editor's records ("QVMoravel" is no processor's).
    data->clearUserData();
    EXPECT_EQ (u.getNumProperties(), 0);
    ASSERT_EQ (u.getNumChildren(), 2);
    for (const auto& child : u)
        EXPECT_EQ (child.getType().toString(), "Moravel");
    EXPECT_EQ (MySharedData::getProductName(), "Moravel");
}

// The records kept by a sign-out are those named after the product and each processor inside it
// (their window sizes and the colour scheme); every other child is the account's.
TEST_F (SharedDataTest, SigningOutKeepsTheRecordsOfTheProductAndItsProcessors)
{
    // The children are cleared first, so the records left after sign-out can be compared exactly,
    // in order, with the expected list.
    auto data = getSharedData();
    auto u = data->userData;
    u.removeAllChildren (nullptr);

    // A real processor is built so the kept names come from each processor's own getName, reduced
    // to an identifier as the record's type.
    std::unique_ptr<juce::AudioProcessor> p (createPluginFilter());
    auto& product = static_cast<MoravelProcessor&> (*p);
    const juce::AudioProcessor* processors[] = { &product,
                                                 &product.equaliser,
                                                 &product.equaliser.analyser,
                                                 &product.compressor,
                                                 &product.compressor.sidechainFilter,
                                                 &product.compressor.sidechainFilter.analyser,
                                                 &product.compressor.sidechainFilter.waveGenerator };
    juce::StringArray kept { "Plugin" }; // the processor base's own name
    for (const auto* processor : processors)
        kept.addIfNotAlreadyThere (reduceToIdentifier (processor->getName()));

    for (const auto& name : kept)
        u.appendChild (juce::ValueTree (name).setProperty ("width", 900, nullptr), nullptr);
    // These names come close to kept ones: another name, the editor's record, a name with a
    // suffix. The account's "purchases" is among them. All must go.
    for (const auto* other : { "Tessmark", "QVMoravel", "purchases", "Moravel2" })
        u.appendChild (juce::ValueTree (other), nullptr);
    u.setProperty ("id", 7, nullptr).setProperty ("email", "a@b.c", nullptr);

    data->clearUserData();

    EXPECT_EQ (u.getNumProperties(), 0);
    juce::StringArray left;
    for (const auto& child : u)
    {
        left.add (child.getType().toString());
        EXPECT_EQ ((int) child["width"], 900);
    }
    // The comparison is ordered, so the kept records also keep the order they were added in.
    EXPECT_EQ (left, kept);
    u.removeAllChildren (nullptr);
}

TEST_F (SharedDataTest, AdminTestIsAnExactCaseInsensitiveMatch)
{
    auto data = getSharedData();
    const struct
    {
        const char* email;
        bool admin;
    } cases[] = {
        { "dev@quenford.example", true },
        { "DEV@Quenford.Example", true },
        { "jonas.quenford", true },
        { "xdev@quenford.example", false },
        { "dev@quenford.example.evil.com", false },
        { "jonas.quenford@gmail.com", false },
        { "", false },
    };

    // Only a whole address matches, in any letter case. A prefix, text after the domain, an
    // address that merely contains an allowed one, or an empty address is refused.
    EXPECT_FALSE (data->isAdminUser()); // nobody signed in
    for (const auto& c : cases)
    {
        data->userData.setProperty ("email", c.email, nullptr);
        EXPECT_EQ (data->isAdminUser(), c.admin) << c.email;
    }
    // Clears the email so the tree that the last holder saves holds no admin sign-in.
    data->clearUserData();
}

TEST_F (SharedDataTest, MidiRingCommandsAndLibrary)
{
    auto data = getSharedData();
    const auto& ring = data->midiMonitor;
    ASSERT_EQ (MidiMonitorRing::size, 20);
    // The ring starts with every slot holding a note-on message, so the first slot's status byte
    // is already set.
    EXPECT_EQ (ring.getMessage (0).getRawData()[0], 0x90);

    const auto start = ring.getWriteIndex();
    // 21 messages go into 20 slots. For example, with start 3 the index ends at 4, slot 3 holds
    // the last value 20, slot 4 the oldest kept value 1, and slot 2 holds 19.
    for (int i = 0; i < 21; ++i)
        data->recordMidiMessage (juce::MidiMessage::controllerEvent (1, 7, i));
    EXPECT_EQ (ring.getWriteIndex(), (start + 1) % 20);
    EXPECT_EQ (ring.getMessage (start).getControllerValue(), 20);
    EXPECT_EQ (ring.getMessage ((start + 1) % 20).getControllerValue(), 1);
    EXPECT_EQ (ring.getMessage ((start + 19) % 20).getControllerValue(), 19);

    // Sysex is left out; a short one of the 7 bytes a slot holds is kept.
    const juce::uint8 longSysex[] = { 0xf0, 1, 2, 3, 4, 5, 6, 0xf7 };
    // Eight bytes do not fit a seven-byte slot, so the message is skipped and the write index
    // stays where it was.
    data->recordMidiMessage (juce::MidiMessage (longSysex, 8));
    EXPECT_EQ (ring.getWriteIndex(), (start + 1) % 20);

    juce::Array<juce::CommandID> commands;
    data->getAllCommands (commands);
    // The command list is exactly 204 and 208, in that order. Command 205 is not among them, so
    // perform refuses it.
    EXPECT_EQ (commands, juce::Array<juce::CommandID> (204, 208));
    juce::ApplicationCommandInfo info (204);
    data->getCommandInfo (204, info);
    EXPECT_EQ (info.shortName, "Manage Plugins");
    EXPECT_EQ (info.description, "Manage the plugin list");
    EXPECT_FALSE (data->perform (juce::ApplicationCommandTarget::InvocationInfo (205)));

    // The library manager is made once; a second call returns the same pointer.
    auto* library = data->getLibraryManager();
    ASSERT_NE (library, nullptr);
    EXPECT_EQ (data->getLibraryManager(), library);

    // An empty name, or one with a "../" step, gives an invalid tree, so maps are only read from
    // inside midiMapsFolder.
    EXPECT_FALSE (MySharedData::loadMidiMap ("../user").isValid());
    EXPECT_FALSE (MySharedData::loadMidiMap ("").isValid());
    juce::ValueTree map ("map");
    ASSERT_TRUE (writeTreeAtomically (midiMapsFolder.getChildFile ("Moravel"), map).wasOk());
    EXPECT_TRUE (MySharedData::loadMidiMap ("Moravel").hasType ("map"));
}

} // namespace SharedDataTestCases
