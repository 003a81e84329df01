#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/Constants.h"
#include "core/MySharedData.h"
#include "support/FolderSnapshot.h"
#include "support/ZipArchives.h"

#include <atomic>
#include <functional>
#include <thread>

namespace PackArchiveTestCases
{

namespace
{
    using Entry = qvtest::ZipEntrySpec;
} // namespace

// What a pack archive may write: within the folder, outside the program's own files, no more than
// it declares and no more than the cap altogether. A refused archive writes nothing.
TEST (PackArchive, EntriesAreHeldToTheirPlaceAndSize)
{
    struct Case
    {
        const char* what;
        std::initializer_list<Entry> entries;
        bool ok;
    };
    const Case cases[] = {
        { "plain", { { "Presets/Moravel/A.fx", "<Preset/>", 9 } }, true },
        { "over-declared (the real size is written)", { { "Samples/a.raw", "abc", 1000 } }, true },
        { "under-declared", { { "Samples/b.raw", "longer than it says", 3 } }, false },
        { "beyond the cap", { { "Samples/c.raw", "x", 0x7fffffff } }, false },
        { "the user's file", { { "Settings/user", "x", 1 } }, false },
        { "the library index", { { "Presets/ok.fx", "x", 1 }, { "library/Samples", "x", 1 } }, false },
        { "parent", { { "Presets/ok.fx", "x", 1 }, { "../outside.txt", "x", 1 } }, false },
        { "a name of dots only", { { "Presets/ok.fx", "x", 1 }, { "Presets/.../x.fx", "x", 1 } }, false },
        // Names are bounded in folders (32) and bytes (1,024), and refused beyond before anything
        // else is asked of them.
        { "32 folders deep", { { "Samples/" + juce::String::repeatedString ("a/", 31) + "deep.raw", "x", 1 } }, true },
        { "33 folders deep", { { "Samples/" + juce::String::repeatedString ("a/", 32) + "deep.raw", "x", 1 } }, false },
        { "1,500 folders deep", { { "Samples/" + juce::String::repeatedString ("a/", 1500) + "deep.raw", "x", 1 } }, false },
        { "1,024 bytes", { { "Samples/" + juce::String::repeatedString (juce::String::repeatedString ("n", 200) + "/", 5) + "abcdefg.raw", "x", 1 } }, true },
        { "1,025 bytes", { { "Samples/" + juce::String::repeatedString (juce::String::repeatedString ("n", 200) + "/", 5) + "abcdefgh.raw", "x", 1 } }, false },
    };

    for (const auto& c : cases)
    {
        qvtest::TempFolder temp;
        const auto target = temp.folder.getChildFile ("data");
        target.createDirectory();
        const auto archive = qvtest::writeZip (temp.folder.getChildFile ("pack.zip"), c.entries);

        EXPECT_EQ (unpackArchive (archive, target).wasOk(), c.ok) << c.what;
        if (c.ok)
            EXPECT_TRUE (target.getChildFile (c.entries.begin()->name).existsAsFile()) << c.what;
        else if (juce::String (c.what) != "under-declared")
            EXPECT_EQ (target.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << c.what;

        EXPECT_FALSE (temp.folder.getChildFile ("outside.txt").exists()) << c.what;
    }
}

TEST (PackArchive, CapGrowsWithTheArchive)
{
    EXPECT_EQ (unpackedSizeLimit (0), 16 * 1024 * 1024);
    EXPECT_EQ (unpackedSizeLimit (1024 * 1024), 100 * 1024 * 1024);
    EXPECT_EQ (unpackedSizeLimit ((juce::int64) 1 << 40), (juce::int64) 8 * 1024 * 1024 * 1024);
}

// The fixed bounds (lowered here), and what already stands in the folder: a refused archive
// leaves the folder exactly as it was.
TEST (PackArchive, BoundsAndWhatStandsInTheWayRefuseTheWholeArchive)
{
    struct Case
    {
        const char* what;
        std::initializer_list<Entry> entries;
        ArchiveLimits limits;
    };
    const Case cases[] = {
        { "too many entries", { { "Presets/a.fx", "a" }, { "Presets/b.fx", "b" }, { "Presets/c.fx", "c" } }, { 2, 1000 } },
        { "too many bytes", { { "Presets/a.fx", "a" }, { "Samples/big.raw", "x", 1001 } }, { 10, 1000 } },
        { "a folder in a file's place", { { "Presets/a.fx", "a" }, { "Presets/Folder", "x" } }, {} },
        { "a file in a folder's place", { { "Presets/a.fx", "a" }, { "Samples/file.raw/inner.raw", "x" } }, {} },
        { "a link entry", { { "Presets/a.fx", "a" }, { "Presets/l.fx", "/etc/passwd", -1, true } }, {} },
        { "through a link in the folder", { { "Presets/a.fx", "a" }, { "Linked/x.fx", "x" } }, {} },
        { "a name beyond its bound", { { "Presets/a.fx", "a" }, { "Presets/" + juce::String::repeatedString ("n", 30) + ".fx", "x" } }, { 10, 1000, 32 } },
    };

    for (const auto& c : cases)
    {
        qvtest::TempFolder temp;
        const auto target = temp.folder.getChildFile ("data");
        ASSERT_TRUE (target.getChildFile ("Presets/Folder").createDirectory());
        ASSERT_TRUE (target.getChildFile ("Samples").createDirectory());
        ASSERT_TRUE (target.getChildFile ("Samples/file.raw").replaceWithText ("mine"));
        ASSERT_TRUE (temp.folder.getChildFile ("elsewhere").createDirectory());
        ASSERT_TRUE (temp.folder.getChildFile ("elsewhere").createSymbolicLink (target.getChildFile ("Linked"), true));
        const auto before = qvtest::folderSnapshot (target);

        const auto archive = qvtest::writeZip (temp.folder.getChildFile ("pack.zip"), c.entries);
        EXPECT_TRUE (checkArchive (archive, target, c.limits).failed()) << c.what;
        EXPECT_TRUE (unpackArchive (archive, target, c.limits).failed()) << c.what;
        EXPECT_EQ (qvtest::folderSnapshot (target), before) << c.what;
        EXPECT_EQ (temp.folder.getChildFile ("elsewhere").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << c.what;
    }

    // Within the bounds the same archive goes in.
    qvtest::TempFolder temp;
    const auto archive = qvtest::writeZip (temp.folder.getChildFile ("pack.zip"), { { "Presets/a.fx", "a" }, { "Presets/b.fx", "b" } });
    EXPECT_TRUE (unpackArchive (archive, temp.folder.getChildFile ("data"), { 2, 2 }).wasOk());
}

// An entry that fails part-way (it holds more than it declares) leaves the file it would have
// replaced as it was, and nothing half-written beside it.
TEST (PackArchive, AnEntryThatFailsLeavesTheFileItWouldReplace)
{
    qvtest::TempFolder temp;
    const auto target = temp.folder.getChildFile ("data");
    const auto existing = target.getChildFile ("Samples/b.raw");
    existing.getParentDirectory().createDirectory();
    ASSERT_TRUE (existing.replaceWithText ("the user's own bytes"));

    const auto archive = qvtest::writeZip (temp.folder.getChildFile ("pack.zip"),
                                           { { "Samples/b.raw", "longer than it says", 3 } });
    EXPECT_FALSE (unpackArchive (archive, target).wasOk());
    EXPECT_EQ (existing.loadFileAsString(), "the user's own bytes");
    EXPECT_EQ (existing.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 1);
}

// The start-up install takes a pack from the data folder as the library takes one: content
// folders only, never the user's own presets, no name that reads differently elsewhere, no archive
// inside. A refused archive writes nothing and is kept byte for byte, to be dealt with by hand.
TEST (PackArchive, TheStartUpInstallRefusesWhatNoPackMayHold)
{
    const Entry good { "Presets/Moravel/Bass Hits/Good.fx", "<Preset good=\"1\"/>" };
    const struct
    {
        const char* what;
        Entry hostile;
    } cases[] = {
        { "the user's own preset", { "Presets/Moravel/User/x.fx", "<Preset/>" } },
        { "the processor settings file", { "Midi Maps/Moravel", "<settings/>" } },
        { "a crash log to upload", { "crashLog", "not a crash" } },
        { "a crash log by a detour", { "Presets/../crashLog", "not a crash" } },
        { "a drive letter", { "C:\\x", "x" } },
        { "a backslash inside a content folder", { "Presets\\Moravel\\Bass Hits\\b.fx", "<Preset/>" } },
        { "an archive for the next start", { "inner.zip", "PK" } },
        { "an archive inside a content folder", { "Downloads/inner.ZIP", "PK" } },
        { "outside the content folders", { "Layouts/x.xml", "x" } },
    };

    auto shared = getSharedData();
    const std::pair<const char*, const char*> seeded[] = {
        { "Presets/Moravel/User/x.fx", "<Preset mine=\"1\"/>" },
        { "Midi Maps/Moravel", "<settings mine=\"1\"/>" },
        { "Downloads/kept.raw", "kept" },
    };
    for (const auto& [path, text] : seeded)
        ASSERT_TRUE (userDataFolder.getChildFile (path).getParentDirectory().createDirectory()
                     && userDataFolder.getChildFile (path).replaceWithText (text));

    const auto archive = userDataFolder.getChildFile ("pack.zip");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        qvtest::writeZip (archive, { good, c.hostile });
        const auto before = qvtest::folderSnapshot (userDataFolder);

        shared->installDownloadedPacks();

        EXPECT_EQ (qvtest::folderSnapshot (userDataFolder), before);
        EXPECT_FALSE (userDataFolder.getChildFile ("C:").exists());
    }

    // The good entry alone goes in, and its archive goes.
    qvtest::writeZip (archive, { good, { "Samples/Kit/hit.raw", "hit" } });
    shared->installDownloadedPacks();
    EXPECT_FALSE (archive.exists());
    EXPECT_EQ (userDataFolder.getChildFile (good.name).loadFileAsString(), good.content);
    EXPECT_EQ (userDataFolder.getChildFile ("Samples/Kit/hit.raw").loadFileAsString(), "hit");
    for (const auto& [path, text] : seeded)
        EXPECT_EQ (userDataFolder.getChildFile (path).loadFileAsString(), text);

    for (const auto& [path, text] : seeded)
        userDataFolder.getChildFile (path).deleteFile();
    userDataFolder.getChildFile (good.name).getParentDirectory().deleteRecursively();
    userDataFolder.getChildFile ("Samples/Kit").deleteRecursively();
}

// The start-up install unpacks into a staging folder first: an archive whose entry fails while
// it unpacks (it inflates past what it declares) leaves the data folder byte for byte as it was,
// no folder of its made either, and is kept; a good pack then still goes in whole.
TEST (PackArchive, TheStartUpInstallChangesNothingWhenAnEntryFailsPartWay)
{
    const Entry good { "Presets/Moravel/Good Pack/Good.fx", "<Preset good=\"1\"/>" };
    const Entry replacing { "Presets/Moravel/Good Pack/Old.fx", "<Preset new=\"1\"/>" };
    const struct
    {
        const char* what;
        std::function<void (const juce::File&)> write;
    } cases[] = {
        { "says 100 bytes, holds 5 MB", [&] (const juce::File& f) {
              qvtest::writeZip (f, { good, { "Samples/Lie/big.raw", juce::String::repeatedString ("x", 5 << 20), 100 } }); } },
        { "a bad entry after good ones", [&] (const juce::File& f) {
              qvtest::writeZip (f, { good, replacing, { "Samples/Empty/", "" }, { "Downloads/Kit/a.raw", "aaaa" },
                                     { "Downloads/Kit/bad.raw", "far longer than it says", 4 } }); } },
        // Inflating damaged bytes just stops early: the entry would go in cut short.
        { "damaged deflated bytes after a good entry", [&] (const juce::File& f) {
              qvtest::buildZip (f, { { good.name, juce::MemoryBlock (good.content.toRawUTF8(), good.content.getNumBytesAsUTF8()) },
                                     { "Samples/Kit/noise.raw", qvtest::letterNoise (200000) } });
              ASSERT_TRUE (qvtest::damageEntry (f, "Samples/Kit/noise.raw"));
          } },
    };

    auto shared = getSharedData();
    const auto old = userDataFolder.getChildFile (replacing.name);
    ASSERT_TRUE (old.getParentDirectory().createDirectory() && old.replaceWithText ("<Preset old=\"1\"/>"));

    const auto archive = userDataFolder.getChildFile ("pack.zip");
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.write (archive);
        const auto before = qvtest::folderSnapshot (userDataFolder);

        shared->installDownloadedPacks();

        EXPECT_EQ (qvtest::folderSnapshot (userDataFolder), before);
        EXPECT_TRUE (archive.existsAsFile());
    }

    // The same folders from a good archive, empty folder included.
    qvtest::writeZip (archive, { good, replacing, { "Samples/Empty/", "" }, { "Downloads/Kit/a.raw", "aaaa" } });
    shared->installDownloadedPacks();
    EXPECT_FALSE (archive.exists());
    EXPECT_EQ (userDataFolder.getChildFile (good.name).loadFileAsString(), good.content);
    EXPECT_EQ (old.loadFileAsString(), replacing.content);
    EXPECT_TRUE (userDataFolder.getChildFile ("Samples/Empty").isDirectory());
    EXPECT_EQ (userDataFolder.getChildFile ("Downloads/Kit/a.raw").loadFileAsString(), "aaaa");
    EXPECT_EQ (userDataFolder.findChildFiles (juce::File::findFilesAndDirectories, false, "*.pack-install*").size(), 0);

    old.getParentDirectory().deleteRecursively();
    userDataFolder.getChildFile ("Samples/Empty").deleteRecursively();
    userDataFolder.getChildFile ("Downloads/Kit").deleteRecursively();
}

// Staging of an install that never ended (a crash, a killed host) and its lock file are gone
// after the next install, and nothing may be unpacked where installs are staged.
TEST (PackArchive, AStagingFolderLeftBehindIsRemovedByTheNextInstall)
{
    qvtest::TempFolder temp;
    const auto data = temp.folder.getChildFile ("data");
    const juce::StringArray leftovers { ".pack-install/Presets/Moravel/P/Half.fx", "2.pack-install/Samples/x.raw", ".pack-install.lock",
                                        ".pack-install.pack-install/Presets/y.fx", ".pack-install2.pack-install/Presets/z.fx" };
    for (const auto& path : leftovers)
        ASSERT_TRUE (data.getChildFile (path).getParentDirectory().createDirectory() && data.getChildFile (path).replaceWithText ("left"));
    ASSERT_TRUE (data.getChildFile ("Presets/mine.pack-install/Mine.fx").getParentDirectory().createDirectory()
                 && data.getChildFile ("Presets/mine.pack-install/Mine.fx").replaceWithText ("mine"));

    const auto archive = qvtest::writeZip (temp.folder.getChildFile ("pack.zip"), { { "Presets/Moravel/P/Whole.fx", "whole" } });
    const auto install = installArchive (archive, data, {}, refusedPackEntry);
    EXPECT_TRUE (install.result.wasOk()) << install.result.getErrorMessage();
    EXPECT_EQ (install.filesMoved, 1);
    EXPECT_EQ (data.getChildFile ("Presets/Moravel/P/Whole.fx").loadFileAsString(), "whole");
    EXPECT_FALSE (data.getChildFile ("Presets/Moravel/P/Half.fx").exists());
    for (const auto& path : leftovers)
        EXPECT_FALSE (data.getChildFile (path.upToFirstOccurrenceOf ("/", false, false)).exists()) << path;
    EXPECT_EQ (data.getChildFile ("Presets/mine.pack-install/Mine.fx").loadFileAsString(), "mine");
    EXPECT_TRUE (archive.existsAsFile());

    // The start-up install removes them with nothing to install, and only them.
    for (const auto& path : leftovers)
        ASSERT_TRUE (userDataFolder.getChildFile (path).getParentDirectory().createDirectory()
                     && userDataFolder.getChildFile (path).replaceWithText ("left"));
    const auto mine = userDataFolder.getChildFile ("Presets/mine.pack-install/Mine.fx");
    ASSERT_TRUE (mine.getParentDirectory().createDirectory() && mine.replaceWithText ("mine"));
    getSharedData()->installDownloadedPacks();
    for (const auto& path : leftovers)
        EXPECT_FALSE (userDataFolder.getChildFile (path.upToFirstOccurrenceOf ("/", false, false)).exists()) << path;
    EXPECT_EQ (mine.loadFileAsString(), "mine");
    mine.getParentDirectory().deleteRecursively();

    // Even with no rule of its own, an install keeps off its staging names.
    for (const auto* name : { ".pack-install/Presets/x.fx", ".PACK-INSTALL/x.fx", "3.pack-install/x.fx", ".pack-install.lock" })
    {
        const auto before = qvtest::folderSnapshot (data);
        const auto refused = installArchive (qvtest::writeZip (temp.folder.getChildFile ("staged.zip"), { { "Presets/ok.fx", "ok" }, { name, "x" } }), data);
        EXPECT_TRUE (refused.result.failed()) << name;
        EXPECT_EQ (refused.filesMoved, 0) << name;
        EXPECT_EQ (qvtest::folderSnapshot (data), before) << name;
    }
}

// Installs into one folder take turns, within a process as between processes (each holds the lock
// file's own lock): two threads installing at once each get their pack in whole.
TEST (PackArchive, InstallsIntoOneFolderTakeTurns)
{
    qvtest::TempFolder temp;
    const auto data = temp.folder.getChildFile ("data");
    constexpr int rounds = 10;
    const auto bulk = juce::String::repeatedString ("b", 1 << 20);

    std::atomic<int> failed { 0 };
    const auto installer = [&] (int who) {
        for (int i = 0; i < rounds; ++i)
        {
            const auto name = juce::String (who) + "-" + juce::String (i);
            const auto archive = qvtest::writeZip (temp.folder.getChildFile (name + ".zip"),
                                                   { { "Samples/" + name + "/a.raw", bulk }, { "Samples/" + name + "/b.raw", name } });
            if (installArchive (archive, data, {}, refusedPackEntry).result.failed())
                ++failed;
        }
    };
    std::thread first (installer, 1), second (installer, 2);
    first.join();
    second.join();

    EXPECT_EQ (failed.load(), 0);
    for (int who : { 1, 2 })
        for (int i = 0; i < rounds; ++i)
        {
            const auto name = juce::String (who) + "-" + juce::String (i);
            EXPECT_EQ (data.getChildFile ("Samples/" + name + "/b.raw").loadFileAsString(), name);
            EXPECT_EQ (data.getChildFile ("Samples/" + name + "/a.raw").getSize(), bulk.length());
        }
    EXPECT_EQ (data.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // "Samples" only
}

} // namespace PackArchiveTestCases
