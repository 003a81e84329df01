/*
 * Tests the preset scanner jobs of the product processor (refresh, download and export of presets)
 * against a local HTTP server. The fixture makes a processor, waits until it is idle and has sent
 * its one start-up pack request, makes the account an admin and records every popup text. Most
 * tests start a job through the admin menu, wait for its thread to end and deliver what it posted,
 * then check the exported files, the Desktop log, the server's requests and the popups. The preset
 * folders, the index tree and the user data's "email" are shared with other tests, so each test
 * resets them.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "web/WebFixture.h"

#include "core/Constants.h"
#include "core/MoravelProcessor.h"
#include "core/MySharedData.h"
#include "core/ShowMessage.h"
#include "platform/PlatformFolders.h"
#include "presets/Preset_Scanner.h"
#include "ui/editor/AP_Editor.h"
#include "web/LocalFiles.h"

// Each call gives a new processor; the fixture casts it to MoravelProcessor and owns it.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace PresetScannerTestCases
{

namespace
{
    // clearOutputs deletes this whole folder, so each test starts with no saved presets.
    juce::File productPresets() { return userPresetsFolder.getChildFile ("Moravel"); }

    // Records the preset name at every change message of the processor (each load sends one).
    struct LoadRecorder : juce::ChangeListener
    {
        // It adds itself as a listener when built and removes itself when destroyed, so it must
        // not outlive the processor.
        explicit LoadRecorder (InternalPlugin& p) : processor (p) { processor.addChangeListener (this); }
        ~LoadRecorder() override { processor.removeChangeListener (this); }
        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            const auto name = processor.getPresetName();
            // Repeated messages while one preset stays current add nothing, so the list holds the
            // order of loads; a name that comes back after another is added again.
            if (names.isEmpty() || names[names.size() - 1] != name)
                names.add (name);
        }
        InternalPlugin& processor;
        juce::StringArray names;
    };

    // The product processor of an admin account, presets and Desktop outputs emptied, popups
    // recorded, the web service at the local server.
    struct ScannerFixture : qvtest::ServerFixture
    {
        // The server starts first so the processor's start-up requests reach it, and the outputs
        // are cleared before the processor exists.
        void SetUp() override
        {
            ServerFixture::SetUp();
            clearOutputs();
            product.reset (static_cast<MoravelProcessor*> (createPluginFilter()));
            ASSERT_TRUE (waitUntilIdle());
            // The library the start brought up has asked for the packs: requests from here on are the jobs'.
            ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.countRequestsTo ("presets/list_packs/") == 1; }));
            setAdmin (true);
            // Popup texts go into messages, which the export and refresh tests compare in full.
            setShowMessageObserver ([this] (const juce::String& text) { messages.add (text); });
        }

        void TearDown() override
        {
            // The observer is removed first, so nothing shown during the tear-down is recorded.
            setShowMessageObserver (nullptr);
            // A test may already have released the processor, and setAdmin dereferences it.
            if (product != nullptr)
                setAdmin (false);
            product.reset();
            clearOutputs();
            ServerFixture::TearDown();
        }

        // It is static because SetUp also calls it before any processor exists.
        static void clearOutputs()
        {
            productPresets().deleteRecursively();
            Preset_Scanner::getExportFolder().deleteRecursively();
            Preset_Scanner::getLogFile().deleteRecursively();
            downloadsFolder.deleteRecursively();
        }

        // The admin check goes by the "email" property of the shared user data: setting it makes
        // an admin account and removing it makes an ordinary one.
        void setAdmin (bool admin)
        {
            auto userData = product->sharedData->getUserData();
            if (admin)
                userData.setProperty ("email", "dev@quenford.example", nullptr);
            else
                userData.removeProperty ("email", nullptr);
        }

        // The short pump first lets posted start-up work begin; the result is false if the job or
        // the index rebuild is still running after 3000 ms.
        bool waitUntilIdle()
        {
            qvtest::pump (30);
            return qvtest::pumpUntil ([&] { return ! product->isSuspended() && product->isPresetIndexSettled(); }, 3000);
        }

        // Saves the current state as a preset of that name into the pack (an admin's save
        // follows "pack"), with the given record values; it becomes the current preset.
        juce::File savePreset (const juce::String& name, const juce::String& pack, const juce::NamedValueSet& extra = {})
        {
            // Meta is emptied first so that properties from an earlier save do not reach this
            // file.
            auto meta = product->getMetaTree();
            meta.removeAllProperties (nullptr);
            meta.removeAllChildren (nullptr);
            meta.appendChild (juce::ValueTree ("asset"), nullptr);
            meta.setProperty ("name", name, nullptr);
            meta.setProperty ("pack", pack, nullptr);
            // The extra values are set after name and pack, so they can replace either of them.
            for (const auto& v : extra)
                meta.setProperty (v.name, v.value, nullptr);
            EXPECT_EQ (product->savePreset(), InternalPlugin::SaveOutcome::saved);
            qvtest::pump (20);
            // Waits for the index rebuild that the save starts; without it, findPresetFile could
            // miss the new file.
            EXPECT_TRUE (qvtest::pumpUntil ([&] { return product->isPresetIndexSettled(); })); // the save's rebuild
            return product->findPresetFile (name);
        }

        // Starts the job through the admin menu's item and waits for its end.
        Preset_Scanner& runJob (int mode, int timeoutMs = 20000)
        {
            // A layout built on the processor alone is enough to route menu choices.
            AP_Layout layout (nullptr, product.get());
            const auto before = product->getNumPresetScanners();
            // The menu item is mode + 7; for example, mode 3 (export the current preset) is item
            // 10.
            layout.menuItemChosen (mode + 7);
            EXPECT_EQ (product->getNumPresetScanners(), before + 1);
            // The new scanner is the one at index before, the count taken before the choice.
            auto& scanner = *product->getPresetScanner (before);
            EXPECT_EQ (scanner.mode, mode);
            EXPECT_TRUE (qvtest::pumpUntil ([&] { return ! scanner.isThreadRunning(); }, timeoutMs));
            // Runs the loads and popups the job posted, so the checks see them.
            qvtest::deliverPosted();
            return scanner;
        }

        juce::File productExport() const { return Preset_Scanner::getExportFolder().getChildFile ("Moravel"); }

        std::unique_ptr<MoravelProcessor> product;
        juce::StringArray messages;
    };
} // namespace

// Each construction empties the log, creating it if needed, but does not create the export folder.
TEST_F (ScannerFixture, EveryConstructionEmptiesTheLogOnTheDesktop)
{
    const auto log = Preset_Scanner::getLogFile();
    EXPECT_EQ (log, platform::getDesktopFolder().getChildFile ("broken clip list.txt"));
    log.getParentDirectory().createDirectory();
    log.replaceWithText (":preset: old\r\n");

    {
        Preset_Scanner scanner (product.get());
        EXPECT_TRUE (log.existsAsFile());
        EXPECT_EQ (log.getSize(), 0);
        EXPECT_FALSE (scanner.exportFolder.exists());
    }

    // A folder in the log's place is left as it is.
    log.deleteFile();
    log.getChildFile ("inside").create();
    Preset_Scanner scanner (product.get());
    EXPECT_TRUE (log.getChildFile ("inside").existsAsFile());

    // The export folder's name ends in U+2069 (POP DIRECTIONAL ISOLATE).
    const auto name = scanner.exportFolder.getFileName();
    // The length counts 16 code points, while the UTF-8 form below has 18 bytes, since the last
    // code point takes three.
    EXPECT_EQ (name.length(), 16);
    EXPECT_STREQ (name.toRawUTF8(), "pack_installers\xe2\x81\xa9");
    EXPECT_EQ (scanner.exportFolder.getParentDirectory(), platform::getDesktopFolder());
}

TEST_F (ScannerFixture, AdminItemsStartTheirJobOnlyForAnAdminAccount)
{
    // As an ordinary account, none of the items 6 to 12 starts a job.
    setAdmin (false);
    AP_Layout layout (nullptr, product.get());
    for (int id = 6; id <= 12; ++id)
        layout.menuItemChosen (id);
    EXPECT_EQ (product->getNumPresetScanners(), 0);

    // Modes 0 to 4 from items 7 to 11 (with no current preset they end at once).
    setAdmin (true);
    // An empty pack list makes the jobs that need packs find none and end.
    server.setRoute ("presets/list_packs/", LocalHttpServer::Reply::text ("{}"));
    // Items 7 to 12 make only five scanners, so item 12 starts no job.
    for (int id = 7; id <= 12; ++id)
        layout.menuItemChosen (id);
    ASSERT_EQ (product->getNumPresetScanners(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (product->getPresetScanner (i)->mode, i);
    // Waits for all five threads to end so that none is still running in the tear-down.
    EXPECT_TRUE (qvtest::pumpUntil ([&] {
        for (int i = 0; i < 5; ++i)
            if (product->getPresetScanner (i)->isThreadRunning())
                return false;
        return true;
    }, 10000));
}

TEST_F (ScannerFixture, ExportCurrentCopiesThePresetAndItsClipIntoItsPackFolderOnce)
{
    // A clip in the download cache, named by the preset's asset.
    const juce::String clipLink = server.getRootUrl() + "media/clips/Bass%20Loop.mp3";
    // The cache maps the link to a local file; an empty File would mean the link has no cache
    // place.
    const auto clip = localFileForUrl (juce::URL (clipLink));
    ASSERT_NE (clip, juce::File());
    clip.getParentDirectory().createDirectory();
    clip.replaceWithText ("clip");

    const auto file = savePreset ("Deep One", "Bass Hits");
    ASSERT_TRUE (file.existsAsFile());
    // The record and the index entry both name "Other Pack", but the file lies in the "Bass Hits"
    // folder; the export goes by the folder and writes "Bass Hits" back into meta.
    product->getPresetAssetTree ("Deep One").setProperty ("download_link", clipLink, nullptr);
    product->getMetaTree().setProperty ("pack", "Other Pack", nullptr); // the record names another pack
    product->getPresetEntry ("Deep One").setProperty ("pack", "Other Pack", nullptr);

    runJob (3);

    const auto packFolder = productExport().getChildFile ("Bass Hits");
    const auto target = packFolder.getChildFile ("Presets/Moravel/Bass Hits/Deep One.fx");
    ASSERT_TRUE (target.existsAsFile());
    EXPECT_EQ (product->getMetaTree()["pack"].toString(), "Bass Hits");
    EXPECT_TRUE (target.loadFileAsString().contains ("pack=\"Bass Hits\""));
    EXPECT_EQ (target.loadFileAsString(), file.loadFileAsString());
    // The clip keeps its path relative to userDataFolder inside the pack folder.
    EXPECT_EQ (packFolder.getChildFile (clip.getRelativePathFrom (userDataFolder)).loadFileAsString(), "clip");

    // A second run finds the target and exports nothing.
    target.replaceWithText ("exported before");
    runJob (3);
    EXPECT_EQ (target.loadFileAsString(), "exported before");
}

TEST_F (ScannerFixture, ExportCurrentSkipsUserAndLoosePresetsAndAsksForAMissingClip)
{
    // A preset in the "User" pack is not exported, so no export folder appears.
    savePreset ("Mine", "User");
    runJob (3);
    EXPECT_FALSE (Preset_Scanner::getExportFolder().exists());

    // A loose file directly in the product folder.
    const auto file = savePreset ("Loose", "Keys");
    // Moving the file to the product folder's top level makes it a loose preset, which is skipped.
    ASSERT_TRUE (file.moveFileTo (productPresets().getChildFile ("Loose.fx")));
    runJob (3);
    EXPECT_FALSE (Preset_Scanner::getExportFolder().exists());

    // An asset whose clip is not cached: its record is asked for (the download follows).
    savePreset ("Keys One", "Keys");
    // The asset has id 77 but no cached clip: the preset is still exported, and one clip request
    // is sent with that id.
    product->getPresetEntry ("Keys One").setProperty ("pack", "Keys", nullptr);
    product->getPresetAssetTree ("Keys One").setProperty ("id", 77, nullptr);
    server.setRoute ("audioclip/get_audio_info/", LocalHttpServer::Reply::text ("{}"));
    runJob (3);
    EXPECT_TRUE (productExport().getChildFile ("Keys/Presets/Moravel/Keys/Keys One.fx").existsAsFile());
    ASSERT_EQ (server.countRequestsTo ("audioclip/get_audio_info/"), 1);
    for (const auto& r : server.getRequests())
        if (r.endpoint == "audioclip/get_audio_info/")
            EXPECT_EQ (r.field ("id"), "77");
}

TEST_F (ScannerFixture, ExportAllPacksExportsEveryPackButUserAndZipsEach)
{
    for (const auto& [name, pack] : { std::pair { "A One", "Bass Hits" }, { "A Two", "Bass Hits" }, { "K One", "Keys" }, { "U One", "User" } })
    {
        savePreset (name, pack);
        // Each index entry is given its pack, and the export groups presets by it.
        product->getPresetEntry (name).setProperty ("pack", pack, nullptr);
    }
    productExport().createDirectory();
    // An older archive already exists; the checks on its entries below show it was replaced.
    productExport().getChildFile ("Keys.zip").replaceWithText ("older archive");

    runJob (4);

    // The progress is a preset's place within its pack: A Two is 1 of 2 in "Bass Hits", so 50.0%.
    // The "User" pack shows no popup.
    EXPECT_EQ (messages, juce::StringArray ({ "EXPORT - Bass Hits : A One 0.0%", "EXPORT - Bass Hits : A Two 50.0%",
                                               "EXPORT - Keys : K One 0.0%" }));
    EXPECT_FALSE (productExport().getChildFile ("User").exists());

    const std::map<juce::String, juce::StringArray> expected {
        { "Bass Hits.zip", { "Presets/Moravel/Bass Hits/A One.fx", "Presets/Moravel/Bass Hits/A Two.fx" } },
        { "Keys.zip", { "Presets/Moravel/Keys/K One.fx" } },
    };
    for (const auto& [zipName, entries] : expected)
    {
        SCOPED_TRACE (zipName);
        juce::ZipFile zip (productExport().getChildFile (zipName));
        juce::StringArray names;
        for (int i = 0; i < zip.getNumEntries(); ++i)
            names.add (zip.getEntry (i)->filename);
        // Sorting makes the check independent of the order of entries inside the archive.
        names.sort (false);
        EXPECT_EQ (names, entries);

        // Each entry holds its exported file's bytes.
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (0));
        ASSERT_NE (in, nullptr);
        const auto folder = productExport().getChildFile (zipName.upToLastOccurrenceOf (".zip", false, false));
        EXPECT_EQ (in->readEntireStreamAsString(), folder.getChildFile (zip.getEntry (0)->filename).loadFileAsString());
    }
}

TEST_F (ScannerFixture, RefreshAllUpgradesOnlyPresetsOlderThanVersionEight)
{
    for (const auto* name : { "P1", "P2", "P3", "P4" })
        savePreset (name, "Bank");
    // A background rebuild is started so all four saves are in the index before its versions are
    // changed.
    product->buildPresetList (false);
    const auto indexed = [&] (const char* name) { return product->presetsTree.getChildWithProperty ("name", name).isValid(); };
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return indexed ("P1") && indexed ("P2") && indexed ("P3") && indexed ("P4"); }));
    qvtest::pump (200);

    // The index is the process's and may hold earlier tests' entries too: only P2 is older than
    // version 8, and the progress is its place in the index.
    const auto n = product->presetsTree.getNumChildren();
    int place = 0;
    for (int i = 0; i < n; ++i)
    {
        auto entry = product->presetsTree.getChild (i);
        const bool old = entry["name"].toString() == "P2";
        // The other entries alternate "8" and "12"; as text "12" sorts before "8", so only P2
        // being upgraded shows that versions compare as numbers.
        entry.setProperty ("product_version", old ? "7.5" : (i % 2 == 0 ? "8" : "12"), nullptr);
        if (old)
            place = i + 1;
    }
    ASSERT_GT (place, 0);
    const juce::String upgraded ("P2");
    // With no current preset, the load of P2 during the job is what makes it current afterwards.
    product->getMetaTree().setProperty ("name", "none", nullptr);

    runJob (1, 30000);

    // The percentage is place * 100 / n to one decimal; for example, P2 at index 3 of 8 entries
    // gives place 4 and "50.0".
    EXPECT_EQ (messages, juce::StringArray ("REFRESH - P2 " + juce::String (place * 100.0 / n, 1)));
    EXPECT_EQ (Preset_Scanner::getLogFile().loadFileAsString(), ":preset: " + upgraded + "\r\n");
    EXPECT_EQ (product->getPresetName(), upgraded);
    EXPECT_GE (server.countRequestsTo ("presets/get_preset/"), 1);
    // The uploads are sent after the job's thread has ended, so the test pumps until both arrive.
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return server.countRequestsTo ("presets/upload_preset/") == 2; }));
    for (const auto& r : server.getRequests())
        if (r.endpoint == "presets/upload_preset/")
        {
            ASSERT_EQ (r.parts.empty(), false);
            EXPECT_EQ (r.field ("name"), upgraded);
        }
}

TEST_F (ScannerFixture, RefreshCurrentAsksForThePresetAndClipRecords)
{
    savePreset ("Lead", "Bank");
    // The asset id is set after the save, and the job's clip request must carry it.
    product->getAssetTree().setProperty ("id", 41, nullptr);
    runJob (0);

    const auto requests = server.getRequests();
    juce::StringArray endpoints;
    for (const auto& r : requests)
    {
        endpoints.add (r.endpoint);
        if (r.endpoint == "presets/get_preset/")
        {
            EXPECT_EQ (r.field ("preset_name"), "Lead");
            EXPECT_EQ (r.field ("product_name"), "Moravel");
        }
        if (r.endpoint == "audioclip/get_audio_info/")
            EXPECT_EQ (r.field ("id"), "41");
    }
    EXPECT_TRUE (endpoints.contains ("presets/get_preset/"));
    EXPECT_TRUE (endpoints.contains ("audioclip/get_audio_info/"));
}

// The job hands its replies to the processor with their status: a refusal whose body holds the
// preset's record merges nothing; the same record in a 2xx reply is merged.
TEST_F (ScannerFixture, RefreshCurrentMergesOnlyARecordTheStoreAnsweredWith2xx)
{
    savePreset ("Lead", "Bank");
    // The record's version equals the saved one, so only the reply status decides whether it is
    // merged; an empty version is sent as 0.
    const auto version = product->getMetaTree()["product_version"].toString(); // the record is no newer
    const auto record = R"({"preset": {"name": "Lead", "pack": "Bank", "product_name": "Moravel", "id": 77, "product_version": )"
                        + (version.isEmpty() ? juce::String ("0") : version) + R"(, "description": "from the store"}})";

    // The failing statuses come first, so no earlier merge can already have set the description
    // they check.
    for (const int status : { 500, 404, 200 })
    {
        SCOPED_TRACE (status);
        server.setRoute ("presets/get_preset/", LocalHttpServer::Reply::text (record, status));
        const auto asked = server.countRequestsTo ("presets/get_preset/");
        runJob (0);
        EXPECT_GT (server.countRequestsTo ("presets/get_preset/"), asked);

        const auto entry = [&] { return product->getPresetEntry ("Lead"); };
        const auto merged = [&] { return entry()["description"].toString() == "from the store"; };
        if (status == 200)
        {
            EXPECT_TRUE (qvtest::pumpUntil (merged));
            EXPECT_EQ ((int) entry()["id"], 77);
        }
        else
        {
            // A failed reply posts nothing to wait for, so a fixed pump gives any merge time to
            // appear; -1 stands in the check if the entry has no id.
            qvtest::pump (300);
            EXPECT_FALSE (merged());
            EXPECT_NE ((int) entry().getProperty ("id", -1), 77);
        }
    }
}

TEST_F (ScannerFixture, DownloadAllPackPresetsLoadsEachStorePresetInReplyOrderButUser)
{
    for (const auto* name : { "B1", "B2", "U1" })
        savePreset (name, "Store");
    // With no current preset, loading B2 sends a change message with a new name.
    product->getMetaTree().setProperty ("name", "none", nullptr);

    // The reply puts U1 in "User" and lists "Bass" as B2 then B1; the loads follow that order and
    // leave out "User".
    server.setRoute ("presets/list_packs/", LocalHttpServer::Reply::text (
                                                "{\"packs\": [{\"name\": \"User\", \"presets\": [\"U1\"]},"
                                                " {\"name\": \"Bass\", \"presets\": [\"B2\", \"B1\"]}]}"));
    LoadRecorder loads (*product);
    runJob (2, 30000);

    // One request came from the processor's start-up and one from the job.
    ASSERT_EQ (server.countRequestsTo ("presets/list_packs/"), 2); // the library's and the job's
    for (const auto& r : server.getRequests())
        if (r.endpoint == "presets/list_packs/")
        {
            EXPECT_EQ (r.method, "POST");
            EXPECT_EQ (r.field ("product"), "Moravel");
        }
    EXPECT_EQ (loads.names, juce::StringArray ({ "B2", "B1" }));
}

TEST_F (ScannerFixture, ReleasingTheProcessorStopsAJobWaitingOnAStalledServer)
{
    auto stalled = LocalHttpServer::Reply::text ("{\"packs\": []}");
    stalled.stall = true;
    server.setRoute ("presets/list_packs/", stalled);

    const auto before = server.getRequests().size();
    product->startPresetScanner (2);
    // Waiting for the request makes sure the job is blocked on the held reply before the processor
    // is released.
    ASSERT_TRUE (server.waitForRequests (before + 1));

    // The tear-down cannot reach the user data once the product is gone, and the "user" file
    // keeps what the shared data holds when it goes: a developer account would outlive the test.
    setAdmin (false);
    // The release must end within 2 s, so it stops the job instead of waiting for the reply.
    const auto start = juce::Time::getMillisecondCounter();
    product.reset();
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2000u);
    // The held reply is let go only after the release, so it cannot have ended the job early.
    server.releaseStalls();
}

namespace
{
    // It is the current logger while it exists; the lock is needed because the scanner thread logs
    // while the test thread reads.
    struct RecordingLogger : juce::Logger
    {
        RecordingLogger() { juce::Logger::setCurrentLogger (this); }
        ~RecordingLogger() override { juce::Logger::setCurrentLogger (nullptr); }
        void logMessage (const juce::String& message) override
        {
            const juce::ScopedLock sl (lock);
            lines.add (message);
        }
        juce::StringArray get() const
        {
            const juce::ScopedLock sl (lock);
            return lines;
        }
        juce::CriticalSection lock;
        juce::StringArray lines;
    };
} // namespace

TEST_F (ScannerFixture, ALoadTheMessageThreadNeverTakesIsSkippedAndLoggedAfterTheBound)
{
    server.setRoute ("presets/list_packs/", LocalHttpServer::Reply::text ("{\"packs\": [{\"name\": \"Bass\", \"presets\": [\"B2\", \"B1\"]}]}"));
    RecordingLogger logger;
    // A 300 ms bound, with the message loop not run, makes every load wait out the bound.
    Preset_Scanner::setProcessorWaitMs (300);
    product->startPresetScanner (2);

    // The message loop is not run: no load can happen, each waits out its bound.
    auto* scanner = product->getPresetScanner (0);
    // Polls for up to 300 × 10 ms = 3 s without running the message loop.
    for (int i = 0; i < 300 && scanner->isThreadRunning(); ++i)
        juce::Thread::sleep (10);
    // Setting 0 restores the default bound, as the check below confirms.
    Preset_Scanner::setProcessorWaitMs (0);

    EXPECT_FALSE (scanner->isThreadRunning());
    EXPECT_EQ (Preset_Scanner::getProcessorWaitMs(), Preset_Scanner::processorWaitMs);
    const auto lines = logger.get();
    // There is one line per preset, B2 first, and B2's line says it was skipped.
    ASSERT_EQ (lines.size(), 2);
    EXPECT_TRUE (lines[0].contains ("\"B2\"") && lines[0].contains ("skipped"));
    EXPECT_TRUE (lines[1].contains ("\"B1\""));
}

} // namespace PresetScannerTestCases
