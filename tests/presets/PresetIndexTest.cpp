/*
 * Tests the per-product preset index kept by the library manager inside the shared data, driven
 * through a real processor made by createPluginFilter. The fixture points API calls at a
 * LocalHttpServer and empties the product preset folder and the library folder, so every test
 * starts with no stored index. Each test writes presets to disk, makes a processor and uses
 * qvtest::pumpUntil to run the message loop until the asynchronous rebuild reaches the expected
 * state. The tests check what entries hold, what a rebuild drops or keeps, that the index is
 * stored and read back, and that saves, imports, downloads and pack installs update it. They also
 * check that listeners see every change on the message thread.
 */
#include <gtest/gtest.h>

#include "PresetFileWriter.h"
#include "TestSupport.h"
#include "support/ZipArchives.h"
#include "core/AtomicFile.h"
#include "core/Constants.h"
#include "core/MoravelProcessor.h"
#include "core/MySharedData.h"
#include "presets/LibraryManager.h"
#include "presets/PresetFiles.h"
#include "web/LocalHttpServer.h"

// makeProduct casts this factory's result to MoravelProcessor, so the factory must return that
// type.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace PresetIndexTestCases
{

namespace
{
    using qvtest::writePreset;

    // The product's own preset folder under the global user presets folder, emptied by SetUp and
    // TearDown.
    juce::File productPresets() { return userPresetsFolder.getChildFile ("Moravel"); }

    std::unique_ptr<MoravelProcessor> makeProduct()
    {
        // The unique_ptr owns the processor. Destroying it also lets the shared data go, which the
        // restart test relies on.
        return std::unique_ptr<MoravelProcessor> (static_cast<MoravelProcessor*> (createPluginFilter()));
    }

    juce::ValueTree entryNamed (const juce::ValueTree& index, const juce::String& name)
    {
        // Returns the first child with that name, or an invalid tree when there is none. Several
        // entries may share a name, as the Twice records show.
        return index.getChildWithProperty ("name", name);
    }

    struct PresetIndexTest : ::testing::Test
    {
        void SetUp() override
        {
            // Sends API calls to the local test server for the whole test.
            API_Adaptor::setBaseUrl (server.getBaseUrl());
            productPresets().deleteRecursively();
            // Deleting the library folder removes the stored index, so every product starts from
            // an empty store.
            libraryFolder.deleteRecursively();
        }

        void TearDown() override
        {
            productPresets().deleteRecursively();
            API_Adaptor::setBaseUrl ("https://api.quenford.example/");
        }

        // The product's index once the library has loaded what was stored. The caller holds the
        // shared data, which owns the library.
        static juce::ValueTree loadedIndex (MySharedData& data)
        {
            auto* library = data.getLibraryManager();
            // The library loads its store asynchronously, so the message loop must run before the
            // index is read.
            EXPECT_TRUE (qvtest::pumpUntil ([&] { return library->isLoaded(); }));
            return library->getPresetIndex ("Moravel");
        }

        LocalHttpServer server;
    };

    // Counts a tree's changes and those that came on another thread than the message thread.
    struct ChangeCounter : juce::ValueTree::Listener
    {
        // Keeps its own reference to the tree, so it stays registered on the same shared tree
        // until it is destroyed.
        explicit ChangeCounter (juce::ValueTree t) : tree (t) { tree.addListener (this); }
        ~ChangeCounter() override { tree.removeListener (this); }

        void count()
        {
            ++changes;
            // Any callback that arrives off the message thread is counted here, and the
            // large-rebuild test requires that count to be zero.
            if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
                ++offMessageThread;
        }
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { count(); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { count(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { count(); }

        juce::ValueTree tree;
        // Atomic because the counted callbacks may run on another thread.
        std::atomic<int> changes { 0 }, offMessageThread { 0 };
    };
} // namespace

TEST_F (PresetIndexTest, RebuiltFromTheFilesAndKeptAcrossARestart)
{
    // b carries an extra tags attribute that must pass through into its entry.
    writePreset (productPresets().getChildFile ("User/b.fx"), "b", "00 01", { { "tags", "warm" } });
    writePreset (productPresets().getChildFile ("User/A.fx"), "A", "00 02");
    writePreset (productPresets().getChildFile ("Keys/c.fx"), "c", "00 03");

    juce::String before;
    {
        auto product = makeProduct();
        product->buildPresetList (false);
        // Sorted ignoring case, so A comes before b.
        EXPECT_EQ (product->getPresetList(), juce::StringArray ({ "A", "b", "c" }));

        auto index = loadedIndex (*product->sharedData);
        // ValueTree equality compares the shared object, so presetsTree must be the library's own
        // index, not a copy.
        EXPECT_EQ (product->presetsTree, index);
        // Entries arrive asynchronously, one for each of the three files.
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return index.getNumChildren() == 3; }));

        for (auto [name, pack] : { std::pair { "A", "User" }, { "b", "User" }, { "c", "Keys" } })
        {
            const auto entry = entryNamed (index, name);
            ASSERT_TRUE (entry.isValid()) << name;
            EXPECT_EQ (entry["preset_name"].toString(), name);
            // path is the file's full path, and pack is the name of its folder below the product
            // folder.
            EXPECT_EQ (entry["path"].toString(), productPresets().getChildFile (juce::String (pack) + "/" + name + ".fx").getFullPathName());
            EXPECT_EQ (entry["pack"].toString(), pack);
            EXPECT_EQ (entry["product_version"].toString(), "8.28");
            EXPECT_EQ ((int) entry.getChildWithName ("asset")["id"], 12) << name;
            // Entries hold metadata and the asset child, but not the state.
            EXPECT_FALSE (entry.hasProperty ("state")) << name;
        }
        EXPECT_EQ (entryNamed (index, "b")["tags"].toString(), "warm");
        // Snapshot taken while the processor lives, compared later with what fresh shared data
        // loads.
        before = index.toXmlString();
    }

    // The shared data went with the processor; the next one reads the index back.
    EXPECT_TRUE (libraryFolder.getChildFile ("Presets").existsAsFile());
    // The only holder of the old shared data is gone, so this is a new one. Its loaded index must
    // equal the snapshot as XML.
    const auto data = getSharedData();
    EXPECT_EQ (loadedIndex (*data).toXmlString(), before);
}

TEST_F (PresetIndexTest, CleaningKeepsStoreRecordsAndDropsWhatIsGone)
{
    writePreset (productPresets().getChildFile ("User/A.fx"), "A", "00");

    auto product = makeProduct();
    auto index = loadedIndex (*product->sharedData);

    struct Entry
    {
        const char* name;
        const char* pack;
        const char* path;
        int id;
        const char* marker;
    };
    // No file is ever written at this path.
    const auto gonePath = productPresets().getChildFile ("User/Gone.fx").getFullPathName();
    // Store has an id and no path and must stay. Gone points at a missing file and must go. Of the
    // three Twice entries, only the later Core one and the Keys one survive. The nameless entry
    // and the one with neither id nor path are dropped.
    for (auto e : { Entry { "Store", "Core", "", 7, "" },
                    Entry { "Gone", "User", gonePath.toRawUTF8(), 8, "" },
                    Entry { "Twice", "Core", "", 1, "earlier" },
                    Entry { "Twice", "Core", "", 2, "later" },
                    Entry { "Twice", "Keys", "", 3, "other pack" },
                    Entry { "", "Core", "", 4, "" },
                    Entry { "NoIdNoPath", "Core", "", -1, "" } })
    {
        juce::ValueTree entry ("Preset");
        entry.setProperty ("name", e.name, nullptr);
        entry.setProperty ("pack", e.pack, nullptr);
        entry.setProperty ("state", "00", nullptr);
        // An empty path means the entry gets no path property at all.
        if (*e.path != 0)
            entry.setProperty ("path", e.path, nullptr);
        // An id of -1 means the entry gets no id property.
        if (e.id >= 0)
            entry.setProperty ("id", e.id, nullptr);
        entry.setProperty ("marker", e.marker, nullptr);
        index.appendChild (entry, nullptr);
    }

    product->buildPresetList (false);
    // Waits until the rebuild has both added A from disk and removed Gone.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return entryNamed (index, "A").isValid() && ! entryNamed (index, "Gone").isValid(); }));

    juce::StringArray kept;
    for (const auto& entry : index)
    {
        kept.add (entry["name"].toString() + "/" + entry["pack"].toString() + "/" + entry["marker"].toString());
        // Even kept store records lose the state they were given.
        EXPECT_FALSE (entry.hasProperty ("state")) << entry["name"].toString();
    }
    // The surviving stored entries keep their order, and A, found on disk, comes last.
    EXPECT_EQ (kept, juce::StringArray ({ "Store/Core/", "Twice/Core/later", "Twice/Keys/other pack", "A/User/" }));
}

// Nobody asks for the index: the product's start, its saves and the stored index keep it in step
// with the folder.
TEST_F (PresetIndexTest, FollowsTheFolderFromTheStartAndAfterEverySave)
{
    writePreset (productPresets().getChildFile ("User/A.fx"), "A", "00");
    {
        // A state the product loads, taken before anything is stored.
        juce::MemoryBlock state;
        // A throwaway processor supplies a state the product can load, so Moved holds a real
        // state.
        makeProduct()->getStateInformation (state);
        writePreset (productPresets().getChildFile ("Keys/Moved.fx"), "Moved", PresetFiles::encodeState (state));
        // Removes whatever that processor stored, so the next product starts from the index
        // written below.
        libraryFolder.deleteRecursively();
    }

    // Stored by an earlier run: a preset whose file has gone since, and a store record.
    const auto gonePath = productPresets().getChildFile ("User/Gone.fx").getFullPathName();
    {
        // The stored layout is a Presets root with one child per product, holding the entries.
        juce::ValueTree stored ("Presets"), product ("Moravel");
        // Gone has a path to a missing file, and Store has only an id, as a store record does.
        for (auto [name, path] : { std::pair { "Gone", gonePath }, { "Store", juce::String() } })
        {
            juce::ValueTree entry ("Preset");
            entry.setProperty ("name", name, nullptr);
            entry.setProperty ("id", 9, nullptr);
            if (path.isNotEmpty())
                entry.setProperty ("path", path, nullptr);
            product.appendChild (entry, nullptr);
        }
        stored.appendChild (product, nullptr);
        ASSERT_TRUE (libraryFolder.createDirectory());
        // Written with writeTreeAtomically, in the same format the library stores it.
        ASSERT_TRUE (writeTreeAtomically (libraryFolder.getChildFile ("Presets"), stored).wasOk());
    }

    auto product = makeProduct();
    auto index = loadedIndex (*product->sharedData);
    // Each step below waits on this together with its own condition, so checks run only once the
    // product reports its index settled.
    const auto settled = [&] { return product->isPresetIndexSettled(); };
    ASSERT_TRUE (qvtest::pumpUntil (settled));

    const auto expectListed = [&] (const char* name, const char* pack) {
        const auto entry = entryNamed (index, name);
        ASSERT_TRUE (entry.isValid()) << name << "\n" << index.toXmlString();
        EXPECT_EQ (entry["path"].toString(), productPresets().getChildFile (juce::String (pack) + "/" + name + ".fx").getFullPathName()) << name;
        EXPECT_EQ (entry["pack"].toString(), pack) << name;
    };
    expectListed ("A", "User");
    expectListed ("Moved", "Keys");
    EXPECT_FALSE (entryNamed (index, "Gone").isValid());
    EXPECT_TRUE (entryNamed (index, "Store").isValid());
    // The preset list holds only presets found on disk, never the store record.
    EXPECT_EQ (product->getPresetList(), juce::StringArray ({ "A", "Moved" }));

    // A new preset is listed once saved.
    product->getMetaTree().setProperty ("name", "Fresh", nullptr);
    // Saving writes a preset named after the meta name into User. The wait needs a path because a
    // file-backed entry has one.
    ASSERT_EQ (product->savePreset(), InternalPlugin::SaveOutcome::saved);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return settled() && entryNamed (index, "Fresh").hasProperty ("path"); }));
    expectListed ("Fresh", "User");

    // Saved by the load-save job, on its own thread.
    product->getMetaTree().setProperty ("name", "OnTheJob", nullptr);
    // A change message here runs the load-save job on its own thread, so the wait also requires
    // the processor to be no longer suspended.
    product->savePresetBroadcaster.sendChangeMessage();
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! product->isSuspended() && settled() && entryNamed (index, "OnTheJob").hasProperty ("path"); }));
    expectListed ("OnTheJob", "User");

    // The loaded preset saved into "User" leaves its store pack: its entry, which is its meta,
    // follows the file. A file deleted meanwhile leaves the index with that rebuild.
    product->loadPresetByName ("Moved");
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return product->getPresetName() == "Moved" && ! product->isSuspended(); }));
    // The meta tree of the loaded preset is the index entry itself, not a copy.
    ASSERT_EQ (product->getMetaTree(), entryNamed (index, "Moved"));
    // A is deleted without telling the index, so the rebuild after the save must notice it is
    // gone.
    ASSERT_TRUE (productPresets().getChildFile ("User/A.fx").deleteFile());
    ASSERT_EQ (product->savePreset(), InternalPlugin::SaveOutcome::saved);
    // Saving the loaded preset moves its file out of Keys into User.
    EXPECT_FALSE (productPresets().getChildFile ("Keys/Moved.fx").exists());
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return settled() && ! entryNamed (index, "A").isValid(); }));
    expectListed ("Moved", "User");
    // After the move, the meta tree is still the same shared entry.
    EXPECT_EQ (product->getMetaTree(), entryNamed (index, "Moved"));
    expectListed ("Fresh", "User");

    // A pack the sound library installs is listed too.
    qvtest::TempFolder temp;
    const auto written = writePreset (temp.folder.getChildFile ("Installed.fx"), "Installed", "00");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (written.loadFileAsData (bytes));
    // The archive path places the file under this product's folder, in a pack named Packed.
    const auto archive = qvtest::buildZip (temp.folder.getChildFile ("pack.zip"), { { "Presets/Moravel/Packed/Installed.fx", bytes } });
    ASSERT_TRUE (product->sharedData->getLibraryManager()->installPackArchive (archive).wasOk());
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return settled() && entryNamed (index, "Installed").hasProperty ("path"); }));
    expectListed ("Installed", "Packed");
}

TEST_F (PresetIndexTest, AListenerSeesEveryChangeOfALargeRebuildOnTheMessageThread)
{
    // 500 presets split by parity, even into User and odd into Keys, so "499" lands in Keys.
    for (int i = 0; i < 500; ++i)
        writePreset (productPresets().getChildFile ((i % 2 == 0 ? "User/" : "Keys/") + juce::String (i) + ".fx"), juce::String (i), "00");

    auto product = makeProduct();
    auto index = loadedIndex (*product->sharedData);
    // Attached before the rebuild starts, so every change the rebuild makes is counted.
    ChangeCounter counter (index);

    product->buildPresetList (false);
    int reads = 0;
    const bool done = qvtest::pumpUntil ([&] {
        // Readers on the message thread meanwhile.
        for (const auto& entry : index)
            reads += entry["name"].toString().isNotEmpty() ? 1 : 0;
        // Checking the last entry's pack waits until that entry is complete, not merely present.
        return index.getNumChildren() == 500 && entryNamed (index, "499")["pack"].toString() == "Keys";
    }, 30000);

    ASSERT_TRUE (done);
    // More than one change for each of the 500 presets.
    EXPECT_GT (counter.changes.load(), 500);
    EXPECT_EQ (counter.offMessageThread.load(), 0);
    EXPECT_GT (reads, 0);
}

TEST_F (PresetIndexTest, ThePacksTreeListsEachPresetOnce)
{
    writePreset (productPresets().getChildFile ("User/b.fx"), "b", "00");
    writePreset (productPresets().getChildFile ("User/A.fx"), "A", "00");
    writePreset (productPresets().getChildFile ("Keys/c.fx"), "c", "00");
    productPresets().getChildFile ("Keys/notes.txt").replaceWithText ("not a preset");

    auto product = makeProduct();
    // Called twice: the second result must still be the library's shared pack tree, not a new one.
    product->getPresetTree();
    const auto packs = product->getPresetTree();
    EXPECT_EQ (packs, getSharedData()->getLibraryManager()->getPackTree ("Moravel"));

    auto namesIn = [&] (const char* pack) {
        juce::StringArray names;
        // Each pack child holds a presets child whose children are the presets, sorted so A comes
        // before b.
        for (const auto& preset : packs.getChildWithName (pack).getChildWithName ("presets"))
            names.add (preset["name"].toString());
        return names;
    };
    EXPECT_EQ (packs.getChildWithName ("Keys")["name"].toString(), "Keys");
    // notes.txt in Keys must not show up as a preset.
    EXPECT_EQ (namesIn ("User"), juce::StringArray ({ "A", "b" }));
    EXPECT_EQ (namesIn ("Keys"), juce::StringArray ({ "c" }));
}

//==============================================================================
TEST_F (PresetIndexTest, ImportPlacesFilesAndKeepsWhatItCannotRead)
{
    struct Case
    {
        const char* what;
        const char* file;     // the file imported, below the product folder
        const char* content;  // "" for zero length; "preset:<pack>" for a preset naming that pack ("preset:" none)
        const char* endsAt;   // where the file is afterwards, "" when gone
        bool entryExpected;   // the index has an entry of the file's base name afterwards
    };

    // Each case gives the file imported, its content, where it should end up and whether its entry
    // should exist. Loose files at the product root are moved or deleted, while files already in a
    // pack folder stay.
    const Case cases[] = {
        { "a zero-length file in a pack stays, its entry goes", "User/X.fx", "", "User/X.fx", false },
        { "a zero-length loose download goes with its entry", "X.fx", "", "", false },
        { "a root without attributes stays and changes nothing", "Core/N.fx", "<Preset><asset/></Preset>", "Core/N.fx", false },
        { "a loose file goes into its pack", "Y.fx", "preset:Keys", "Keys/Y.fx", true },
        { "a loose error page goes with its entry", "Y.fx", "<html>No such preset</html>", "", false },
        { "a loose root without a state goes with its entry", "Y.fx", "<Preset name=\"Y\" pack=\"Keys\"/>", "", false },
        { "a pack file without a state stays", "Keys/Y.fx", "<Preset name=\"Y\" pack=\"Keys\"/>", "Keys/Y.fx", true },
        { "a loose file without a pack goes into User", "Y.fx", "preset:", "User/Y.fx", true },
        { "a loose file naming a path as its pack goes into User", "Y.fx", "preset:../../x", "User/Y.fx", true },
        { "a file in a pack folder stays there", "Core/Z.fx", "preset:Keys", "Core/Z.fx", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from an empty product folder.
        productPresets().deleteRecursively();
        // The folder that a pack named ../../x would reach from the product folder is removed
        // first, so the check below shows the import created nothing there.
        userPresetsFolder.getParentDirectory().getChildFile ("x").deleteRecursively();

        const auto file = productPresets().getChildFile (c.file);
        const auto base = file.getFileNameWithoutExtension();
        const juce::String content (c.content);
        if (content.startsWith ("preset:"))
        {
            // The text after the colon is the pack, and an empty pack writes no pack attribute.
            const auto pack = content.fromFirstOccurrenceOf (":", false, false);
            juce::NamedValueSet extra;
            if (pack.isNotEmpty())
                extra.set ("pack", pack);
            writePreset (file, base, "00", extra);
        }
        else
        {
            file.getParentDirectory().createDirectory();
            ASSERT_TRUE (file.replaceWithText (content));
        }

        auto product = makeProduct();
        auto index = loadedIndex (*product->sharedData);
        // A stale record shares the file's base name, except in the N case, which uses another
        // name so that case can require the whole index to stay unchanged.
        juce::ValueTree stale ("Preset");
        stale.setProperty ("name", base == "N" ? "Other" : base, nullptr);
        stale.setProperty ("id", 5, nullptr);
        index.appendChild (stale, nullptr);
        const auto indexBefore = index.toXmlString();

        product->importPresetFile (file);

        if (juce::String (c.endsAt).isEmpty())
            EXPECT_FALSE (file.exists());
        else
            EXPECT_TRUE (productPresets().getChildFile (c.endsAt).existsAsFile());
        // When the file ends up elsewhere or nowhere, nothing may remain at its original place.
        if (juce::String (c.endsAt) != c.file)
            EXPECT_FALSE (file.exists());
        EXPECT_FALSE (userPresetsFolder.getParentDirectory().getChildFile ("x").exists());

        if (base == "N")
            EXPECT_EQ (index.toXmlString(), indexBefore);
        else
            EXPECT_EQ (entryNamed (index, base).isValid(), c.entryExpected);

        // A kept entry must also reach the product's preset list.
        if (c.entryExpected)
            EXPECT_TRUE (qvtest::pumpUntil ([&] { return product->getPresetList().contains (base); }));
    }
}

namespace
{
    // Records that any change message arrived; it stays false if none does.
    struct ChangeFlag : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { changed = true; }
        bool changed = false;
    };
} // namespace

TEST_F (PresetIndexTest, ADownloadedPresetIsInstalledIntoItsPack)
{
    const auto older = writePreset (productPresets().getChildFile ("User/Dl.fx"), "Dl", "00");
    // The User copy is made an hour old, so the loose download below is the newer copy of Dl.
    older.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (1));
    // The loose download names pack Keys and carries id 44.
    writePreset (productPresets().getChildFile ("Dl.fx"), "Dl", "01", { { "pack", "Keys" }, { "id", "44" } });

    auto product = makeProduct();
    auto index = loadedIndex (*product->sharedData);
    // Waits for the start's rebuild, then pumps further so the start's change messages are over
    // before the flag listens.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return product->isPresetIndexSettled(); })); // the start's rebuild
    qvtest::pump (50);
    ChangeFlag flag;
    product->addChangeListener (&flag);

    // Installing a name that has no file sends no change message.
    product->installDownloadedPreset ("Missing");
    qvtest::pump (50);
    EXPECT_FALSE (flag.changed);

    product->installDownloadedPreset ("Dl");
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return flag.changed; }));
    EXPECT_TRUE (productPresets().getChildFile ("Keys/Dl.fx").existsAsFile());
    EXPECT_FALSE (productPresets().getChildFile ("Dl.fx").exists());
    // The newest-copy lookup for Dl also deleted the older User copy.
    EXPECT_FALSE (older.exists()); // the older copy went with the lookup
    // The id from the downloaded file is in the entry straight after the install.
    EXPECT_EQ (entryNamed (index, "Dl")["id"].toString(), "44");

    // The rebuild that follows keeps the record and drops the state the import brought along.
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return ! entryNamed (index, "Dl").hasProperty ("state"); }));
    EXPECT_EQ (entryNamed (index, "Dl")["id"].toString(), "44");
    EXPECT_EQ (entryNamed (index, "Dl")["pack"].toString(), "Keys");
    product->removeChangeListener (&flag);
}

} // namespace PresetIndexTestCases
