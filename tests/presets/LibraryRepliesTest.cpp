/*
 * Tests how a loaded LibraryManager handles replies from its API client: pack lists, pack and clip
 * records, purchases, refused replies, and pack archives fetched from links. The fixture makes a
 * manager against LocalHttpServer, waits for the start's pack-list reply and clears it, and marks
 * how many requests came before the test. A reply either comes from the server's routes, or is
 * stored straight into the client's cache and announced with a change message, after which the
 * message loop is pumped. Popups are captured through the show-message observer. The archive tests
 * check what ends up under the user data folder, and that a refused archive leaves it byte for
 * byte unchanged.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/Constants.h"
#include "core/ShowMessage.h"
#include "presets/LibraryManager.h"
#include "support/FolderSnapshot.h"
#include "support/ZipArchives.h"
#include "web/LocalFiles.h"
#include "web/LocalHttpServer.h"

#include <functional>

namespace LibraryRepliesTestCases
{

namespace
{
    // A loaded library whose client talks to the local server, with the popups it shows.
    struct LibraryReplies : ::testing::Test
    {
        // Clears the library, the installed presets and the downloads so each case starts from
        // nothing.
        void SetUp() override
        {
            libraryFolder.deleteRecursively();
            userDataFolder.getChildFile ("Presets").deleteRecursively();
            downloadsFolder.deleteRecursively();
            API_Adaptor::setBaseUrl (server.getBaseUrl());
            // Collects the text of each popup, which the archive tests read to see whether an
            // install succeeded.
            setShowMessageObserver ([this] (const juce::String& text) { shown.add (text); });

            manager = std::make_unique<LibraryManager>();
            // Waits both for loading and for the start's pack-list reply, so that clearing the
            // replies leaves only the ones a case makes.
            ASSERT_TRUE (qvtest::pumpUntil ([&] { return manager->isLoaded() && manager->apiAdaptor.replies.size() > 0; }));
            manager->apiAdaptor.replies.clear(); // the start's pack list
            // The listener is added after start-up, so changes.count counts only what a case
            // causes.
            manager->addChangeListener (&changes);
            // Requests before this index belong to start-up; requestsTo counts from here.
            mark = server.getRequests().size();
        }

        void TearDown() override
        {
            // The listener and the observer are removed before the manager goes, so
            // PackAndClipRecords can call TearDown and SetUp again on the same fixture.
            manager->removeChangeListener (&changes);
            manager.reset();
            setShowMessageObserver (nullptr);
            API_Adaptor::setBaseUrl ("https://api.quenford.example/");
        }

        // Stores a reply as if it had come from the server, and tells the library.
        void arrive (const juce::URL& url, const juce::String& json)
        {
            // Status 200 makes the reply count as a success. The change message makes the manager
            // look at the cache, and the pump delivers it.
            manager->apiAdaptor.storeReply (url, json, 200);
            manager->apiAdaptor.sendChangeMessage();
            qvtest::pump (50);
        }

        // Requests to an endpoint since SetUp, once `expected` have come (or the time is up)
        // and a little longer, for any beyond.
        int requestsTo (const juce::String& endpoint, int expected)
        {
            // Counts only requests since mark whose endpoint matches exactly.
            const auto count = [&] {
                const auto all = server.getRequests();
                int n = 0;
                for (size_t i = mark; i < all.size(); ++i)
                    n += all[i].endpoint == endpoint ? 1 : 0;
                return n;
            };
            // On a timeout the result is ignored and the short count is returned, so the caller's
            // EXPECT reports it.
            qvtest::pumpUntil ([&] { return count() >= expected; }, 3000);
            qvtest::pump (200);
            return count();
        }

        // Matches the "/web/packs/<name>" routes that the archive tests set.
        juce::URL webLink (const juce::String& name) const { return juce::URL (server.getWebBaseUrl() + "packs/" + name); }

        // Counts change messages the manager broadcasts after storing a record.
        struct Changes : juce::ChangeListener
        {
            void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
            int count = 0;
        } changes;

        LocalHttpServer server;
        std::unique_ptr<LibraryManager> manager;
        juce::StringArray shown;
        size_t mark = 0;
    };

    // A minimal record of type "object" with an id and a name, as storePack takes it.
    juce::ValueTree record (int id, const juce::String& name)
    {
        juce::ValueTree r ("object");
        r.setProperty ("id", id, nullptr);
        r.setProperty ("name", name, nullptr);
        return r;
    }

    // The UTF-8 bytes of text, without a terminating zero.
    juce::MemoryBlock bytes (const juce::String& text) { return { text.toRawUTF8(), text.getNumBytesAsUTF8() }; }

    using Entry = qvtest::ZipEntrySpec;
} // namespace

// What the library makes of pack and clip records and of the replies that carry them.
TEST_F (LibraryReplies, PackAndClipRecords)
{
    // Each case is named for SCOPED_TRACE and runs on a freshly set-up fixture.
    struct Case
    {
        const char* what;
        std::function<void (LibraryReplies&)> run;
    };

    const Case cases[] = {
        { "a pack list for no product ends the walk before an older pack-info reply", [] (LibraryReplies& t) {
              // Both replies are stored before one change message. The pack list names no product,
              // yet it still ends the walk before the older pack-info reply is handled.
              t.manager->apiAdaptor.storeReply (API_Adaptor::endpoint ("pack/get_pack_info/"), R"({"id": 4, "name": "Keys"})", 200);
              t.manager->apiAdaptor.storeReply (API_Adaptor::endpoint ("presets/list_packs/"), R"({"packs": [{"id": 1, "name": "A"}]})", 200);
              const auto before = t.changes.count;
              t.manager->apiAdaptor.sendChangeMessage();
              qvtest::pump (100);
              // Nothing was stored and no change was broadcast.
              EXPECT_EQ (t.manager->getPackTree ("Tamberlin").getNumChildren(), 0);
              EXPECT_EQ (t.changes.count, before);

              // Once that reply is gone, the pack-info record is stored and the listeners told.
              t.manager->apiAdaptor.removeReply (t.manager->apiAdaptor.getCachedReply (API_Adaptor::endpoint ("presets/list_packs/")));
              t.manager->apiAdaptor.sendChangeMessage();
              qvtest::pump (100);
              EXPECT_EQ (t.manager->getPackTree ("Tamberlin").getChildWithProperty ("id", 4)["name"].toString(), "Keys");
              EXPECT_GT (t.changes.count, before);
          } },
        { "a pack list stores its packs under its product", [] (LibraryReplies& t) {
              // The product comes from the reply URL's parameter. The entry without an id is
              // skipped (3 entries become 2), the rest become "pack" nodes, and extra fields such
              // as price are kept.
              t.arrive (API_Adaptor::endpoint ("presets/list_packs/").withParameter ("product", "Moravel"),
                        R"({"packs": [{"id": 1, "name": "Bass Hits", "price": 3}, {"id": 2, "name": "Pads"}, {"name": "no id"}]})");
              const auto packs = t.manager->getPackTree ("Moravel");
              ASSERT_EQ (packs.getNumChildren(), 2);
              EXPECT_EQ (packs.getChild (0)["name"].toString(), "Bass Hits");
              EXPECT_EQ ((int) packs.getChild (0)["price"], 3);
              EXPECT_EQ (packs.getChild (1).getType().toString(), "pack");
          } },
        { "a new id under a known name replaces the old record at the end", [] (LibraryReplies& t) {
              // Drums 3, Keys 5, then Drums 7: the new id under a known name removes id 3 and
              // appends at the end, giving ids 5 and 7.
              t.manager->storePack ("Moravel", record (3, "Drums"));
              t.manager->storePack ("Moravel", record (5, "Keys"));
              t.manager->storePack ("Moravel", record (7, "Drums"));
              const auto packs = t.manager->getPackTree ("Moravel");
              ASSERT_EQ (packs.getNumChildren(), 2);
              EXPECT_EQ ((int) packs.getChild (0)["id"], 5);
              EXPECT_EQ ((int) packs.getChild (1)["id"], 7);
          } },
        { "an update keeps the place and drops keys the record lacks", [] (LibraryReplies& t) {
              // Storing id 3 again replaces child 0 in place, and price, which the new record
              // lacks, is removed.
              auto first = record (3, "Drums");
              first.setProperty ("price", 9, nullptr);
              t.manager->storePack ("Moravel", first);
              t.manager->storePack ("Moravel", record (4, "Keys"));
              t.manager->storePack ("Moravel", record (3, "Drums II"));
              const auto stored = t.manager->getPackTree ("Moravel").getChild (0);
              EXPECT_EQ (stored["name"].toString(), "Drums II");
              EXPECT_FALSE (stored.hasProperty ("price"));
          } },
        { "a clip pack looked up by name is asked for, then found", [] (LibraryReplies& t) {
              // An unknown name gives an invalid tree and sends one pack-info request with a name
              // field. Once the reply with id 8 arrives, lookups by name and by id both find it,
              // and no second request follows.
              EXPECT_FALSE (t.manager->findPackByName ("Tamberlin", "Keys").isValid());
              EXPECT_EQ (t.requestsTo ("pack/get_pack_info/", 1), 1);
              EXPECT_EQ (t.server.getRequests().back().fields, (LocalHttpServer::Pairs { { "name", "Keys" } }));
              t.arrive (API_Adaptor::endpoint ("pack/get_pack_info/").withParameter ("name", "Keys"), R"({"id": 8, "name": "Keys"})");
              EXPECT_EQ ((int) t.manager->findPackByName ("Tamberlin", "Keys")["id"], 8);
              EXPECT_EQ ((int) t.manager->findPackById ("Tamberlin", 8)["id"], 8);
              EXPECT_EQ (t.requestsTo ("pack/get_pack_info/", 1), 1);
          } },
        { "preset packs are asked for by preset pack", [] (LibraryReplies& t) {
              // For the product, the id lookup and the name lookup each send a presets/get_pack/
              // request, 2 in all. For the clip pack, an id lookup sends pack/get_pack_info/ with
              // an id field.
              EXPECT_FALSE (t.manager->findPackById ("Moravel", 21).isValid());
              EXPECT_FALSE (t.manager->findPackByName ("Moravel", "Pads").isValid());
              EXPECT_EQ (t.requestsTo ("presets/get_pack/", 2), 2);
              EXPECT_FALSE (t.manager->findPackById ("Tamberlin", 22).isValid());
              EXPECT_EQ (t.requestsTo ("pack/get_pack_info/", 1), 1);
              EXPECT_EQ (t.server.getRequests().back().field ("id"), "22");
          } },
        { "an unknown clip gets a placeholder once and is asked for once", [] (LibraryReplies& t) {
              // The placeholder is put under samplesTree, and a second call returns the same node
              // without a second request.
              const auto clip = t.manager->getClip (12);
              EXPECT_EQ (clip.getType().toString(), "clip");
              EXPECT_EQ (clip.getParent(), t.manager->samplesTree);
              EXPECT_EQ (t.manager->getClip (12), clip);
              EXPECT_EQ (t.requestsTo ("audioclip/get_audio_info/", 1), 1);
              EXPECT_EQ (t.server.getRequests().back().field ("id"), "12");
          } },
        { "a bought clip is owned once its purchase reply is handled", [] (LibraryReplies& t) {
              // A purchase reply whose clip_id is 30 marks clip 30 owned, with "owned" set to 1 on
              // its node.
              EXPECT_FALSE (t.manager->isClipOwned (30));
              t.arrive (API_Adaptor::endpoint ("clips/purchase").withParameter ("user_id", "1").withParameter ("clip_id", "30"),
                        R"({"balance": 4, "clip_id": 30})");
              EXPECT_TRUE (t.manager->isClipOwned (30));
              EXPECT_EQ (t.manager->getClip (30)["owned"], juce::var (1));
          } },
        { "a link that is no web address is not fetched", [] (LibraryReplies& t) {
              // "packzip" has no scheme or host, so no download starts and the server sees nothing
              // beyond mark.
              t.manager->addFromUrl (juce::URL ("packzip"));
              EXPECT_FALSE (t.manager->apiAdaptor.isDownloading());
              qvtest::pump (300);
              EXPECT_EQ (t.server.getRequests().size(), t.mark);
          } },
        { "a pack list or pack record in a refusal stores nothing", [] (LibraryReplies& t) {
              using Reply = LocalHttpServer::Reply;
              // Valid bodies are served with 500 and 404, so only the status can make the client
              // refuse them.
              t.server.setRoute ("presets/list_packs/", Reply::text (R"({"packs": [{"id": 1, "name": "Bass Hits"}]})", 500));
              t.server.setRoute ("pack/get_pack_info/", Reply::text (R"({"id": 8, "name": "Keys"})", 404));
              t.manager->apiAdaptor.listPacks (getProductName());
              EXPECT_FALSE (t.manager->findPackByName ("Tamberlin", "Keys").isValid());
              EXPECT_EQ (t.requestsTo ("presets/list_packs/", 1), 1);
              EXPECT_EQ (t.requestsTo ("pack/get_pack_info/", 1), 1);
              // Waits until the client's thread has stopped and its queue is empty, so both
              // replies have been handled before the trees are checked.
              qvtest::pumpUntil ([&] { return ! t.manager->apiAdaptor.isThreadRunning() && t.manager->apiAdaptor.requests.isEmpty(); });
              qvtest::pump (100);
              EXPECT_EQ (t.manager->getPackTree (getProductName()).getNumChildren(), 0);
              EXPECT_EQ (t.manager->getPackTree ("Tamberlin").getNumChildren(), 0);
              // The server lives on across cases, so its routes are set back to empty JSON for the
              // cases that follow.
              t.server.setRoute ("presets/list_packs/", Reply::text ("{}"));
              t.server.setRoute ("pack/get_pack_info/", Reply::text ("{}"));
          } },
    };

    // TearDown and SetUp between cases give each case a new manager, cleared folders and a new
    // mark, with the same server. After the last case the framework calls TearDown once more.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.run (*this);
        TearDown();
        SetUp();
    }
}

//==============================================================================
// A pack archive from a link: unpacked into the data folder, announced, and the cache copy
// and its reply gone. An upper-case ".ZIP" is not an archive to install.
TEST_F (LibraryReplies, AGoodArchiveFromALinkIsInstalled)
{
    // The archive holds one preset under the product's "Bass Hits" folder and one raw sample under
    // Samples/Downloads.
    const auto preset = bytes ("<Preset name=\"Deep\"/>");
    const auto zip = qvtest::buildZip (juce::File::createTempFile ("zip"), { { "Presets/Moravel/Bass Hits/Deep.fx", preset },
                                                                            { "Samples/Downloads/hit.raw", bytes ("0123") } });
    // The same archive is served under a lower-case and an upper-case name.
    server.setRoute ("/web/packs/pack.zip", LocalHttpServer::Reply::file (zip));
    server.setRoute ("/web/packs/PACK.ZIP", LocalHttpServer::Reply::file (zip));

    // A store file of the same name is replaced; the user's own preset beside it stays.
    const auto deep = userPresetsFolder.getChildFile ("Moravel/Bass Hits/Deep.fx");
    const auto mine = userPresetsFolder.getChildFile ("Moravel/User/Deep.fx");
    ASSERT_TRUE (deep.getParentDirectory().createDirectory() && deep.replaceWithText ("<Preset old=\"1\"/>"));
    ASSERT_TRUE (mine.getParentDirectory().createDirectory() && mine.replaceWithText ("<Preset mine=\"1\"/>"));

    // localFileForUrl gives the cache path the download is saved to; after a good install that
    // copy is gone.
    const auto cached = localFileForUrl (webLink ("pack.zip"));
    manager->addFromUrl (webLink ("pack.zip"));
    // Install runs in the background, so the popup is the signal that it is done, with up to 10 s
    // allowed.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return shown.size() > 0; }, 10000));

    // Exactly one popup, the success message.
    EXPECT_EQ (shown, juce::StringArray ("New Presets Installed"));
    juce::MemoryBlock installed;
    // The store preset of the same name was replaced with the archive's bytes.
    EXPECT_TRUE (userPresetsFolder.getChildFile ("Moravel/Bass Hits/Deep.fx").loadFileAsData (installed));
    EXPECT_EQ (installed, preset);
    EXPECT_EQ (mine.loadFileAsString(), "<Preset mine=\"1\"/>");
    EXPECT_TRUE (userDataFolder.getChildFile ("Samples/Downloads/hit.raw").existsAsFile());
    EXPECT_FALSE (cached.exists());
    EXPECT_EQ (manager->apiAdaptor.replies.size(), 0);
    // No ".pack-install" working folder is left in the user data folder.
    EXPECT_EQ (userDataFolder.findChildFiles (juce::File::findDirectories, false, ".pack-install*").size(), 0);

    // The ".ZIP" link is downloaded and cached, but nothing is installed and no popup is shown.
    const auto upper = localFileForUrl (webLink ("PACK.ZIP"));
    userPresetsFolder.getChildFile ("Moravel/Bass Hits/Deep.fx").deleteFile();
    manager->addFromUrl (webLink ("PACK.ZIP"));
    // No popup comes for this link, so the cached reply is what the test waits on.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return manager->apiAdaptor.replies.size() > 0; }, 10000));
    qvtest::pump (200);
    EXPECT_TRUE (upper.existsAsFile());
    EXPECT_FALSE (userPresetsFolder.getChildFile ("Moravel/Bass Hits/Deep.fx").exists());
    EXPECT_EQ (shown.size(), 1);
    zip.deleteFile();
}

// Hostile or broken archives: each is refused whole. Nothing is written, every file that was
// there stays byte for byte, and only the archive (a cache copy) is deleted.
TEST_F (LibraryReplies, HostileArchivesInstallNothing)
{
    // A randomly named path in the temp folder, used as an absolute entry path; it must never be
    // created.
    const auto outside = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("qv-outside-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
    const auto good = Entry { "Presets/Moravel/Bass Hits/Good.fx", "<Preset/>" };

    // 4 MiB of zero bytes, which compresses to a small entry that unpacks past the 1 MiB cap of
    // the bomb case.
    juce::MemoryBlock zeros (4 << 20, true);
    const auto bomb = qvtest::buildZip (juce::File::createTempFile ("zip"), { { "Presets/Moravel/Bass Hits/Good.fx", bytes ("<Preset/>") },
                                                                             { "Samples/Downloads/zeros.raw", zeros } });

    struct Case
    {
        const char* what;
        std::function<juce::File (const juce::File&)> make;
        // Most cases use default limits. "A bomb past the cap" sets { 10000, 1 << 20 } and refuses
        // 4 MiB of zeros, and "too many entries" sets { 3, 1 << 30 } and refuses four entries.
        ArchiveLimits limits;
    };

    // Every archive also holds the good entry, so the refusal must cover the whole archive and not
    // only the bad entry.
    const Case cases[] = {
        { "a parent path", [&] (const juce::File& f) { return qvtest::writeZip (f, { good, { "../evil.txt", "x" } }); } },
        { "an absolute path", [&] (const juce::File& f) { return qvtest::writeZip (f, { good, { outside.getFullPathName(), "x" } }); } },
        { "a drive path", [&] (const juce::File& f) { return qvtest::writeZip (f, { good, { "C:\\x", "x" } }); } },
        { "a backslash path", [&] (const juce::File& f) { return qvtest::writeZip (f, { good, { "Presets\\..\\..\\evil.txt", "x" } }); } },
        { "a link", [&] (const juce::File& f) { return qvtest::writeZip (f, { good, { "Presets/Moravel/Bass Hits/l.fx", "/etc/passwd", -1, true } }); } },
        { "the user file", [&] (const juce::File& f) { return qvtest::writeZip (f, { good, { "Settings/user", "<userData/>" } }); } },
        { "the library index", [&] (const juce::File& f) { return qvtest::writeZip (f, { good, { "Library/Samples", "x" } }); } },
        { "the user's own preset", [&] (const juce::File& f) { return qvtest::writeZip (f, { good, { "Presets/Moravel/User/Mine.fx", "<Preset/>" } }); } },
        { "a new preset in the user's folder", [&] (const juce::File& f) { return qvtest::writeZip (f, { good, { "Presets/Moravel/user/New.fx", "<Preset/>" } }); } },
        { "outside the content folders", [&] (const juce::File& f) { return qvtest::writeZip (f, { good, { "Layouts/x.xml", "x" } }); } },
        { "an archive inside", [&] (const juce::File& f) { return qvtest::writeZip (f, { good, { "Downloads/inner.zip", "PK" } }); } },
        { "onto a folder", [&] (const juce::File& f) { return qvtest::writeZip (f, { good, { "Presets/Moravel/Bass Hits", "x" } }); } },
        { "under a file", [&] (const juce::File& f) { return qvtest::writeZip (f, { good, { "Presets/Moravel/Bass Hits/Old.fx/In.fx", "<Preset/>" } }); } },
        { "a bomb past the cap", [&] (const juce::File& f) { return bomb.copyFileTo (f) ? f : juce::File(); }, { 10000, 1 << 20 } },
        { "an entry larger than it declares", [&] (const juce::File& f) { return qvtest::writeZip (f, { good, { "Samples/Downloads/b.raw", "far longer than three", 3 } }); } },
        { "says 100 bytes, holds 5 MB", [&] (const juce::File& f) {
              // The entry declares 100 bytes but holds 5 MiB.
              return qvtest::writeZip (f, { good, { "Samples/Lie/big.raw", juce::String::repeatedString ("x", 5 << 20), 100 } }); } },
        { "damaged deflated bytes", [&] (const juce::File& f) {
              // Builds a good archive, then damages the noise entry's compressed bytes; letter
              // noise of 200000 bytes is used so that entry has bytes to damage.
              qvtest::buildZip (f, { { good.name, bytes (good.content) }, { "Samples/Downloads/noise.raw", qvtest::letterNoise (200000) } });
              return qvtest::damageEntry (f, "Samples/Downloads/noise.raw") ? f : juce::File(); } },
        { "too many entries", [&] (const juce::File& f) {
              return qvtest::writeZip (f, { good, { "Presets/a.fx", "a" }, { "Presets/b.fx", "b" }, { "Presets/c.fx", "c" } }); }, { 3, 1 << 30 } },
        { "not a zip", [&] (const juce::File& f) { return f.replaceWithText ("<html>not found</html>") ? f : juce::File(); } },
    };

    // The user's own preset, a store preset the good entry would sit beside, the user file.
    const std::pair<const char*, const char*> seeded[] = {
        { "Presets/Moravel/User/Mine.fx", "<Preset mine=\"1\"/>" },
        { "Presets/Moravel/Bass Hits/Old.fx", "<Preset old=\"1\"/>" },
        { "Settings/user", "<userData id=\"5\"/>" },
        { "Samples/Downloads/kept.raw", "kept" },
    };

    // The same link and cache path are used in every case; only the served archive and the limits
    // change.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Seeded files are written again before each case, so the snapshot is compared against
        // known contents.
        for (const auto& [path, text] : seeded)
            ASSERT_TRUE (userDataFolder.getChildFile (path).getParentDirectory().createDirectory() && userDataFolder.getChildFile (path).replaceWithText (text));

        const auto link = webLink ("hostile.zip");
        const auto cached = localFileForUrl (link);
        // The cache folder is made so that the check that the downloaded copy was deleted has a
        // place to look.
        ASSERT_TRUE (cached.getParentDirectory().createDirectory());
        const auto before = qvtest::folderSnapshot (userDataFolder);

        const auto served = c.make (juce::File::createTempFile ("zip"));
        ASSERT_TRUE (served.existsAsFile());
        server.setRoute ("/web/packs/hostile.zip", LocalHttpServer::Reply::file (served));
        served.deleteFile();

        // Set in every case, so the default limits come back after a case with its own.
        manager->archiveLimits = c.limits;
        shown.clear();
        manager->addFromUrl (link);
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return shown.size() > 0; }, 10000));

        // Each refusal shows only the failure popup, deletes the cached archive and its reply,
        // leaves the user data snapshot equal, and creates nothing outside or beside the folder.
        EXPECT_EQ (shown, juce::StringArray ("Install Failed"));
        EXPECT_FALSE (cached.exists());
        EXPECT_EQ (manager->apiAdaptor.replies.size(), 0);
        EXPECT_EQ (qvtest::folderSnapshot (userDataFolder), before);
        EXPECT_FALSE (outside.exists());
        EXPECT_FALSE (userDataFolder.getSiblingFile ("evil.txt").exists());
        EXPECT_FALSE (userDataFolder.getParentDirectory().getSiblingFile ("evil.txt").exists());
    }
    // The bomb archive was built once for all cases and is removed at the end.
    bomb.deleteFile();
}

} // namespace LibraryRepliesTestCases
