#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/AtomicFile.h"
#include "core/Constants.h"
#include "presets/LibraryManager.h"
#include "support/WavFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <thread>

namespace AudioScannerTestCases
{

namespace
{
    struct Scanner : ::testing::Test
    {
        void SetUp() override
        {
            libraryFolder.deleteRecursively();
            API_Adaptor::setBaseUrl ({}); // the library's pack request goes nowhere
            manager = std::make_unique<LibraryManager>();
            ASSERT_TRUE (qvtest::pumpUntil ([&] { return manager->isLoaded(); }));
            waitForScan();
        }

        void TearDown() override
        {
            manager.reset();
            API_Adaptor::setBaseUrl ("https://api.quenford.example/");
        }

        // Until the latest scan has ended and its items are in the index.
        void waitForScan (int timeoutMs = 20000)
        {
            ASSERT_TRUE (qvtest::pumpUntil ([&] { return manager->isScanSettled(); }, timeoutMs));
            qvtest::deliverPosted();
        }

        juce::ValueTree itemOf (const juce::File& file) const
        {
            for (auto* tree : { &manager->samplesTree, &manager->tracksTree })
                if (auto item = tree->getChildWithProperty ("path", file.getFullPathName()); item.isValid())
                    return item;
            return {};
        }

        static juce::StringArray keysOf (const juce::ValueTree& item)
        {
            juce::StringArray keys;
            for (int i = 0; i < item.getNumProperties(); ++i)
                keys.add (item.getPropertyName (i).toString());
            return keys;
        }

        qvtest::TempFolder temp;
        std::unique_ptr<LibraryManager> manager;
    };
} // namespace

// Which files become samples, tracks or nothing, and the keys each item gets, in their order.
TEST_F (Scanner, FilesBecomeSamplesTracksOrNothing)
{
    struct Case
    {
        const char* path;
        juce::int64 frames; // at 1000 Hz; -1: not audio
        const char* type;   // nullptr: skipped
    };
    const Case cases[] = {
        { "Kit/short.wav", 59900, "Sample" },
        { "Kit/long.wav", 60000, "Track" },
        { "Kit/loop_p.wav", 1000, nullptr },
        { "Kit/loop_P.wav", 1000, "Sample" },
        { "Corvane Synth/direct.wav", 1000, nullptr },
        { "Corvane Synth/Sub/deeper.wav", 1000, "Sample" },
        { "Kit/broken.wav", -1, nullptr },
        { "Kit/notes.txt", -1, nullptr },
    };

    for (const auto& c : cases)
    {
        const auto file = temp.folder.getChildFile (c.path);
        if (c.frames >= 0)
            ASSERT_TRUE (qvtest::writeSilentWav (file, c.frames)) << c.path;
        else
            ASSERT_TRUE (file.getParentDirectory().createDirectory() && file.replaceWithText ("RIFF, but not really")) << c.path;
    }

    manager->setSearchPaths ({ temp.folder });
    waitForScan();

    for (const auto& c : cases)
    {
        const auto item = itemOf (temp.folder.getChildFile (c.path));
        EXPECT_EQ (item.isValid(), c.type != nullptr) << c.path;
        if (c.type != nullptr)
            EXPECT_EQ (item.getType().toString(), c.type) << c.path;
    }
    EXPECT_EQ (manager->samplesTree.getNumChildren(), 3);
    EXPECT_EQ (manager->tracksTree.getNumChildren(), 1);
    EXPECT_EQ (manager->libraryTree.getChildWithName ("directories").getChildWithProperty ("path", temp.folder.getFullPathName()).getType().toString(), "dir");

    const auto shortFile = temp.folder.getChildFile ("Kit/short.wav");
    const auto sample = itemOf (shortFile);
    EXPECT_EQ (keysOf (sample), juce::StringArray ({ "title", "filename", "path", "source", "originalFile", "artist", "name", "length", "duration", "UID" }));
    EXPECT_EQ (sample["title"].toString(), "short");
    EXPECT_EQ (sample["source"].toString(), shortFile.getFullPathName());
    EXPECT_EQ (sample["artist"].toString(), "Kit");
    EXPECT_EQ ((double) sample["length"], (double) 59900.0f / 1000.0);
    EXPECT_EQ ((double) sample["duration"], (double) sample["length"]);

    const auto longFile = temp.folder.getChildFile ("Kit/long.wav");
    const auto track = itemOf (longFile);
    EXPECT_EQ (keysOf (track), juce::StringArray ({ "path", "originalFile", "filename", "name", "title", "source", "length", "duration", "artist", "UID" }));
    EXPECT_EQ (track["name"].toString(), "long");
    EXPECT_EQ ((double) track["length"], 60.0);
    EXPECT_EQ (track["artist"].toString(), "Kit");
}

// A rescan keeps one item per file and numbers each anew; the counter starts at 1 from 0.
TEST_F (Scanner, RescansRenumberWithoutDuplicates)
{
    for (const auto* name : { "a.wav", "b.wav", "c.wav" })
        ASSERT_TRUE (qvtest::writeSilentWav (temp.folder.getChildFile (name), 500));

    manager->addDirectory (temp.folder.getFullPathName());
    waitForScan();
    ASSERT_EQ (manager->samplesTree.getNumChildren(), 3);
    const auto firstUid = (int) itemOf (temp.folder.getChildFile ("a.wav"))["UID"];
    const auto counter = manager->nextUid;

    manager->addDirectory (temp.folder.getFullPathName());
    waitForScan();
    EXPECT_EQ (manager->samplesTree.getNumChildren(), 3);
    EXPECT_EQ (manager->libraryTree.getChildWithName ("directories").getNumChildren(), 2); // "Samples/Downloads" and this one
    EXPECT_EQ (manager->nextUid, counter + 3);
    EXPECT_NE ((int) itemOf (temp.folder.getChildFile ("a.wav"))["UID"], firstUid);

    // One file by hand: a new item comes back as built, the index holds an equal copy.
    manager->nextUid = 0;
    const auto extra = temp.folder.getChildFile ("d.wav");
    ASSERT_TRUE (qvtest::writeSilentWav (extra, 500));
    const auto returned = manager->addScannedFile (extra);
    EXPECT_EQ ((int) returned["UID"], 1);
    EXPECT_EQ (manager->nextUid, 2);
    const auto stored = itemOf (extra);
    EXPECT_NE (returned, stored);
    EXPECT_TRUE (returned.isEquivalentTo (stored));

    // A counter at int's end (a stored one may stand there) numbers on without overflowing.
    manager->nextUid = std::numeric_limits<int>::max();
    EXPECT_EQ ((int) manager->addScannedFile (extra)["UID"], std::numeric_limits<int>::max());
    EXPECT_EQ (manager->nextUid, std::numeric_limits<int>::max());

    // A track that knows an artist is told its folder's name anyway.
    const auto trackFile = temp.folder.getChildFile ("Live/set.wav");
    ASSERT_TRUE (qvtest::writeSilentWav (trackFile, 61000));
    ASSERT_TRUE (manager->addTrack (trackFile).isValid());
    itemOf (trackFile).setProperty ("artist", "Somebody", nullptr);
    manager->addTrack (trackFile);
    EXPECT_EQ (itemOf (trackFile)["artist"].toString(), "Live");
}

// Items are made on the scanner's thread and join the index on the message thread, which reads
// "Samples" all the while (the case ThreadSanitizer watches).
TEST_F (Scanner, TheMessageThreadReadsTheIndexWhileAScanRuns)
{
    constexpr int count = 500;
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE (qvtest::writeSilentWav (temp.folder.getChildFile ("Set " + juce::String (i / 50)).getChildFile ("s" + juce::String (i) + ".wav"), 100));

    manager->setSearchPaths ({ temp.folder });
    juce::int64 seen = 0;
    ASSERT_TRUE (qvtest::pumpUntil ([&] {
        for (const auto& item : manager->samplesTree)
            seen += item["title"].toString().length();
        return manager->samplesTree.getNumChildren() == count;
    }, 30000));
    EXPECT_GT (seen, 0);

    std::set<int> uids;
    for (const auto& item : manager->samplesTree)
        uids.insert ((int) item["UID"]);
    EXPECT_EQ ((int) uids.size(), count);
}

// The library going mid-scan stops the scan and still writes whole index files.
TEST_F (Scanner, DestroyingTheLibraryMidScanLeavesCompleteIndexFiles)
{
    constexpr int count = 500;
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE (qvtest::writeSilentWav (temp.folder.getChildFile ("t" + juce::String (i) + ".wav"), 100));

    manager->setSearchPaths ({ temp.folder });
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return manager->samplesTree.getNumChildren() > 0; }, 20000));
    manager.reset();

    const auto samples = readTreeFromFile (libraryFolder.getChildFile ("Samples"));
    ASSERT_TRUE (samples.isValid());
    EXPECT_GT (samples.getNumChildren(), 0);
    EXPECT_LE (samples.getNumChildren(), count);
    for (const auto& item : samples)
        EXPECT_TRUE (item.hasProperty ("UID") && item.hasProperty ("duration"));
    for (const auto* name : { "Tracks", "Presets", "Packs" })
        EXPECT_TRUE (readTreeFromFile (libraryFolder.getChildFile (name)).isValid()) << name;
}

// Scanned files match the items already there, whichever way those came: by hand, from the
// stored index, or next to entries the library adds itself (a clip placeholder).
TEST_F (Scanner, RescansMatchItemsAddedByHandStoredOrBesidePlaceholders)
{
    for (const auto* name : { "a.wav", "b.wav", "c.wav" })
        ASSERT_TRUE (qvtest::writeSilentWav (temp.folder.getChildFile (name), 500));

    const auto uniquePaths = [&] {
        std::set<juce::String> paths;
        for (const auto& item : manager->samplesTree)
            if (item.hasProperty ("path") && ! paths.insert (item["path"].toString()).second)
                return false;
        return true;
    };

    ASSERT_TRUE (manager->addSample (temp.folder.getChildFile ("c.wav")).isValid());
    manager->addDirectory (temp.folder.getFullPathName());
    waitForScan();
    EXPECT_EQ (manager->samplesTree.getNumChildren(), 3);

    manager->getClip (77); // a placeholder joins "Samples"
    manager->addDirectory (temp.folder.getFullPathName());
    waitForScan();
    EXPECT_EQ (manager->samplesTree.getNumChildren(), 4);
    EXPECT_TRUE (uniquePaths());

    // The next library starts from the stored index and scans the same folder.
    manager.reset();
    manager = std::make_unique<LibraryManager>();
    waitForScan();
    ASSERT_EQ (manager->samplesTree.getNumChildren(), 4);
    manager->addDirectory (temp.folder.getFullPathName());
    waitForScan();
    EXPECT_EQ (manager->samplesTree.getNumChildren(), 4);
    EXPECT_TRUE (uniquePaths());
    EXPECT_TRUE (itemOf (temp.folder.getChildFile ("a.wav")).isValid());
}

// A "Downloads" folder whose "loop" links to itself ("again") and back up to "Downloads"
// ("up"): each real folder is walked once, so the scan ends with one item per file, and the
// library, deleted as a host deletes an instance (another thread, holding JUCE's message lock)
// while a rescan hands items over, goes within 2 s.
TEST_F (Scanner, LinkLoopsAreWalkedOnceAndTheLibraryGoesInTime)
{
    constexpr int count = 10000;
    const auto downloads = downloadsFolder;
    ASSERT_TRUE (downloads.deleteRecursively() && downloads.createDirectory());
    struct Cleanup
    {
        juce::File folder;
        ~Cleanup() { folder.deleteRecursively(); } // links are removed, not followed
    } cleanup { downloads };

    const auto wav = qvtest::silentWavData (100);
    ASSERT_GT (wav.getSize(), 0u);
    for (int i = 0; i < count; ++i)
    {
        // A hundred files in the looping folder itself, the rest in sets of 500.
        const auto folder = downloads.getChildFile (i < 100 ? juce::String ("loop") : "Set " + juce::String (i / 500));
        const auto file = folder.getChildFile ("s" + juce::String (i) + ".wav");
        ASSERT_TRUE ((folder.isDirectory() || folder.createDirectory()) && file.replaceWithData (wav.getData(), wav.getSize())) << i;
    }
    const auto loop = downloads.getChildFile ("loop");
    ASSERT_EQ (::symlink ("../loop", loop.getChildFile ("again").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (::symlink (downloads.getFullPathName().toRawUTF8(), loop.getChildFile ("up").getFullPathName().toRawUTF8()), 0);

    // A new library scans "Downloads" as the product's does.
    manager.reset();
    manager = std::make_unique<LibraryManager>();
    waitForScan (120000);

    std::set<juce::String> paths;
    for (const auto& item : manager->samplesTree)
    {
        const auto path = item["path"].toString();
        EXPECT_TRUE (paths.insert (path).second) << path;
        EXPECT_FALSE (path.contains ("/again/") || path.contains ("/up/")) << path;
    }
    EXPECT_EQ ((int) paths.size(), count);
    EXPECT_EQ (manager->samplesTree.getNumChildren(), count);

    // A rescan refreshes the same items; the library goes while it hands them over.
    const auto counter = manager->nextUid;
    manager->addDirectory (downloads.getFullPathName());
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return manager->nextUid > counter; }, 60000));

    std::atomic<bool> gone { false };
    std::atomic<juce::uint32> took { 0 };
    std::thread host ([&] {
        const auto start = juce::Time::getMillisecondCounter();
        {
            const juce::MessageManagerLock lock;
            manager.reset();
        }
        took = juce::Time::getMillisecondCounter() - start;
        gone = true;
    });
    const bool ended = qvtest::pumpUntil ([&] { return gone.load(); }, 30000);
    host.join();
    ASSERT_TRUE (ended);
    EXPECT_LT (took.load(), 2000u);

    const auto samples = readTreeFromFile (libraryFolder.getChildFile ("Samples"));
    EXPECT_EQ (samples.getNumChildren(), count);
}

} // namespace AudioScannerTestCases
