/*
 * Exercises LibraryManager against a LocalHttpServer that the fixture points API_Adaptor at, and
 * against index files in libraryFolder, which each test starts without. A test builds a manager,
 * pumps the message loop until isLoaded, then checks the in-memory trees, the requests the server
 * saw, and the files the manager writes when it is destroyed. Several cases seed the folder first
 * with corrupt or oversized trees, a named pipe, or trees a processor already holds, to see what
 * loading keeps and what shutdown writes again. Shared-data cases reach one manager from two
 * threads, and one case runs a disabled test in a child process under a file-size limit.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/AtomicFile.h"
#include "core/ChildTestProcess.h"
#include "core/Constants.h"
#include "core/MySharedData.h"
#include "core/PostedWork.h"
#include "presets/LibraryManager.h"
#include "web/LocalHttpServer.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace LibraryManagerTestCases
{

namespace
{
    // Every test starts with no library folder and with the API client aimed at the local server,
    // so each request the manager sends can be counted.
    struct LibraryFixture : ::testing::Test
    {
        void SetUp() override
        {
            // Deleting the folder makes the manager see a first start, unless the test writes
            // index files after SetUp and before making one.
            libraryFolder.deleteRecursively();
            API_Adaptor::setBaseUrl (server.getBaseUrl());
        }
        // The base URL is global to API_Adaptor, so it is set back here rather than left pointing
        // at a server that is about to go.
        void TearDown() override { API_Adaptor::setBaseUrl ("https://api.quenford.example/"); }

        // Pumps the message loop until the reader has handed over. A timeout only records a
        // failure and the manager is still returned, so the caller goes on with an unloaded one.
        static std::unique_ptr<LibraryManager> makeLoaded()
        {
            auto manager = std::make_unique<LibraryManager>();
            EXPECT_TRUE (qvtest::pumpUntil ([&] { return manager->isLoaded(); }));
            return manager;
        }

        // A fixture member, so it outlives every manager a test makes, and SetUp can read its base
        // URL.
        LocalHttpServer server;
    };

    using Library = LibraryFixture;

    // Raw bytes of a file, so a test can check that a file was left byte for byte.
    juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock data;
        f.loadFileAsData (data);
        return data;
    }

    // Written as an index, one child lets a test tell a kept file (one child) from one written
    // again from an empty tree (none).
    juce::ValueTree treeWithOneChild (const juce::String& type, const juce::String& childType)
    {
        juce::ValueTree t (type);
        t.appendChild (juce::ValueTree (childType), nullptr);
        return t;
    }
} // namespace

// A first start creates Settings and the downloads folder, state changed in memory is written when
// the manager is destroyed, and a second manager reads it back.
TEST_F (Library, FirstStartThenClipsSurviveARestart)
{
    {
        auto manager = makeLoaded();
        EXPECT_TRUE (libraryFolder.getChildFile ("Settings").existsAsFile());
        EXPECT_TRUE (userDataFolder.getChildFile ("Samples/Downloads").isDirectory());

        // Every audio file type the library indexes can be read.
        for (const auto& extension : audioFileExtensions)
            EXPECT_NE (manager->formatManager.findFormatForFileExtension (extension), nullptr) << extension;

        // The library tree's children are checked by index, so this order is part of what the
        // manager promises.
        const juce::StringArray order { "Packs", "Presets", "Samples", "Tracks" };
        for (int i = 0; i < order.size(); ++i)
            EXPECT_EQ (manager->libraryTree.getChild (i).getType().toString(), order[i]);

        // An unknown clip gets a placeholder and one request for its record.
        auto clip = manager->getClip (12);
        // The placeholder is already a child of samplesTree, which is why the count below is 1.
        EXPECT_TRUE (clip.hasType ("clip"));
        EXPECT_EQ ((int) clip.getProperty ("id"), 12);
        EXPECT_FALSE (manager->isClipOwned (12));
        EXPECT_EQ (manager->samplesTree.getNumChildren(), 1);
        // After the one record request, 200 ms more pumping gives a second request time to show,
        // which the next check would count.
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.countRequestsTo ("/audioclip/get_audio_info/") == 1; }));
        qvtest::pump (200);
        EXPECT_EQ (server.countRequestsTo ("/audioclip/get_audio_info/"), 1);

        // The placeholder is the live node in samplesTree, so setting "owned" on it is exactly
        // what isClipOwned reads.
        clip.setProperty ("owned", 1, nullptr);
        EXPECT_TRUE (manager->isClipOwned (12));

        // Items are found by "UID" too, in samples and then tracks.
        juce::ValueTree track ("Track");
        track.setProperty ("UID", 10007, nullptr);
        manager->tracksTree.appendChild (track, nullptr);
        // No sample has UID 10007, so the lookup goes on into tracksTree and returns the very node
        // appended there.
        EXPECT_EQ (manager->getClip (10007), track);

        // Set by hand so that the restart below can show nextUid is stored and read back.
        manager->nextUid = 10500;
        // getPresetIndex makes an index for a product it has not seen; presetsTree was empty, so
        // it becomes child 0, and a second call finds the same node.
        manager->getPresetIndex ("Moravel").setProperty ("x", 1, nullptr);
        EXPECT_EQ (manager->getPresetIndex ("Moravel"), manager->presetsTree.getChild (0));
    }

    // The inner scope has ended, so the destructor has written all four index files and Settings.
    for (const auto* name : { "Samples", "Tracks", "Presets", "Packs", "Settings" })
        EXPECT_TRUE (libraryFolder.getChildFile (name).existsAsFile()) << name;

    // Settings holds a Library node, then the PathList of search folders.
    const auto settings = readTreeFromFile (libraryFolder.getChildFile ("Settings"));
    ASSERT_TRUE (settings.hasType ("settings"));
    EXPECT_EQ (settings.getChild (0).getType().toString(), "Library");
    EXPECT_EQ (settings.getChild (1).getType().toString(), "PathList");

    // The count at the end stays 1: clip 12 comes back from the Samples file, so the second
    // manager sends no request for it.
    auto again = makeLoaded();
    EXPECT_TRUE (again->isClipOwned (12));
    EXPECT_EQ (again->nextUid, 10500);
    EXPECT_EQ ((int) again->getPresetIndex ("Moravel").getProperty ("x"), 1);
    EXPECT_EQ (server.countRequestsTo ("/audioclip/get_audio_info/"), 1);
}

// Settings lists folderA twice and a "Gone" folder that does not exist; loading must keep folderA
// once and drop the missing one.
TEST_F (Library, SearchFoldersAreLoadedOnceAndMissingOnesDropped)
{
    const auto folderA = userDataFolder.getChildFile ("FolderA");
    folderA.createDirectory();

    juce::ValueTree settings ("settings");
    settings.appendChild (juce::ValueTree ("Library"), nullptr);
    juce::ValueTree paths ("PathList");
    for (const auto& path : { folderA.getFullPathName(), folderA.getFullPathName(), userDataFolder.getChildFile ("Gone").getFullPathName() })
    {
        juce::ValueTree entry ("pathType");
        entry.setProperty ("path", path, nullptr);
        paths.appendChild (entry, nullptr);
    }
    settings.appendChild (paths, nullptr);
    // Written before the manager exists, so this is what the reader loads.
    ASSERT_TRUE (writeTreeAtomically (libraryFolder.getChildFile ("Settings"), settings).wasOk());

    auto manager = makeLoaded();
    // Three entries in the file become one: the duplicate and the missing folder are gone.
    ASSERT_EQ (manager->searchPaths.size(), 1);
    EXPECT_EQ (manager->searchPaths[0], folderA);
}

// Samples and Settings hold plain text, Presets holds a header the strict reader refuses, and
// Tracks is a good tree with one child.
TEST_F (Library, ACorruptIndexFileLeavesItsTreeAndIsWrittenAgainFromMemory)
{
    libraryFolder.createDirectory();
    const auto samples = libraryFolder.getChildFile ("Samples");
    const auto presets = libraryFolder.getChildFile ("Presets");
    samples.replaceWithText ("not a tree");
    libraryFolder.getChildFile ("Settings").replaceWithText ("not a tree either");
    // A tree whose property count claims two billion entries: read strictly, it is refused at
    // once instead of reserving gigabytes.
    const unsigned char hugeCount[] = { 'P', 'r', 'e', 's', 'e', 't', 's', 0, 4, 0xff, 0xff, 0xff, 0x7f };
    ASSERT_TRUE (presets.replaceWithData (hugeCount, sizeof (hugeCount)));
    ASSERT_TRUE (writeTreeAtomically (libraryFolder.getChildFile ("Tracks"), treeWithOneChild ("Tracks", "Track")).wasOk());

    {
        // Trees from unreadable files start empty, while Tracks is read as stored.
        auto manager = makeLoaded();
        EXPECT_EQ (manager->samplesTree.getNumChildren(), 0);
        EXPECT_EQ (manager->presetsTree.getNumChildren(), 0);
        EXPECT_EQ (manager->tracksTree.getNumChildren(), 1);
        // With no counter read back, nextUid starts at 10000.
        EXPECT_EQ (manager->nextUid, 10000);
        // A second track lets the test tell a Tracks file written again at shutdown (2 children)
        // from the one the test stored (1).
        manager->tracksTree.appendChild (juce::ValueTree ("Track"), nullptr);
    }

    // Index files that opened but held no tree are written again from memory; the settings
    // file that held none is kept as it was.
    EXPECT_TRUE (readTreeFromFile (samples).hasType ("Samples"));
    EXPECT_TRUE (readTreeFromFile (presets).hasType ("Presets"));
    // Settings that held no tree is left as text, not replaced with one from memory.
    EXPECT_EQ (libraryFolder.getChildFile ("Settings").loadFileAsString(), "not a tree either");
    EXPECT_EQ (readTreeFromFile (libraryFolder.getChildFile ("Tracks")).getNumChildren(), 2);
}

// A manager destroyed before its reader hands over must not write over the index files it never
// loaded.
TEST_F (Library, AManagerGoneBeforeLoadingLeavesTheIndexFilesAlone)
{
    juce::StringArray names { "Samples", "Tracks", "Presets", "Packs" };
    std::vector<juce::MemoryBlock> before;
    for (const auto& name : names)
    {
        ASSERT_TRUE (writeTreeAtomically (libraryFolder.getChildFile (name), treeWithOneChild (name, "item")).wasOk());
        // Bytes as stored, compared after the manager is gone.
        before.push_back (bytesOf (libraryFolder.getChildFile (name)));
    }

    // The hand-over and the pack-list request need the message loop, which does not run in
    // between.
    std::make_unique<LibraryManager>().reset();
    // The pump runs only after the manager is destroyed, so any work the reader posts arrives with
    // no manager to receive it.
    qvtest::pump (300);

    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ (bytesOf (libraryFolder.getChildFile (names[i])), before[(size_t) i]) << names[i];
    // Settings exists although loading never finished, so it is created before the hand-over.
    EXPECT_TRUE (libraryFolder.getChildFile ("Settings").existsAsFile());
    // The pack-list request also waits for the message loop, so none was sent.
    EXPECT_TRUE (server.getRequests().empty());
}

// At start the manager asks once for its product's packs, as a POST with the product name in the
// form body.
TEST_F (Library, AsksOnceForTheProductsPacks)
{
    auto manager = makeLoaded();
    // After the first request, 200 ms more pumping shows whether a second one follows; the size
    // check below counts every request.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.countRequestsTo ("/presets/list_packs/") == 1; }));
    qvtest::pump (200);

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "POST");
    EXPECT_EQ (requests[0].bodyText(), "product=Moravel");
}

// A product tree bound before loading must stay the same node after the hand-over and take in what
// was stored.
TEST_F (Library, ProductTreesHeldBeforeLoadingStayAndTakeWhatWasStored)
{
    juce::ValueTree presets ("Presets");
    juce::ValueTree stored ("Moravel");
    for (auto name : { "Stored", "Both" })
    {
        juce::ValueTree entry ("Preset");
        entry.setProperty ("name", name, nullptr);
        entry.setProperty ("from", "file", nullptr);
        stored.appendChild (entry, nullptr);
    }
    presets.appendChild (stored, nullptr);
    presets.appendChild (juce::ValueTree ("Other"), nullptr);
    ASSERT_TRUE (writeTreeAtomically (libraryFolder.getChildFile ("Presets"), presets).wasOk());

    // A processor binds the index before the reader has handed over.
    auto manager = std::make_unique<LibraryManager>();
    // The processor's handle is a child of presetsTree taken before the stored file is read.
    auto held = manager->getPresetIndex ("Moravel");
    juce::ValueTree made ("Preset");
    made.setProperty ("name", "Both", nullptr);
    made.setProperty ("from", "this run", nullptr);
    made.setProperty ("id", 9, nullptr);
    held.appendChild (made, nullptr);

    // After the hand-over the held node is still the index. Its entry "Both" made in this run
    // beats the stored one of the same name and stays first, the stored-only "Stored" is appended
    // after it, and the stored "Other" product sits beside it.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return manager->isLoaded(); }));
    EXPECT_EQ (manager->getPresetIndex ("Moravel"), held);
    ASSERT_EQ (held.getNumChildren(), 2);
    EXPECT_EQ (held.getChild (0)["from"].toString(), "this run");
    EXPECT_EQ (held.getChild (1)["name"].toString(), "Stored");
    EXPECT_TRUE (manager->presetsTree.getChildWithName ("Other").isValid());
}

// Two threads calling getLibraryManager at once get one manager, and neither waits a second for
// it.
TEST_F (Library, TwoThreadsAskingAtOnceGetOneLibraryQuickly)
{
    auto data = getSharedData();
    LibraryManager* fromOtherThread = nullptr;
    juce::uint32 otherTook = 0;

    const auto start = juce::Time::getMillisecondCounter();
    std::thread other ([&] {
        fromOtherThread = data->getLibraryManager();
        otherTook = juce::Time::getMillisecondCounter() - start;
    });
    // This call runs on the test's own thread while the other thread makes the same call.
    auto* fromMessageThread = data->getLibraryManager();
    const auto took = juce::Time::getMillisecondCounter() - start;
    other.join();

    EXPECT_EQ (fromMessageThread, fromOtherThread);
    // Both threads are bounded, so neither one waits for the loading to finish.
    EXPECT_LT (took, 1000u);
    EXPECT_LT (otherTook, 1000u);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return fromMessageThread->isLoaded(); }));
}

// The library made on a thread of its own, from stored index files, while another thread asks
// for it and the message thread serves posted work all the while: the reader's hand-over never
// meets a library that is still being made.
TEST_F (Library, MadeOffTheMessageThreadWhileAnotherThreadAsks)
{
    // Big enough that the reader is still reading when the constructor would go on.
    const int stored = 1000;
    // Each index gets 1000 children. Presets and Packs children are named "Product0", "Product1"
    // and so on so each is a distinct product; the others are all "item".
    for (const auto& name : LibraryManager::indexNames())
    {
        juce::ValueTree tree (name);
        for (int i = 0; i < stored; ++i)
        {
            juce::ValueTree item (name == "Presets" || name == "Packs" ? juce::String ("Product") + juce::String (i) : juce::String ("item"));
            item.setProperty ("path", "/stored/" + name + juce::String (i), nullptr);
            tree.appendChild (item, nullptr);
        }
        ASSERT_TRUE (writeTreeAtomically (libraryFolder.getChildFile (name), tree).wasOk());
    }

    // Three rounds, each with fresh shared data and reading the files the previous round's
    // shutdown wrote.
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        auto data = getSharedData();
        std::atomic<LibraryManager*> made { nullptr }, asked { nullptr };

        // Neither the maker nor the asker is the message thread, so this loop flushes posted work
        // until both have a manager or 5 s have passed.
        std::thread maker ([&] { made = data->getLibraryManager(); });
        std::thread asker ([&] { asked = data->getLibraryManager(); });
        const auto end = juce::Time::getMillisecondCounter() + 5000;
        while ((made == nullptr || asked == nullptr) && juce::Time::getMillisecondCounter() < end)
        {
            PostedWork::flush();
            std::this_thread::yield();
        }
        maker.join();
        asker.join();

        // A null pointer here means the 5 s ran out before the maker returned.
        ASSERT_NE (made.load(), nullptr);
        EXPECT_EQ (made.load(), asked.load());
        auto* library = made.load();
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return library->isLoaded(); }));
        // All 1000 stored items arrive in each tree, whichever thread made the library.
        EXPECT_EQ (library->samplesTree.getNumChildren(), stored);
        EXPECT_EQ (library->tracksTree.getNumChildren(), stored);
        EXPECT_EQ (library->presetsTree.getNumChildren(), stored);
        EXPECT_EQ (library->packsTree.getNumChildren(), stored);
        EXPECT_TRUE (library->libraryTree.getChildWithName ("directories").isValid());
        // Destroying the shared data writes the index files the next round reads.
        data.reset(); // writes the index for the next round
    }
}

// Child of the next test: the library writes its files under a file-size limit that the big
// "Samples" tree exceeds.
TEST (LibraryChild, DISABLED_WriteUnderAFileSizeLimit)
{
    // Skips unless runChildTest launched it with this job name, so it never runs as an ordinary
    // test.
    if (qvtest::childJob() != "libraryFileSizeLimit")
        GTEST_SKIP() << "runs only as a child of the library tests";

    // Points the client at a local address so no request in the child reaches the real server.
    API_Adaptor::setBaseUrl ("http://127.0.0.1:9/");
    auto manager = std::make_unique<LibraryManager>();
    // Exit status 2 tells the parent that loading failed, since the parent asserts 0.
    if (! qvtest::pumpUntil ([&] { return manager->isLoaded(); }))
        std::_Exit (2);

    // A 200000-character title makes the Samples file larger than the 50000-byte limit set below,
    // while the Tracks file stays well under it.
    juce::ValueTree big ("Sample");
    big.setProperty ("title", juce::String::repeatedString ("x", 200000), nullptr);
    manager->samplesTree.appendChild (big, nullptr);
    manager->tracksTree.appendChild (juce::ValueTree ("Track"), nullptr);

    // With SIGXFSZ ignored, a write past the limit fails with an error instead of killing the
    // process, so the manager gets to go on to the next file.
    std::signal (SIGXFSZ, SIG_IGN);
    // Soft and hard file-size limits, both 50000 bytes, set only after loading so the reader is
    // not affected.
    struct rlimit limit { 50000, 50000 };
    ::setrlimit (RLIMIT_FSIZE, &limit);
    // The destructor writes every index under the limit: Samples fails, and the others should
    // still be written.
    manager.reset();
    // _Exit skips static destructors and test teardown, so the exit status alone reports to the
    // parent.
    std::_Exit (0);
}

// A shutdown write that fails part way must leave the old file in place, whole and readable.
TEST_F (Library, AShutdownWriteThatFailsPartWayLeavesTheOldFilesReadable)
{
    juce::StringArray names { "Samples", "Tracks", "Presets", "Packs" };
    for (const auto& name : names)
        ASSERT_TRUE (writeTreeAtomically (libraryFolder.getChildFile (name), treeWithOneChild (name, "item")).wasOk());
    const auto samplesBefore = bytesOf (libraryFolder.getChildFile ("Samples"));

    // Runs in a separate process so that the file-size limit and the ignored signal do not touch
    // this one.
    const int status = qvtest::runChildTest ("LibraryChild.DISABLED_WriteUnderAFileSizeLimit", "libraryFileSizeLimit");
    ASSERT_TRUE (WIFEXITED (status)) << status;
    ASSERT_EQ (WEXITSTATUS (status), 0);

    for (const auto& name : names)
        EXPECT_TRUE (readTreeFromFile (libraryFolder.getChildFile (name)).hasType (name)) << name;
    // Samples is byte for byte what was stored: its failed write never replaced it.
    EXPECT_EQ (bytesOf (libraryFolder.getChildFile ("Samples")), samplesBefore);
    // The small trees after it were written.
    EXPECT_EQ (readTreeFromFile (libraryFolder.getChildFile ("Tracks")).getNumChildren(), 2);
    // No partial file is left beside them.
    EXPECT_EQ (libraryFolder.findChildFiles (juce::File::findFiles, false).size(), 5);
}

// A reader that is blocked in the file system must not keep the manager's destructor waiting for
// longer than LibraryReader::stopWaitMs.
TEST_F (Library, AReaderStuckInTheFileSystemDoesNotHoldTheManager)
{
    // A named pipe with no writer: opening it blocks until one comes, as a hung mount would.
    libraryFolder.createDirectory();
    const auto pipe = libraryFolder.getChildFile ("Samples");
    // Samples is made a FIFO, so the reader's open of it blocks until a writer comes.
    ASSERT_EQ (::mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (writeTreeAtomically (libraryFolder.getChildFile ("Tracks"), treeWithOneChild ("Tracks", "Track")).wasOk());
    const auto tracksBefore = bytesOf (libraryFolder.getChildFile ("Tracks"));

    auto manager = std::make_unique<LibraryManager>();
    qvtest::pump (100);
    // Loading cannot finish while the reader is held on the pipe.
    EXPECT_FALSE (manager->isLoaded());

    const auto start = juce::Time::getMillisecondCounter();
    // The destructor waits about stopWaitMs for the reader and then goes on; the bounds allow 100
    // ms early and 1000 ms late.
    manager.reset();
    const auto took = juce::Time::getMillisecondCounter() - start;
    EXPECT_GE (took, (juce::uint32) LibraryReader::stopWaitMs - 100);
    EXPECT_LT (took, (juce::uint32) LibraryReader::stopWaitMs + 1000);
    // Tracks is not written again because loading never finished.
    EXPECT_EQ (bytesOf (libraryFolder.getChildFile ("Tracks")), tracksBefore);

    // Let the reader go: it finishes on its own and hands nothing to the manager that is gone.
    const int writer = ::open (pipe.getFullPathName().toRawUTF8(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE (writer, 0) << "the reader was not waiting on the pipe";
    ::close (writer);
    qvtest::pump (500);

    // With the FIFO gone, a new manager loads normally, and Tracks still has the one child it was
    // stored with.
    pipe.deleteFile();
    auto again = makeLoaded();
    EXPECT_EQ (again->tracksTree.getNumChildren(), 1);
}

} // namespace LibraryManagerTestCases
