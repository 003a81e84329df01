// Presets from the store, in process and over real HTTP to the local test server: load guards,
// downloads and their replies, merging of records, availability, the asset record, navigation
// and pack lists.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/Constants.h"
#include "core/MoravelProcessor.h"
#include "core/MySharedData.h"
#include "core/ShowMessage.h"
#include "presets/LibraryManager.h"
#include "presets/PresetAvailability.h"
#include "presets/PresetFiles.h"
#include "web/LocalFiles.h"
#include "web/WebFixture.h"

#include <atomic>
#include <functional>
#include <thread>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace PresetStoreTestCases
{

namespace
{
    using Reply = LocalHttpServer::Reply;
    using Props = std::vector<std::pair<const char*, juce::var>>;

    // The product's own subfolder of the user presets folder; the fixture and most cases delete it
    // before they start, so what a case lists or loads there is only what that case wrote.
    juce::File productPresets() { return userPresetsFolder.getChildFile ("Moravel"); }

    // Builds the processor through the same factory a host calls, and owns it, so resetting the
    // pointer destroys the processor between cases; the static_cast relies on that factory
    // creating this processor type.
    std::unique_ptr<MoravelProcessor> makeProduct()
    {
        return std::unique_ptr<MoravelProcessor> (static_cast<MoravelProcessor*> (createPluginFilter()));
    }

    // No job runs and no rebuild of the preset index (the start's, a save's) is under way.
    bool waitUntilIdle (InternalPlugin& p, int ms = 3000)
    {
        // Gives messages posted just before the call a moment to run, so a job or rebuild they
        // start is already under way when the predicate is first checked, and is not missed.
        qvtest::pump (30);
        // Returns false if the processor is still suspended or the index is still settling after
        // ms milliseconds; callers wrap it in ASSERT_TRUE, so a row stops there instead of
        // checking a half-finished load.
        return qvtest::pumpUntil ([&] { return ! p.isSuspended() && p.isPresetIndexSettled(); }, ms);
    }

    // "Mix" marks which state is loaded: cases set it to 1.0 before a load, and presets made from
    // quarterMixState carry 0.25, so reading 0.25 afterwards shows that the preset's state was
    // applied.
    float mixOf (InternalPlugin& p) { return p.mixParam.getValue(); }
    void setMix (InternalPlugin& p, float v) { p.mixParam.setValueQuantised (v, true, 0.0); }

    // The state of a preset the product saved with "Mix" at 0.25, as hex pairs (made once).
    const juce::String& quarterMixState()
    {
        // A function-local static is built once per process, and C++ makes its first
        // initialisation safe across threads, so the cost of a processor and a save is paid only
        // by whichever test asks first.
        static const juce::String hex = [] {
            auto p = makeProduct();
            // Waits for the start's index rebuild, so the save below does not run while that
            // rebuild is still going.
            waitUntilIdle (*p);
            // A developer account in the "user" file (an earlier test's or run's) saves elsewhere.
            p->sharedData->getUserData().removeProperty ("email", nullptr);
            // 0.25 is the value every later load of this state is checked against.
            setMix (*p, 0.25f);
            // The name becomes the file name, so the save writes User/QuarterMix.fx, the path read
            // back below.
            p->getMetaTree().setProperty ("name", "QuarterMix", nullptr);
            // Whichever test asks first, its folders are left as they were (an empty "User" is a pack).
            const auto userFolder = productPresets().getChildFile ("User");
            const bool hadUserFolder = userFolder.isDirectory();
            p->savePreset();
            const auto file = userFolder.getChildFile ("QuarterMix.fx");
            // Only the "state" text is kept; writePreset wraps it in a fresh preset record, so
            // tests can give it any name and properties.
            const auto state = PresetFiles::parsePresetFile (file)["state"].toString();
            // The file is removed again so it never appears in another test's preset list or pack
            // listing.
            file.deleteFile();
            if (! hadUserFolder)
                userFolder.deleteRecursively();
            return state;
        }();
        return hex;
    }

    // A preset file as the product writes it; a property given as void is left out.
    juce::File writePreset (const juce::File& file, const juce::String& name, const juce::String& state, const Props& extra = {})
    {
        // Writes the record the product writes: a name, the product's name and version, and the
        // state; "8.28" is the version unless a case overrides it.
        juce::ValueTree preset ("Preset");
        preset.setProperty ("name", name, nullptr);
        preset.setProperty ("product_name", "Moravel", nullptr);
        preset.setProperty ("product_version", "8.28", nullptr);
        preset.setProperty ("state", state, nullptr);
        for (const auto& [key, value] : extra)
        {
            // A void value removes the property instead of setting it, e.g. { "state", {} } gives
            // the stateless file and { "product_version", {} } the unversioned one.
            if (value.isVoid())
                preset.removeProperty (key, nullptr);
            else
                preset.setProperty (key, value, nullptr);
        }
        // Creates the pack folder (e.g. User or Core) first, so the write does not fail for a path
        // one level deep.
        file.getParentDirectory().createDirectory();
        preset.createXml()->writeTo (file);
        return file;
    }

    // Builds a free-standing tree (a record, a pack or a meta) from a property list; unlike
    // writePreset it gives void values no special meaning.
    juce::ValueTree makeTree (const char* type, const Props& props)
    {
        juce::ValueTree t (type);
        for (const auto& [key, value] : props)
            t.setProperty (key, value, nullptr);
        return t;
    }

    // Counts every download request the server has logged for this name since the server started,
    // so callers take a count before and compare differences.
    int downloadsOf (const LocalHttpServer& server, const juce::String& name)
    {
        int n = 0;
        for (const auto& r : server.getRequests())
            n += (r.endpoint == "presets/download_preset/" && r.field ("preset_name") == name) ? 1 : 0;
        return n;
    }

    // Each test gets the local server from the base fixture and a temporary folder that the server
    // serves downloads from.
    struct PresetStore : qvtest::ServerFixture
    {
        void SetUp() override
        {
            // The base fixture runs first, so the server exists before routes are set below.
            ServerFixture::SetUp();
            // Clears the product presets, the library and the downloads, so no index, cache or
            // download of an earlier test is seen.
            productPresets().deleteRecursively();
            libraryFolder.deleteRecursively();
            downloadsFolder.deleteRecursively();
            // processPresetName holds the name of a download under way (MergeRules reads it right
            // after a merge that asks for one), so it is cleared to stop an earlier test's name
            // from holding back a new download.
            processPresetName = {};
            // serve() writes into this subfolder, so the server's download folder has the
            // product's folder in it.
            served.folder.getChildFile ("Moravel").createDirectory();
            server.setDownloadFolder (served.folder);
            // By default every record request is answered with an empty list, the store's answer
            // that it has no such record.
            server.setRoute ("presets/get_preset/", Reply::text ("[]"));
        }

        void TearDown() override
        {
            // Mirrors SetUp for the files and the download name; the base fixture's teardown comes
            // last, after the processor-facing state is reset.
            productPresets().deleteRecursively();
            downloadsFolder.deleteRecursively();
            processPresetName = {};
            ServerFixture::TearDown();
        }

        // Puts a preset on the server's download folder.
        juce::File serve (const juce::String& name, const Props& extra = {})
        {
            // Served presets carry the quarter-mix state, so a processor that loads a download
            // reads Mix 0.25.
            return writePreset (served.folder.getChildFile ("Moravel/" + name + ".fx"), name, quarterMixState(), extra);
        }

        // Lives as long as the fixture; the download route and the served files point into it.
        qvtest::TempFolder served;
    };
} // namespace

//==============================================================================
// Which loads go ahead, which wait for a download, which change nothing.
TEST_F (PresetStore, LoadGuardsAndSwitching)
{
    // missing: no file; good: a valid preset; broken: text that is not complete XML; stateless: a
    // record without "state"; foreign: a state that decodes to a tree of another type.
    enum class Kind { missing, good, broken, stateless, foreign };

    struct Case
    {
        const char* what;
        const char* current;     // "meta" "name" before the load
        const char* awaited;     // the processor's requested name before the load
        Kind file;               // Target.fx in User
        bool otherDownloadStalled;
        bool ownDownloadStalled; // Target's own download is under way already
        const char* loaded;      // the name loaded ("" for none)
        int newRequests;         // downloads of Target the load asked for
        const char* awaitedAfter;
        // Every row loads "Target" except the last, which passes an empty name.
        const char* name = "Target";
    };

    // Each row sets the current name, the awaited name and the file on disk, then loads "Target";
    // e.g. row two has "Target" current already, so nothing loads, no download is asked for and
    // the awaited name stays empty.
    const Case cases[] = {
        { "a good file loads", "", "", Kind::good, false, false, "Target", 0, "Target" },
        { "the current preset is not reloaded", "Target", "", Kind::good, false, false, "", 0, "" },
        { "the requested name is not loaded again", "", "Target", Kind::good, false, false, "", 0, "Target" },
        { "a missing file asks for its download and waits for it", "", "", Kind::missing, false, false, "", 1, "Target" },
        { "a wait that nothing brings any more asks again", "", "Target", Kind::missing, false, false, "", 1, "Target" },
        { "another preset's download holds no load back", "", "", Kind::good, true, false, "Target", 0, "Target" },
        { "its own download under way: waits, asks nothing more", "", "", Kind::missing, false, true, "", 0, "Target" },
        { "a file that does not parse changes nothing", "Other", "", Kind::broken, false, false, "", 0, "" },
        { "a file without state changes nothing", "Other", "", Kind::stateless, false, false, "", 0, "" },
        { "another processor's state changes nothing", "Other", "", Kind::foreign, false, false, "", 0, "" },
        { "an empty name does nothing", "", "", Kind::good, false, false, "", 0, "", "" },
    };

    // Downloads stall until the row is over, so that they are under way while it looks.
    auto stalled = Reply::text ("x");
    // A stalled reply keeps its connection open until releaseStalls() at the end of the row, so
    // the download is still under way while the load decides.
    stalled.stall = true;
    // Picks the stalled reply by the request's preset_name field, so only downloads of "Slow" and
    // "Target" stall.
    server.setPickedReply ("presets/download_preset/", "preset_name", "Slow", stalled);
    server.setPickedReply ("presets/download_preset/", "preset_name", "Target", stalled);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Reset for each row: a row may leave a file or a pending download name behind.
        productPresets().deleteRecursively();
        processPresetName = {};

        const auto file = productPresets().getChildFile ("User/Target.fx");
        switch (c.file)
        {
            case Kind::missing: break;
            case Kind::good: writePreset (file, "Target", quarterMixState()); break;
            // The attribute value is never closed, so the file cannot be parsed as XML.
            case Kind::broken: file.getParentDirectory().createDirectory(); file.replaceWithText ("<Preset name=\"Target\" state=\"00"); break;
            // The void "state" removes the property that writePreset first sets.
            case Kind::stateless: writePreset (file, "Target", {}, { { "state", {} } }); break;
            case Kind::foreign:
            {
                // A valid, encoded value tree of another type: the file parses and has a state,
                // but the state is not this processor's.
                juce::ValueTree foreign ("SomethingElse");
                foreign.setProperty ("x", 1, nullptr);
                juce::MemoryOutputStream out;
                foreign.writeToStream (out);
                writePreset (file, "Target", PresetFiles::encodeState (out.getMemoryBlock()));
                break;
            }
        }

        auto product = makeProduct();
        ASSERT_TRUE (waitUntilIdle (*product));
        // Mix at 1.0 lets the checks below tell a load (0.25) from no load.
        setMix (*product, 1.0f);
        product->getMetaTree().setProperty ("name", c.current, nullptr);
        // The awaited name is set directly, as a download under way would set it.
        product->awaitedPresetName = c.awaited;

        // Another preset's download, or Target's own, asked for before the load.
        if (c.otherDownloadStalled)
        {
            // Counts before the call, then waits until the server has logged the new request, so
            // that download is really under way (stalled) when the load runs.
            const auto asked = downloadsOf (server, "Slow");
            product->apiAdaptor.downloadPreset ("Slow", "Moravel");
            ASSERT_TRUE (qvtest::pumpUntil ([&] { return downloadsOf (server, "Slow") == asked + 1; }));
        }
        if (c.ownDownloadStalled)
        {
            const auto asked = downloadsOf (server, "Target");
            product->apiAdaptor.downloadPreset ("Target", "Moravel");
            ASSERT_TRUE (qvtest::pumpUntil ([&] { return downloadsOf (server, "Target") == asked + 1; }));
        }
        const auto requestsBefore = downloadsOf (server, "Target");
        // A ValueTree handle: EXPECT_EQ on ValueTrees compares identity, so the check below shows
        // that meta is still the same tree, not one that was replaced.
        const auto metaBefore = product->getMetaTree();

        product->loadPresetByName (c.name);
        ASSERT_TRUE (waitUntilIdle (*product));
        // Not asserted: rows that expect no request pass at once; the pump after it gives any
        // unexpected request time to reach the server, so the count check catches extras.
        qvtest::pumpUntil ([&] { return downloadsOf (server, "Target") - requestsBefore >= c.newRequests; }, 3000);
        qvtest::pump (200);

        if (juce::String (c.loaded).isNotEmpty())
        {
            EXPECT_EQ (product->getPresetName(), c.loaded);
            EXPECT_NEAR (mixOf (*product), 0.25f, 1e-6f);
        }
        else
        {
            // For rows that load nothing, meta, the name and Mix must all be as they were before
            // the call.
            EXPECT_EQ (product->getMetaTree(), metaBefore);
            EXPECT_EQ (product->getPresetName(), c.current);
            EXPECT_EQ (mixOf (*product), 1.0f);
        }
        // Only requests made by this load count; any "Target" download asked for before the load
        // is subtracted.
        EXPECT_EQ (downloadsOf (server, "Target") - requestsBefore, c.newRequests);
        EXPECT_EQ (product->awaitedPresetName, c.awaitedAfter);
        if (c.file != Kind::missing)
            EXPECT_TRUE (file.existsAsFile()); // a failed read deletes nothing

        // The stalls are released before the processor is destroyed, so its requests end and none
        // is left open into the next row.
        server.releaseStalls();
        product.reset();
        // Lets messages the destroyed processor posted run before the next row builds a new one.
        qvtest::pump (100);
    }

    // Another name between two loads of one: the first is loaded again.
    productPresets().deleteRecursively();
    // A fresh start for the switching part: no row's files or pending name remain.
    processPresetName = {};
    writePreset (productPresets().getChildFile ("User/Target.fx"), "Target", quarterMixState());
    writePreset (productPresets().getChildFile ("User/Other.fx"), "Other", quarterMixState());
    auto product = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*product));
    // The third load of Target checks that a name loaded before and then replaced is loaded again;
    // Mix is set to 1.0 each time, so 0.25 shows a real reload.
    for (const auto* name : { "Target", "Other", "Target" })
    {
        SCOPED_TRACE (name);
        setMix (*product, 1.0f);
        product->loadPresetByName (name);
        ASSERT_TRUE (waitUntilIdle (*product));
        qvtest::pump (100);
        EXPECT_EQ (product->getPresetName(), name);
        EXPECT_NEAR (mixOf (*product), 0.25f, 1e-6f);
    }
}

// The download's whole road in one process: asked once, installed into its pack, loaded by every
// processor waiting for it; a failed download frees the name, so it is asked for again.
TEST_F (PresetStore, DownloadsAreInstalledAndLoadedByEveryWaitingProcessor)
{
    // Served from the download folder with a delay, so the first processor's download is still
    // under way when the second one asks and both share one request.
    auto download = Reply();
    download.fromDownloadFolder = true;
    download.contentType = "application/octet-stream";
    download.delayMs = 500;
    // Only GET requests match this route.
    server.setRoute ("presets/download_preset/", download, "GET");

    auto first = makeProduct();
    auto second = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*first) && waitUntilIdle (*second));

    // Not on the server yet: a 404, after which nothing waits and nothing is left.
    first->loadPresetByName ("Remote");
    second->loadPresetByName ("Remote");
    // The awaited name is set within the call, before any reply arrives.
    EXPECT_EQ (second->awaitedPresetName, "Remote");
    // After the failed download both processors stop waiting.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return first->awaitedPresetName.isEmpty() && second->awaitedPresetName.isEmpty(); }, 5000));
    // One request for two processors: the second one waits for the first one's download instead of
    // asking again.
    EXPECT_EQ (downloadsOf (server, "Remote"), 1);
    EXPECT_TRUE (processPresetName.isEmpty());
    // The failed download leaves no file anywhere under the product's presets.
    EXPECT_EQ (productPresets().findChildFiles (juce::File::findFiles, true).size(), 0);

    // Served now: one download for both, installed into its pack, both load it.
    serve ("Remote", { { "pack", "Keys" }, { "id", 501 } });
    first->loadPresetByName ("Remote");
    second->loadPresetByName ("Remote");
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return first->getPresetName() == "Remote" && second->getPresetName() == "Remote"; }, 10000));
    ASSERT_TRUE (waitUntilIdle (*first) && waitUntilIdle (*second));
    // Cumulative: the failed request of the first part plus one request for this round, so 2 means
    // this round asked once.
    EXPECT_EQ (downloadsOf (server, "Remote"), 2);
    EXPECT_NEAR (mixOf (*first), 0.25f, 1e-6f);
    EXPECT_NEAR (mixOf (*second), 0.25f, 1e-6f);
    // Installed into the folder of the pack named in the file, not at the top level of the product
    // folder.
    EXPECT_TRUE (productPresets().getChildFile ("Keys/Remote.fx").existsAsFile());
    EXPECT_FALSE (productPresets().getChildFile ("Remote.fx").exists());
    // The file's id ends up in the loaded meta; it is compared as text because the property is a
    // var.
    EXPECT_EQ (first->getMetaTree()["id"].toString(), "501");

    // An error page served as the preset is no preset: removed, nothing loaded.
    server.setRoute ("presets/download_preset/", Reply::text ("<html>Sign in first</html>", 200, "text/html"), "GET");
    first->loadPresetByName ("Page");
    // Waits until the page has been fetched and the processor has stopped waiting for it.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return downloadsOf (server, "Page") == 1 && first->awaitedPresetName.isEmpty(); }, 5000));
    qvtest::pump (100);
    // The earlier preset stays loaded.
    EXPECT_EQ (first->getPresetName(), "Remote");
    // The page is not kept at the top level or in User.
    EXPECT_FALSE (productPresets().getChildFile ("Page.fx").exists());
    EXPECT_FALSE (productPresets().getChildFile ("User/Page.fx").exists());
}

//==============================================================================
// A loaded file's version, or its state's, decides whether the server's record is asked for; one
// load asks once at most, however soon the client's worker takes the first request (each load
// starts the worker afresh, and an equal request is folded only into one still waiting), also
// when a host's restore left for the message thread is applied within the load.
TEST_F (PresetStore, OldOrUnversionedFilesAskForTheirRecord)
{
    const struct
    {
        // A void version is removed from the file by writePreset, giving an unversioned file.
        juce::var version;
        bool stateVersioned; // the state holds this product's version; a host's state holds none
        bool asks;
        bool hostRestoreWaiting = false; // a host's restore of its state, from a thread of its own
    } cases[] = { { "8.17", true, true },   { "8.18", true, false }, { "8.28", true, false }, { {}, true, true },
                  { "8.28", false, true }, { "8.17", false, true }, { {}, false, true },  { "8.28", false, true, true } };

    // Every record request is answered with a list naming only another preset, so the loaded
    // entries are not edited and only the number of requests is measured.
    server.setRoute ("presets/get_preset/", Reply::text (R"([{"name": "Elsewhere", "product_name": "Moravel", "id": 1}])"));

    // A host's state, large enough that applying it takes a while: the client's worker has taken
    // a load's first request by the time the state's own restore would ask.
    const auto hostChunk = [] {
        auto p = makeProduct();
        waitUntilIdle (*p);
        setMix (*p, 0.25f);
        auto tree = p->createStateTree (true);
        juce::ValueTree padding ("padding");
        for (int i = 0; i < 20000; ++i)
            padding.appendChild (juce::ValueTree ("x"), nullptr);
        tree.appendChild (padding, nullptr);
        juce::MemoryOutputStream state;
        tree.writeToStream (state);
        return state.getMemoryBlock();
    }();
    // The same state, encoded as the text a preset file holds.
    const auto hostState = PresetFiles::encodeState (hostChunk);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version.toString() + (c.stateVersioned ? ", versioned state" : ", a host's state")
                      + (c.hostRestoreWaiting ? ", a host's restore waiting" : ""));
        // Each row writes two files with the row's version; the state is either the processor's
        // own or the padded host state.
        productPresets().deleteRecursively();
        for (const auto* name : { "Versioned", "Other" })
            writePreset (productPresets().getChildFile ("User/" + juce::String (name) + ".fx"), name, c.stateVersioned ? quarterMixState() : hostState,
                         { { "product_version", c.version } });

        auto product = makeProduct();
        ASSERT_TRUE (waitUntilIdle (*product));
        // Two loads per processor, first "Versioned" then "Other"; each load's requests are
        // counted on their own.
        for (int load = 0; load < 2; ++load)
        {
            const juce::String name (load % 2 == 0 ? "Versioned" : "Other");
            const auto before = server.countRequestsTo ("presets/get_preset/");
            if (c.hostRestoreWaiting)
                std::thread ([&] { product->setStateInformation (hostChunk.getData(), (int) hostChunk.getSize()); }).join();
            product->loadPresetByName (name);
            ASSERT_TRUE (waitUntilIdle (*product));
            // Not asserted: rows that ask nothing pass at once; the exact count is checked below.
            qvtest::pumpUntil ([&] { return server.countRequestsTo ("presets/get_preset/") - before >= (c.asks ? 1 : 0); }, 3000);
            // A second request would be queued by now: the client goes idle only after it.
            ASSERT_TRUE (qvtest::pumpUntil ([&] { return product->apiAdaptor.requests.isEmpty() && ! product->apiAdaptor.isThreadRunning(); }, 5000));
            // A longer pause after the first load gives a late second request time to reach the
            // server before the count is read.
            qvtest::pump (load == 0 ? 300 : 20);
            EXPECT_EQ (product->getPresetName(), name);
            EXPECT_NEAR (mixOf (*product), 0.25f, 1e-6f);
            // Exactly one request for rows that ask and none for rows that do not; the stream
            // output names the load that failed.
            EXPECT_EQ (server.countRequestsTo ("presets/get_preset/") - before, c.asks ? 1 : 0) << "load " << load;
        }
    }
}

// Only the store's answer that it has no record takes a loaded preset's store id away; a request
// that failed is no answer, and the preset keeps its id.
TEST_F (PresetStore, AFailedRecordRequestKeepsThePresetsId)
{
    Reply reset;
    // The server drops the connection instead of answering.
    reset.reset = true;
    auto cut = Reply::text (R"([{"name": "Versioned", "product_name": "Moravel", "id": 7}])");
    // The body is cut after five, so the reply cannot be parsed as the record.
    cut.truncateAfter = 5;
    const struct
    {
        const char* what;
        Reply reply;
        bool idKept;
    } cases[] = {
        { "no record", Reply::text ("[]"), false },
        { "connection reset", reset, true },
        { "an error page", Reply::text ("<html>Bad Gateway</html>", 502, "text/html"), true },
        { "an error object", Reply::text (R"({"message": "Internal server error"})", 502), true },
        { "cut short", cut, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        productPresets().deleteRecursively();
        // Version 8.17 is a row that asks for its record in the previous test, so the load sends a
        // record request; id 7 is the store id under check.
        writePreset (productPresets().getChildFile ("User/Versioned.fx"), "Versioned", quarterMixState(),
                     { { "product_version", "8.17" }, { "id", 7 } });
        auto reply = c.reply;
        // The delay lets the check below see the id before any reply is handled.
        reply.delayMs = 300; // after the check that the load took the id
        server.setRoute ("presets/get_preset/", reply);

        const auto before = server.countRequestsTo ("presets/get_preset/");
        auto product = makeProduct();
        ASSERT_TRUE (waitUntilIdle (*product));
        product->loadPresetByName ("Versioned");
        ASSERT_TRUE (waitUntilIdle (*product));
        // The load has taken the file's id, so the later check shows what the reply did to it.
        ASSERT_EQ ((int) product->getMetaTree()["id"], 7);
        // Waits for the request to reach the server, then for the client to finish, so the reply
        // has been handled.
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.countRequestsTo ("presets/get_preset/") > before; }, 3000));
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return product->apiAdaptor.requests.isEmpty() && ! product->apiAdaptor.isThreadRunning(); }, 5000));
        qvtest::pump (100);
        // Only the empty list ("no record") removes the id; every failed request leaves it.
        EXPECT_EQ (product->getMetaTree().hasProperty ("id"), c.idKept);
        EXPECT_EQ (product->getPresetName(), "Versioned");
    }
}

// The loaded preset's meta is its index entry. Importing the loaded preset's own file again
// leaves the meta, and the state the host saves, as they were, whatever name the file gives.
TEST_F (PresetStore, ImportingTheLoadedFileLeavesTheLoadedPresetAlone)
{
    const struct
    {
        const char* what;
        // Replaces the written name attribute in the file's text; the first row replaces it with
        // another attribute, so the file has no name at all.
        const char* nameAttribute; // in place of the file's name="Lead"
    } cases[] = {
        { "no name (loaded by its file name)", " title=\"Lead\"" },
        { "its own name", " name=\"Lead\"" },
        { "its name in other letters", " name=\"lead\"" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        productPresets().deleteRecursively();
        // The id lets the checks show that meta keeps its store properties across the import.
        const auto file = writePreset (productPresets().getChildFile ("User/Lead.fx"), "Lead", quarterMixState(),
                                       { { "id", 12 } });
        const auto text = file.loadFileAsString();
        // The replace below needs this exact text; without it the row would test an unchanged
        // file.
        ASSERT_TRUE (text.contains (" name=\"Lead\""));
        ASSERT_TRUE (file.replaceWithText (text.replace (" name=\"Lead\"", c.nameAttribute)));

        auto product = makeProduct();
        ASSERT_TRUE (waitUntilIdle (*product));
        // Kept in a std::function so the same predicate can be passed to both waits below.
        const std::function<bool()> indexSettled = [&] { return product->isPresetIndexSettled(); };
        product->getPresetList(); // the index, whose entry the load takes as its meta
        // The load takes Lead's index entry as its meta, so the entry must be indexed (have a
        // path) before the load.
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return product->presetsTree.getChildWithProperty ("name", "Lead").hasProperty ("path"); }));
        product->loadPresetByName ("Lead");
        ASSERT_TRUE (waitUntilIdle (*product));
        // With no name in the file the preset goes by its file name, so only a match ignoring case
        // is required here.
        const auto nameBefore = product->getPresetName(); // the file's own name, when it gives one
        ASSERT_TRUE (nameBefore.equalsIgnoreCase ("Lead"));
        ASSERT_TRUE (qvtest::pumpUntil (indexSettled));
        juce::MemoryBlock before;
        product->getStateInformation (before);
        // createCopy makes a deep copy, so a change to meta shows against it; a plain handle would
        // change with meta.
        const auto metaBefore = product->getMetaTree().createCopy();

        product->importPresetFile (file);
        // The pumps around the wait let a rebuild started by the import begin, and then end,
        // before the checks.
        qvtest::pump (50);
        ASSERT_TRUE (qvtest::pumpUntil (indexSettled));
        qvtest::pump (50);

        // isEquivalentTo compares properties and children, not identity; the meta as XML is
        // printed when it fails.
        EXPECT_TRUE (product->getMetaTree().isEquivalentTo (metaBefore)) << product->getMetaTree().toXmlString();
        EXPECT_EQ (product->getPresetName(), nameBefore);
        EXPECT_FALSE (product->isDirty());
        juce::MemoryBlock after;
        product->getStateInformation (after);
        // The bytes the host would save are unchanged too.
        EXPECT_EQ (after, before);
    }
}

// Merging a record into its index entry.
TEST_F (PresetStore, MergeRules)
{
    struct Case
    {
        const char* what;
        // The fixture replaces every property of Lead's entry with "name" and these.
        Props entry;              // the index entry before ("name" Lead added)
        Props record;             // the record ("name" Lead, "product_name" Moravel added)
        Props expected;           // properties of the entry afterwards (void: absent)
        bool fileKept = true;
        bool downloadAsked = false;
    };

    // Each row gives an entry and a record for "Lead"; e.g. entry pack "keys" and record pack
    // "Keys" count as the same pack, so the record with id 4 replaces the entry with id 3 whole
    // and "extra" goes.
    const Case cases[] = {
        { "owned false never clears owned", { { "id", 3 }, { "owned", true } }, { { "id", 3 }, { "owned", false } }, { { "owned", true } } },
        { "owned true sets it", { { "id", 3 } }, { { "id", 3 }, { "owned", true } }, { { "owned", true } } },
        { "a link to an .fx file is not taken", { { "id", 3 }, { "download_link", "a.wav" } }, { { "id", 3 }, { "download_link", "x/Lead.fx" } }, { { "download_link", "a.wav" } } },
        { "another id, same name and pack: replaced wholly", { { "id", 3 }, { "pack", "keys" }, { "extra", 1 } }, { { "id", 4 }, { "pack", "Keys" } }, { { "id", 4 }, { "pack", "Keys" }, { "extra", {} } } },
        { "another id and pack: unchanged", { { "id", 3 }, { "pack", "Bass" } }, { { "id", 4 }, { "pack", "Keys" }, { "price", 2 } }, { { "id", 3 }, { "pack", "Bass" }, { "price", {} } } },
        { "a newer record than the entry's keeps the file and asks for the download", { { "id", 3 }, { "product_version", 8.20 } }, { { "id", 3 }, { "product_version", 8.28 } }, { { "product_version", 8.28 } }, true, true },
        { "an unversioned entry only merges", { { "id", 3 } }, { { "id", 3 }, { "product_version", 8.28 }, { "price", 2 } }, { { "product_version", 8.28 }, { "price", 2 } }, true, false },
        { "an older record than the entry's changes nothing", { { "id", 3 }, { "product_version", 8.28 } }, { { "id", 3 }, { "product_version", 8.20 }, { "price", 2 } }, { { "price", {} } } },
        { "an entry without id takes the record's, groups are dropped", { { "group", "g" } }, { { "id", 3 }, { "price", 0 } }, { { "id", 3 }, { "group", {} }, { "price", 0 } } },
        { "a key that is no XML name is not taken", { { "id", 3 } }, { { "id", 3 }, { "bad key", 1 }, { "1x", 2 }, { "good", 3 } }, { { "bad key", {} }, { "1x", {} }, { "good", 3 } } },
        { "a record without id changes nothing", { { "price", 1 } }, { { "price", 0 } }, { { "price", 1 } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each row starts with no files, no pending download and no library, so its entry is the
        // only one for Lead.
        productPresets().deleteRecursively();
        processPresetName = {};
        libraryFolder.deleteRecursively();
        const auto file = writePreset (productPresets().getChildFile ("User/Lead.fx"), "Lead", quarterMixState());
        const auto before = downloadsOf (server, "Lead");

        auto product = makeProduct();
        ASSERT_TRUE (waitUntilIdle (*product));
        // The entry is a handle into the processor's index, so the changes below and the merge act
        // on the index itself.
        auto entry = product->getPresetEntry ("Lead");
        // Clears what the start's rebuild took from the file, so only the row's properties are
        // present.
        entry.removeAllProperties (nullptr); // what the start's rebuild took from the file
        entry.setProperty ("name", "Lead", nullptr);
        for (const auto& [key, value] : c.entry)
            entry.setProperty (key, value, nullptr);

        auto record = makeTree ("Preset", c.record);
        record.setProperty ("name", "Lead", nullptr);
        record.setProperty ("product_name", "Moravel", nullptr);
        // The merge runs on the calling thread, so the check on processPresetName can run right
        // after it.
        product->applyPresetTree (record);
        // A merge that asks for a download sets the pending name within the call.
        EXPECT_EQ (processPresetName == "Lead", c.downloadAsked);
        // Not asserted: rows that ask nothing pass at once; the pump then lets an unexpected
        // download reach the server.
        qvtest::pumpUntil ([&] { return downloadsOf (server, "Lead") - before >= (c.downloadAsked ? 1 : 0); }, 3000);
        qvtest::pump (300);

        // A void expected value means the property must be absent; others are compared as text.
        for (const auto& [key, value] : c.expected)
        {
            if (value.isVoid())
                EXPECT_FALSE (entry.hasProperty (key)) << key;
            else
                EXPECT_EQ (entry[key].toString(), value.toString()) << key;
        }
        // In every row the file stays; a newer record asks for a download but keeps the current
        // file.
        EXPECT_EQ (file.existsAsFile(), c.fileKept);
        // Only this row's downloads of Lead count.
        EXPECT_EQ (downloadsOf (server, "Lead") - before, c.downloadAsked ? 1 : 0);
    }
}

// A preset record the server does not have is asked for again once, not for ever.
TEST_F (PresetStore, AMissingRecordIsAskedForAgainOnce)
{
    // An old version with a store id, so the load asks for the record; the fixture's default reply
    // says there is none.
    writePreset (productPresets().getChildFile ("User/Gone.fx"), "Gone", quarterMixState(), { { "product_version", "8.10" }, { "id", 9 } });
    auto product = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*product));
    product->loadPresetByName ("Gone");
    ASSERT_TRUE (waitUntilIdle (*product));

    // The store's "no record" is followed by exactly one more request.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.countRequestsTo ("presets/get_preset/") >= 2; }, 5000));
    // A second of pumping would let a third request arrive, so the exact count below shows there
    // is no loop.
    qvtest::pump (1000);
    EXPECT_EQ (server.countRequestsTo ("presets/get_preset/"), 2);
    // The store's answer that it has no record took the id away.
    EXPECT_FALSE (product->getMetaTree().hasProperty ("id"));
    // Every record request named the loaded preset.
    for (const auto& r : server.getRequests())
        if (r.endpoint == "presets/get_preset/")
            EXPECT_EQ (r.field ("preset_name"), "Gone");
}

//==============================================================================
// The replies the processor handles, each through the real client from the test server.
TEST_F (PresetStore, RepliesToAProcessor)
{
    // The processor under test and every message shown while the row runs.
    struct Context
    {
        MoravelProcessor& p;
        juce::StringArray messages;
    };

    struct Case
    {
        const char* what;
        // For a download the field holds the file name that is downloaded, e.g. "Kick.fx".
        const char* endpoint; // "" for a download
        const char* body;
        std::function<void (Context&)> before;
        std::function<void (Context&)> check;
        // Added as URL parameters, e.g. preset_id for purchases.
        Props fields {};
    };

    // Each helper returns a handle to the processor's own tree, so a row's changes through it act
    // on the processor.
    auto asset = [] (Context& c) { return c.p.getAssetTree(); };
    auto userData = [] (Context& c) { return c.p.sharedData->getUserData(); };
    auto packs = [] (Context& c) { return c.p.packsTree; };

    // Each row sets up state, sends one request through the client and checks what the reply
    // changed; e.g. a purchase reply for preset_id 32 owns the entry "Bought" while the current
    // preset (id 31) stays unowned.
    const Case cases[] = {
        { "a user record enters the user data", "registration/get_user_info/", R"({"email": "u@example.com", "userId": 77})",
          nullptr, [&] (Context& c) { EXPECT_EQ ((int) userData (c)["userId"], 77); } },
        { "a clip purchase sets the balance and owns the asset, not the preset", "clips/purchase", R"({"balance": "120", "clip_id": 7})",
          [&] (Context& c) { asset (c).setProperty ("id", 7, nullptr); },
          [&] (Context& c) {
              // The balance arrives as the text "120" and must be stored as an int.
              EXPECT_TRUE (userData (c)["balance"].isInt());
              EXPECT_EQ ((int) userData (c)["balance"], 120);
              EXPECT_TRUE ((bool) asset (c)["owned"]);
              EXPECT_FALSE (c.p.getMetaTree().hasProperty ("owned"));
          } },
        { "a purchase owns the preset it named, here the current one", "presets/purchase/", "{}",
          [] (Context& c) { c.p.getMetaTree().setProperty ("id", 31, nullptr); },
          [] (Context& c) { EXPECT_TRUE ((bool) c.p.getMetaTree()["owned"]); }, { { "preset_id", "31" } } },
        { "a purchase that brought no reply owns nothing", "presets/purchase/", "",
          [] (Context& c) { c.p.getMetaTree().setProperty ("id", 31, nullptr); },
          [] (Context& c) { EXPECT_FALSE (c.p.getMetaTree().hasProperty ("owned")); }, { { "preset_id", "31" } } },
        { "a purchase of another preset owns that one, not the current", "presets/purchase/", "{}",
          [] (Context& c) {
              c.p.getMetaTree().setProperty ("id", 31, nullptr);
              c.p.getPresetEntry ("Bought").setProperty ("id", 32, nullptr);
          },
          [] (Context& c) {
              EXPECT_FALSE (c.p.getMetaTree().hasProperty ("owned"));
              EXPECT_TRUE ((bool) c.p.getPresetEntry ("Bought")["owned"]);
          }, { { "preset_id", "32" } } },
        { "a pack record without id leaves the pack with id -1", "presets/get_pack/", R"({"name": "Drums"})", nullptr,
          [&] (Context& c) {
              const auto pack = packs (c).getChildWithName ("Drums");
              ASSERT_TRUE (pack.isValid());
              // The record has no id, so the pack gets -1; its only property is the id, because
              // the name is the child's type.
              EXPECT_EQ ((int) pack["id"], -1);
              EXPECT_EQ (pack.getNumProperties(), 1);
          } },
        { "a pack record with id is copied whole", "presets/get_pack/", R"({"name": "Drums", "id": 4, "price": 3})", nullptr,
          [&] (Context& c) {
              const auto pack = packs (c).getChildWithName ("Drums");
              EXPECT_EQ ((int) pack["id"], 4);
              EXPECT_EQ ((int) pack["price"], 3);
          } },
        { "a pack record without name changes nothing", "presets/get_pack/", R"({"id": 4})",
          [&] (Context& c) { packs (c).removeAllChildren (nullptr); },
          [&] (Context& c) { EXPECT_EQ (packs (c).getNumChildren(), 0); } },
        { "an error reply changes no balance", "clips/purchase", R"({"error_message": "no", "balance": 5})",
          [&] (Context& c) { userData (c).setProperty ("balance", 1, nullptr); },
          [&] (Context& c) { EXPECT_EQ ((int) userData (c)["balance"], 1); } },
        { "a saved preset's record is merged and told", "presets/upload_preset/",
          R"([{"name": "Saved", "product_name": "Moravel", "id": 61, "price": 0}])", nullptr,
          [] (Context& c) {
              EXPECT_EQ ((int) c.p.getPresetEntry ("Saved")["id"], 61);
              EXPECT_EQ (c.messages, juce::StringArray ("Preset Saved"));
          } },
        { "a save reply without a record tells nothing", "presets/upload_preset/", R"({"errorMessage": "failed"})", nullptr,
          [] (Context& c) { EXPECT_TRUE (c.messages.isEmpty()); } },
        { "a clip record of the current asset is merged", "audioclip/get_audio_info/", R"({"id": 7, "name": "Clip", "owned": false})",
          [&] (Context& c) { asset (c).setProperty ("id", 7, nullptr); },
          [&] (Context& c) { EXPECT_EQ (asset (c)["name"].toString(), "Clip"); } },
        { "a clip record of another asset is not", "audioclip/get_audio_info/", R"({"id": 8, "name": "Clip"})",
          [&] (Context& c) { asset (c).setProperty ("id", 7, nullptr); },
          [&] (Context& c) { EXPECT_FALSE (asset (c).hasProperty ("name")); } },
        { "a downloaded Kick.fx is installed and, when requested, loaded", "Kick.fx", "",
          [] (Context& c) { c.p.awaitedPresetName = "Kick"; },
          [] (Context& c) {
              EXPECT_TRUE (productPresets().getChildFile ("Keys/Kick.fx").existsAsFile());
              EXPECT_EQ (c.p.getPresetName(), "Kick");
              EXPECT_NEAR (mixOf (c.p), 0.25f, 1e-6f);
          } },
        { "a downloaded Kick.FX is not installed", "Kick.FX", "", nullptr,
          [] (Context& c) {
              // The extension with other letters is not taken as a preset: the file stays where it
              // landed and no entry gets its id.
              EXPECT_TRUE (productPresets().getChildFile ("Kick.FX").existsAsFile());
              EXPECT_FALSE (c.p.getPresetEntry ("Kick").hasProperty ("id"));
          } },
        { "a downloaded archive changes nothing", "Pack.zip", "", nullptr,
          [] (Context& c) { EXPECT_EQ (c.p.getPresetName(), ""); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each row starts from an empty product folder with a new processor.
        productPresets().deleteRecursively();
        auto product = makeProduct();
        ASSERT_TRUE (waitUntilIdle (*product));
        Context context { *product, {} };
        // Collects the texts the product shows, e.g. the "Preset Saved" message checked for an
        // upload reply.
        setShowMessageObserver ([&context] (const juce::String& m) { context.messages.add (m); });
        if (c.before)
            c.before (context);

        const juce::String endpoint (c.endpoint);
        // Rows named after a file download it straight into the product folder; the others send a
        // request to their endpoint.
        if (endpoint.startsWith ("Kick") || endpoint.endsWith (".zip"))
        {
            // A download straight into the product folder, as a preset download lands.
            const auto source = writePreset (served.folder.getChildFile ("x.fx"), "Kick", quarterMixState(), { { "pack", "Keys" }, { "id", 5 } });
            server.setRoute ("/web/files/" + endpoint, Reply::file (source), "GET");
            // Downloaded to the product folder under the row's own file name, as a preset download
            // lands.
            product->apiAdaptor.queueDownload (juce::URL (server.getWebBaseUrl() + "files/" + endpoint),
                                               productPresets().getChildFile (endpoint).getFullPathName());
        }
        else
        {
            // The route answers with the row's body; an empty body stands for a request that
            // brought no reply.
            server.setRoute (endpoint, Reply::text (c.body));
            auto url = API_Adaptor::endpoint (endpoint);
            for (const auto& [key, value] : c.fields)
                url = url.withParameter (key, value.toString());
            // The second argument is false here, as in every direct request these tests make.
            product->apiAdaptor.request (url, false);
        }

        // Answered, stored and handled: the worker has finished and the handler has removed the reply.
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return product->apiAdaptor.requests.isEmpty() && ! product->apiAdaptor.isThreadRunning()
                                                    && ! product->apiAdaptor.isDownloadPending() && product->apiAdaptor.replies.isEmpty(); }, 5000));
        ASSERT_TRUE (waitUntilIdle (*product));
        qvtest::pump (100);
        c.check (context);
        setShowMessageObserver (nullptr);

        // The user data is shared and stored outside the processor, so the keys a row may set are
        // removed before the next row.
        product->sharedData->getUserData().removeProperty ("balance", nullptr);
        product->sharedData->getUserData().removeProperty ("userId", nullptr);
        product->sharedData->getUserData().removeProperty ("email", nullptr);
    }
}

// The walk over the cache: newest first; a full cache of old replies is purged first.
TEST_F (PresetStore, RepliesAreHandledNewestFirstAndOldOnesPurged)
{
    auto product = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*product));
    auto& client = product->apiAdaptor;
    // The asset's id is 7, so both replies stored below concern it.
    auto asset = product->getAssetTree();
    asset.setProperty ("id", 7, nullptr);

    // Two records of the same asset: the newer is applied first, the older last.
    client.storeReply (API_Adaptor::endpoint ("audioclip/get_audio_info/").withParameter ("id", "7"), R"({"id": 7, "name": "older"})", 200);
    // Stored second, so it is the newer reply; it names clip 7, so handling it marks the asset
    // owned.
    client.storeReply (API_Adaptor::endpoint ("presets/purchase/").withParameter ("x", "1"), R"({"clip_id": 7})", 200);
    // Removing "owned" makes setting it again a property change that the listener records.
    asset.removeProperty ("owned", nullptr);
    // Records the keys changed on the asset in the order they change.
    struct Order : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& key) override { keys.add (key.toString()); }
        juce::StringArray keys;
    } order;
    asset.addListener (&order);
    product->handleApiResponses();
    asset.removeListener (&order);
    // "owned" changes first, so the newer purchase reply was handled before the older record.
    EXPECT_EQ (order.keys.indexOf ("owned"), 0) << order.keys.joinIntoString (",");
    // The older record is still applied afterwards.
    EXPECT_EQ (asset["name"].toString(), "older");
    EXPECT_TRUE (client.replies.isEmpty());

    // A pack record among old replies to other addresses: handled unless ten are cached.
    for (const int count : { 9, 10 })
    {
        SCOPED_TRACE (count);
        product->packsTree.removeAllChildren (nullptr);
        client.storeReply (API_Adaptor::endpoint ("presets/get_pack/"), R"({"name": "Drums"})", 200);
        for (int i = 1; i < count; ++i)
            client.storeReply (API_Adaptor::endpoint ("other/" + juce::String (i) + "/"), "{}", 200);
        // Moves every reply's time back by 6000, so all of them are old.
        for (auto& r : client.replies)
            r.time -= 6000;
        product->handleApiResponses();
        // With 9 old replies the pack reply is handled; with 10 all are purged first and the pack
        // is not added.
        EXPECT_EQ (product->packsTree.getChildWithName ("Drums").isValid(), count == 9);
        EXPECT_TRUE (client.replies.isEmpty());
    }
}

//==============================================================================
TEST (PresetAvailability, Rule)
{
    // Three asset children: one owned, one made by producer 42 and one with producer -1.
    juce::ValueTree ownedAsset ("asset");
    ownedAsset.setProperty ("owned", true, nullptr);
    juce::ValueTree producer42 ("asset");
    producer42.setProperty ("producer_id", 42, nullptr);
    juce::ValueTree producerMinus1 ("asset");
    producerMinus1.setProperty ("producer_id", -1, nullptr);

    // Each row gives a meta's properties, an asset child and a user id; e.g. meta without "dirty"
    // counts as dirty, so a free preset is still unavailable for user 7.
    const struct
    {
        const char* what;
        Props props;
        juce::ValueTree asset;
        int user;
        bool available;
    } cases[] = {
        { "clean and free, nobody signed in", { { "dirty", false }, { "price", 0 } }, {}, -1, true },
        { "dirty and free", { { "dirty", true }, { "price", 0 } }, {}, 7, false },
        { "free but dirty by default", { { "price", 0 } }, {}, 7, false },
        { "dirty but owned", { { "dirty", true }, { "owned", true } }, {}, 7, true },
        { "Core pack, clean, priced", { { "dirty", false }, { "price", 5 }, { "pack", "Core" } }, {}, 7, true },
        { "core pack is not Core", { { "dirty", false }, { "price", 5 }, { "pack", "core" } }, {}, 7, false },
        { "nothing at all, nobody", {}, {}, -1, false },
        { "nothing at all, user 7", {}, {}, 7, false },
        { "nothing at all, user -11: the producer default gives nothing", {}, {}, -11, false },
        { "price 0.99 is paid", { { "dirty", false }, { "price", "0.99" } }, {}, 7, false },
        { "price 0.5 is paid", { { "dirty", false }, { "price", 0.5 } }, {}, 7, false },
        { "price text 0 is free", { { "dirty", false }, { "price", "0" } }, {}, 7, true },
        { "asset owned", {}, ownedAsset, 7, true },
        { "own production", {}, producer42, 42, true },
        { "someone else's production", {}, producer42, 41, false },
        { "producer -1 gives user -1 nothing", {}, producerMinus1, -1, false },
    };

    for (const auto& c : cases)
    {
        auto meta = makeTree ("Preset", c.props);
        // A default-constructed ValueTree is invalid, so rows without an asset add no child.
        if (c.asset.isValid())
            meta.appendChild (c.asset.createCopy(), nullptr);
        // The row's text is printed with any failure.
        EXPECT_EQ (isPresetAvailable (meta, c.user), c.available) << c.what;
    }
}

// Merging clip records into the current preset's asset record, and fetching its audio.
TEST_F (PresetStore, AssetRecords)
{
    auto product = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*product));
    // A handle to the processor's asset record; each row resets it.
    auto asset = product->getAssetTree();

    // Each row sets the asset, merges one record and checks the listed properties; void means
    // absent.
    const struct
    {
        const char* what;
        Props before;
        Props record;
        Props after;
    } cases[] = {
        { "owned false leaves owned true", { { "id", 12 }, { "owned", true } }, { { "id", 12 }, { "owned", false } }, { { "owned", true } } },
        { "a record fills an asset without id", {}, { { "id", 12 }, { "name", "n" } }, { { "id", 12 }, { "name", "n" } } },
        { "a record of another asset does nothing", { { "id", 13 } }, { { "id", 12 }, { "name", "n" } }, { { "id", 13 }, { "name", {} } } },
        { "a record without id does nothing", {}, { { "name", "n" } }, { { "name", {} } } },
        { "a record with id -1 does nothing", {}, { { "id", -1 }, { "name", "n" } }, { { "name", {} } } },
    };

    for (const auto& c : cases)
    {
        // Each row starts with an empty asset, so no property of an earlier row is left.
        asset.removeAllProperties (nullptr);
        for (const auto& [k, v] : c.before)
            asset.setProperty (k, v, nullptr);
        // The record is a "response" tree built from the row's properties.
        product->mergeAssetInfo (makeTree ("response", c.record));
        for (const auto& [k, v] : c.after)
        {
            if (v.isVoid())
                EXPECT_FALSE (asset.hasProperty (k)) << c.what << ": " << k;
            else
                EXPECT_EQ (asset[k].toString(), v.toString()) << c.what << ": " << k;
        }
    }

    // The audio of a merged record is fetched into the cache once; not when it is there.
    server.setRoute ("/web/clips/loop.mp3", Reply::bytes (100), "GET");
    const auto link = server.getWebBaseUrl() + "clips/loop.mp3";
    asset.removeAllProperties (nullptr);
    // Two merges in a row with the same link; the count below shows that they fetch once.
    product->mergeAssetInfo (makeTree ("response", { { "id", 12 }, { "download_link", link } }));
    product->mergeAssetInfo (makeTree ("response", { { "id", 12 }, { "download_link", link } }));
    // The cache file that a URL maps to; the fetch writes to it.
    const auto local = localFileForUrl (juce::URL (link));
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return local.existsAsFile() && ! product->apiAdaptor.isDownloadPending(); }, 5000));
    // A merge after the file is cached asks for nothing.
    product->mergeAssetInfo (makeTree ("response", { { "id", 12 }, { "download_link", link } }));
    qvtest::pump (300);
    // Counts requests by path on the server's log, so every fetch of the audio is seen.
    int fetched = 0;
    for (const auto& r : server.getRequests())
        fetched += r.path == "/web/clips/loop.mp3" ? 1 : 0;
    EXPECT_EQ (fetched, 1);
    // The processor's local asset file is that cache file.
    EXPECT_EQ (product->getLocalAssetFile(), local);

    // A store link is refreshed once while its preset is current, keeping the asset's id, and
    // the refresh's reply merges.
    const auto storeLink = server.getWebBaseUrl() + "dodiv-aruzod/a.wav";
    server.setRoute ("audioclip/get_audio_info/", Reply::text (R"({"id": 12, "name": "fresh", "download_link": ")" + storeLink + "\"}"));
    // The current preset's name; the refresh is asked for once for this preset.
    product->getMetaTree().setProperty ("name", "WithAsset", nullptr);
    asset.removeAllProperties (nullptr);
    asset.setProperty ("id", 12, nullptr);
    asset.setProperty ("download_link", storeLink, nullptr);
    // Two calls, one refresh request, as the count below shows.
    product->getAssetLink();
    product->getAssetLink();
    // The asset keeps its id within the call, before the reply arrives.
    EXPECT_EQ ((int) asset["id"], 12);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return asset["name"].toString() == "fresh"; }, 5000));
    // Gives a second refresh time to arrive before the count.
    qvtest::pump (500);
    EXPECT_EQ (server.countRequestsTo ("audioclip/get_audio_info/"), 1);

    // With wait, this request's own reply is merged.
    asset.setProperty ("id", 12, nullptr);
    server.setRoute ("audioclip/get_audio_info/", Reply::text (R"({"id": 12, "name": "waited"})"));
    // With true the call waits for the reply, so its record is merged by the time the call
    // returns.
    product->requestAssetInfo (true);
    EXPECT_EQ (asset["name"].toString(), "waited");
}

// A refresh of the asset's record that brings no record (a server error, a reply that never
// comes within the deadline) leaves the asset as it was, and a save keeps all of it.
TEST_F (PresetStore, AFailedAssetRefreshKeepsTheAsset)
{
    auto product = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*product));
    auto asset = product->getAssetTree();
    // A store address, so getAssetLink refreshes it.
    const auto storeLink = server.getWebBaseUrl() + "dodiv-aruzod/a.wav";

    const struct
    {
        const char* what;
        Reply reply;
        // Only the server-error row is also refreshed through the link; the stalled row only waits
        // with a deadline.
        bool queued; // also refreshed through the link, which asks without waiting
    } cases[] = {
        { "a server error", Reply::text (R"({"error": "internal"})", 500), true },
        { "a reply stalled past the deadline", [] { auto r = Reply::text (R"({"id": 12, "name": "late"})"); r.stall = true; return r; }(), false },
    };

    // Each row uses a new preset name (WithAsset1, WithAsset2), so it gets its own refresh and
    // saves to its own file.
    int round = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto presetName = "WithAsset" + juce::String (++round);
        product->getMetaTree().setProperty ("name", presetName, nullptr);
        asset.removeAllProperties (nullptr);
        for (const auto& [key, value] : Props { { "id", 12 }, { "owned", true }, { "download_link", storeLink },
                                                { "preview_link", server.getWebBaseUrl() + "p.mp3" }, { "name", "kept" } })
            asset.setProperty (key, value, nullptr);
        // A deep copy of the asset before the refresh, compared below by content.
        const auto before = asset.createCopy();
        server.setRoute ("audioclip/get_audio_info/", c.reply);
        const auto asked = server.countRequestsTo ("audioclip/get_audio_info/");

        if (c.queued)
        {
            // The link comes back unchanged, and the asset is unchanged right away.
            EXPECT_EQ (product->getAssetLink().toString (false), storeLink);
            EXPECT_TRUE (asset.isEquivalentTo (before)) << asset.toXmlString();
            ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.countRequestsTo ("audioclip/get_audio_info/") > asked; }, 5000));
            // Lets the error reply be handled before the asset is checked again.
            qvtest::pump (300); // the reply's handling
            EXPECT_TRUE (asset.isEquivalentTo (before)) << asset.toXmlString();
        }

        // For the stalled row the call returns at its deadline, without a record.
        product->requestAssetInfo (true);
        EXPECT_TRUE (asset.isEquivalentTo (before)) << asset.toXmlString();
        // The late reply is released and given time to arrive; it must not change the asset
        // either.
        server.releaseStalls();
        qvtest::pump (300);
        EXPECT_TRUE (asset.isEquivalentTo (before)) << asset.toXmlString();

        // The save writes the asset record into User/<preset name>.fx.
        ASSERT_EQ (product->savePreset(), InternalPlugin::SaveOutcome::saved);
        const auto saved = PresetFiles::parsePresetFile (productPresets().getChildFile ("User/" + presetName + ".fx")).getChildWithName ("asset");
        ASSERT_TRUE (saved.isValid());
        // The saved asset has the same number of properties as before, and each one matches.
        EXPECT_EQ (saved.getNumProperties(), before.getNumProperties());
        for (int i = 0; i < before.getNumProperties(); ++i)
        {
            const auto key = before.getPropertyName (i);
            EXPECT_EQ (saved[key].toString(), before[key].toString()) << key.toString();
        }
    }

    // A reply for the asset's id still updates it; the asset stays owned.
    const auto freshLink = server.getWebBaseUrl() + "dodiv-aruzod/b.wav";
    // A record for the asset's id with owned false and a new link.
    server.setRoute ("audioclip/get_audio_info/", Reply::text (R"({"id": 12, "owned": false, "download_link": ")" + freshLink + "\"}"));
    product->requestAssetInfo (true);
    // The call waits, so the new link is in place when it returns.
    EXPECT_EQ (asset["download_link"].toString(), freshLink);
    // "owned" false does not clear owned.
    EXPECT_TRUE ((bool) asset["owned"]);
    // The reply carries no name, so the name stays.
    EXPECT_EQ (asset["name"].toString(), "kept");
}

TEST_F (PresetStore, PresetRecordRequests)
{
    const struct
    {
        const char* what;
        // true builds the processor through the host factory; false constructs it directly, and
        // that processor sends no request.
        bool hostFacing;
        Props meta;
        const char* sent; // "" for no request
    } cases[] = {
        { "host-facing with a name", true, { { "name", "A" } }, "A" },
        { "host-facing with only preset_name", true, { { "preset_name", "B" } }, "B" },
        { "no name at all", true, {}, "" },
        { "not host-facing", false, { { "name", "A" } }, "" },
    };
    // The reply names only another preset, so the request count is all that changes.
    server.setRoute ("presets/get_preset/", Reply::text (R"([{"name": "Elsewhere", "product_name": "Moravel", "id": 1}])"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::unique_ptr<MoravelProcessor> product (c.hostFacing ? makeProduct().release() : new MoravelProcessor());
        auto meta = product->getMetaTree();
        for (const auto& [k, v] : c.meta)
            meta.setProperty (k, v, nullptr);
        const auto before = server.countRequestsTo ("presets/get_preset/");
        // The meta is set first, so the request uses the name it holds; false does not wait for
        // the reply.
        product->requestPresetInfo (false);
        const bool asked = juce::String (c.sent).isNotEmpty();
        // Not asserted: rows that ask nothing pass at once; the pump then lets any unexpected
        // request arrive.
        qvtest::pumpUntil ([&] { return server.countRequestsTo ("presets/get_preset/") - before >= (asked ? 1 : 0); }, 3000);
        qvtest::pump (300);
        ASSERT_EQ (server.countRequestsTo ("presets/get_preset/") - before, asked ? 1 : 0);
        // The newest record request's name; the library's own pack requests came earlier.
        juce::String sent; // the newest record request's (the library asks for its packs too)
        for (const auto& r : server.getRequests())
            if (r.endpoint == "presets/get_preset/")
                sent = r.field ("preset_name");
        if (asked)
            EXPECT_EQ (sent, c.sent);
    }
}

//==============================================================================
TEST_F (PresetStore, NavigationAndPackLists)
{
    // Two presets in Core, one each in "Pack 10" and "Pack 2", and one at the top level, which
    // belongs to no pack.
    for (const auto* path : { "Core/A.fx", "Core/B.fx", "Pack 10/C.fx", "Pack 2/d.fx", "loose.fx" })
        writePreset (productPresets().getChildFile (path), juce::File (path).getFileNameWithoutExtension(), quarterMixState());
    // A folder that holds only a text file, to show that listing packs keeps it and does not show
    // it.
    productPresets().getChildFile ("pack").createDirectory();
    productPresets().getChildFile ("pack/inside.txt").replaceWithText ("x");

    auto product = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*product));

    product->packsTree.appendChild (makeTree ("Remote", { { "name", "Remote Only" } }), nullptr);
    // Pack folders come in number order ("Pack 2" before "Pack 10"), then the pack known only from
    // packsTree; the folder "pack" with no preset is not listed.
    EXPECT_EQ (product->getPackNames(), juce::StringArray ({ "Core", "Pack 2", "Pack 10", "Remote Only" }));
    EXPECT_TRUE (productPresets().getChildFile ("pack/inside.txt").existsAsFile());
    EXPECT_EQ (product->getPackPresetNames ("Core"), juce::StringArray ({ "A", "B" }));
    // The empty name lists the presets at the top level.
    EXPECT_EQ (product->getPackPresetNames (""), juce::StringArray ({ "loose" }));
    EXPECT_TRUE (product->getPackPresetNames ("Nowhere").isEmpty());
    // A name that leads out of the product folder lists nothing.
    EXPECT_TRUE (product->getPackPresetNames ("../Moravel").isEmpty());

    // The list: A, B, C, d, loose.
    ASSERT_EQ (product->getPresetList(), juce::StringArray ({ "A", "B", "C", "d", "loose" }));

    // Each row sets the current name and steps; with the list A, B, C, d, loose (n = 5), an
    // unlisted name steps back to index 3, "d", and forward to index 0, "A", as if it stood last.
    const struct
    {
        const char* current;
        int step; // +1 next, -1 previous, else the index loaded
        const char* loaded;
    } cases[] = {
        { "B", -1, "A" }, { "B", +1, "C" }, { "loose", +1, "A" }, { "A", -1, "loose" },
        { "b", +1, "C" },                     // found ignoring case
        { "Unlisted", -1, "d" },              // position n - 2
        { "Unlisted", +1, "A" },
        { "B", 99, "B" },                     // out of range: nothing
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.current) + " " + juce::String (c.step));
        product->getMetaTree().setProperty ("name", c.current, nullptr);
        // The awaited name is cleared, since a load of a name that is still awaited is not made
        // again.
        product->awaitedPresetName = {};
        if (c.step == 1)
            product->nextPreset();
        else if (c.step == -1)
            product->previousPreset();
        else
            product->loadPresetAtIndex (c.step);
        // Steps and indexed loads go through the load path, so the wait covers them.
        ASSERT_TRUE (waitUntilIdle (*product));
        EXPECT_EQ (product->getPresetName(), c.loaded);
    }

    // A one-name list steps onto the current preset: nothing is reloaded.
    productPresets().deleteRecursively();
    writePreset (productPresets().getChildFile ("Core/Solo.fx"), "Solo", quarterMixState());
    auto single = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*single));
    ASSERT_EQ (single->getPresetList(), juce::StringArray ("Solo"));
    single->loadPresetByName ("Solo");
    ASSERT_TRUE (waitUntilIdle (*single));
    // Mix 1.0 after the load: if either step reloaded "Solo", Mix would read 0.25 again.
    setMix (*single, 1.0f);
    single->nextPreset();
    single->previousPreset();
    ASSERT_TRUE (waitUntilIdle (*single));
    // Both steps land on the current preset, so nothing is reloaded.
    EXPECT_EQ (mixOf (*single), 1.0f);
}

// The signed-in user's record is asked for while it is not there; nobody signed in asks nothing.
TEST_F (PresetStore, TheUsersRecordIsAskedForUntilItIsThere)
{
    // The user data is shared, so the keys each row sets are removed again at the end.
    auto product = makeProduct();
    auto userData = product->sharedData->getUserData();

    const struct
    {
        // A null pointer means the row sets no email.
        const char* email; // nullptr: nobody signed in
        bool hasRecord;
        bool asks;
    } cases[] = { { nullptr, false, false }, { "u@x.y", false, true }, { "u@x.y", true, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.email == nullptr ? "nobody" : c.email);
        // Each row starts with no email and no user id.
        userData.removeProperty ("email", nullptr);
        userData.removeProperty ("userId", nullptr);
        if (c.email != nullptr)
            userData.setProperty ("email", c.email, nullptr);
        if (c.hasRecord)
            userData.setProperty ("userId", 5, nullptr);

        const auto before = server.countRequestsTo ("registration/get_user_info/");
        // Asks only when an email is present and the user id is missing.
        product->requestUserData();
        // Not asserted: rows that ask nothing pass at once; the exact count follows.
        qvtest::pumpUntil ([&] { return server.countRequestsTo ("registration/get_user_info/") - before >= (c.asks ? 1 : 0); }, 3000);
        qvtest::pump (300);
        ASSERT_EQ (server.countRequestsTo ("registration/get_user_info/") - before, c.asks ? 1 : 0);
        // The request sends the signed-in email as user_email.
        if (c.asks)
            EXPECT_EQ (server.getRequests().back().field ("user_email"), c.email);
    }
    // Removes what the last row set, so no later test sees a signed-in user.
    userData.removeProperty ("email", nullptr);
    userData.removeProperty ("userId", nullptr);
}

//==============================================================================
namespace
{
    // Counts the calls of the trees it listens to, and those made on another thread than the
    // one it was made on (the message thread). Any thread; no lock, so that it adds no ordering
    // between the threads it watches.
    struct ThreadWatch : juce::ValueTree::Listener
    {
        // Counts each call, and each call made on a thread other than the one the watch was built
        // on.
        void note()
        {
            ++calls;
            if (juce::Thread::getCurrentThreadId() != home)
                ++elsewhere;
        }
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { note(); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { note(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { note(); }
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override { note(); }
        void valueTreeParentChanged (juce::ValueTree&) override { note(); }
        void valueTreeRedirected (juce::ValueTree&) override { note(); }

        // Set when the watch is built, on the message thread in the test below.
        const juce::Thread::ThreadID home = juce::Thread::getCurrentThreadId();
        // Atomic, because calls may come from any thread while the message thread reads the
        // totals.
        std::atomic<int> calls { 0 }, elsewhere { 0 };
    };

    // Decodes a state written by getStateInformation back into its tree, so single values can be
    // checked.
    juce::ValueTree treeOfState (const juce::MemoryBlock& state)
    {
        return juce::ValueTree::readFromData (state.getData(), state.getSize());
    }
} // namespace

// A host restores on a thread of its own while the preset index is rebuilt and a store record
// comes in: the index and "meta" (an index entry here) change on the message thread only, the
// restored values are there when the call returns, and the state reported meanwhile and after
// holds what was restored.
TEST_F (PresetStore, AHostRestoreOnItsOwnThreadLeavesTheSharedTreesToTheMessageThread)
{
    // A preset with store id 7; the record that arrives later names the same preset.
    writePreset (productPresets().getChildFile ("User/Restored Lead.fx"), "Restored Lead", quarterMixState(), { { "id", 7 } });
    auto product = makeProduct();
    ASSERT_TRUE (waitUntilIdle (*product));

    // "meta" becomes the index entry of the loaded preset.
    product->buildPresetList (false);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return product->isPresetIndexSettled(); }));
    product->loadPresetByName ("Restored Lead");
    ASSERT_TRUE (waitUntilIdle (*product));
    auto index = product->sharedData->getLibraryManager()->getPresetIndex ("Moravel");
    // The processor's preset tree is the library's index itself, not a copy.
    ASSERT_EQ (product->presetsTree, index);
    auto entry = index.getChildWithProperty ("name", "Restored Lead");
    // meta is the entry itself, so changes to one are changes to the other.
    ASSERT_EQ (product->getMetaTree(), entry);

    // The state to restore: another "Mix", a new key for the entry and a clip record.
    setMix (*product, 0.6f);
    juce::MemoryBlock saved;
    product->getStateInformation (saved);
    auto tree = treeOfState (saved);
    // "rating" is a new key on the state's root, and the clip record has id 12 and a title; each
    // of them must survive the restore.
    tree.setProperty ("rating", 3, nullptr);
    auto asset = tree.getOrCreateChildWithName ("asset", nullptr);
    asset.setProperty ("id", 12, nullptr);
    asset.setProperty ("title", "Clip", nullptr);
    juce::MemoryOutputStream chunk;
    tree.writeToStream (chunk);
    setMix (*product, 0.25f);
    qvtest::pump (50);

    // The store's record arrives while the restore and its job run; the rebuild finds two new
    // files.
    ASSERT_EQ ((int) entry["id"], 7);
    server.setRoute ("presets/get_preset/", [] {
        auto r = Reply::text (R"([{"name": "Restored Lead", "product_name": "Moravel", "product_version": "8.28", "id": 7, "price": 5}])");
        // The short delay lets the record arrive while the restore and the rebuild are still under
        // way.
        r.delayMs = 40;
        return r;
    }());
    // Two new files that only the rebuild started below can add to the index.
    for (auto name : { "Restored Pad", "Restored Bass" })
        writePreset (productPresets().getChildFile (juce::String ("User/") + name + ".fx"), name, quarterMixState());

    // Watches the index and meta for calls from any thread other than the message thread.
    ThreadWatch indexWatch, metaWatch;
    index.addListener (&indexWatch);
    auto meta = product->getMetaTree();
    meta.addListener (&metaWatch);

    // Written by the host thread; the message thread reads them after join(), which orders the
    // writes before the reads.
    std::atomic<bool> returned { false };
    float mixOnReturn = -1.0f;
    juce::MemoryBlock reportedWhilePending;
    {
        // The job cannot end before the host has read the state back: it waits for the lock the
        // message thread holds.
        const juce::ScopedLock jobHeld (product->processorLock);
        // Both the record request and the rebuild start while the message thread holds the lock.
        product->requestPresetInfo (false);
        product->buildPresetList (false);

        std::thread host ([&] {
            // The host's restore, its read of Mix and its read of the state, all on the host's
            // thread while the job waits for the lock.
            product->setStateInformation (chunk.getData(), (int) chunk.getDataSize());
            mixOnReturn = mixOf (*product);
            product->getStateInformation (reportedWhilePending);
            returned = true;
        });
        // The message thread pumps while it waits, since the host's call may need messages to run
        // before it returns.
        const bool hostReturned = qvtest::pumpUntil ([&] { return returned.load(); });
        host.join();
        // Checked after join(), so the thread is joined even when the host never returned.
        ASSERT_TRUE (hostReturned);
    }

    // Waits until the restore, the job, the rebuild and the record's merge are all over; the flags
    // and the entry are printed if not.
    ASSERT_TRUE (qvtest::pumpUntil ([&] {
        return ! product->isRestoringState() && ! product->isSuspended() && product->isPresetIndexSettled()
            && entry.hasProperty ("price");
    })) << product->isRestoringState() << product->isSuspended() << product->isPresetIndexSettled() << entry.toXmlString();
    qvtest::pump (100);
    index.removeListener (&indexWatch);
    meta.removeListener (&metaWatch);

    // The restored Mix was there when the host's call returned, and is still there now.
    EXPECT_NEAR (mixOnReturn, 0.6f, 1e-5f);
    EXPECT_NEAR (mixOf (*product), 0.6f, 1e-5f);
    EXPECT_GT (indexWatch.calls.load(), 0);
    EXPECT_GT (metaWatch.calls.load(), 0);
    // Every change to the index and meta came on the message thread.
    EXPECT_EQ (indexWatch.elsewhere.load(), 0);
    EXPECT_EQ (metaWatch.elsewhere.load(), 0);

    // Nothing of the restore, the record or the rebuild is lost.
    EXPECT_EQ ((int) entry["rating"], 3);
    EXPECT_EQ ((int) entry["price"], 5);
    EXPECT_EQ (product->getAssetTree()["title"].toString(), "Clip");
    EXPECT_TRUE (index.getChildWithProperty ("name", "Restored Pad").isValid());
    EXPECT_TRUE (index.getChildWithProperty ("name", "Restored Bass").isValid());
    // meta is still the index entry, and the processor is not dirty after all this.
    EXPECT_EQ (product->getMetaTree(), entry);
    EXPECT_FALSE (product->isDirty());

    // The state reported while the restore was pending and the one reported now hold the same
    // restored values and records.
    juce::MemoryBlock reportedAfter;
    product->getStateInformation (reportedAfter);
    // The state read on the host's thread before the work was done and the one read now must both
    // hold the restored values.
    for (const auto& reported : { treeOfState (reportedWhilePending), treeOfState (reportedAfter) })
    {
        ASSERT_TRUE (reported.isValid());
        EXPECT_EQ ((int) reported["rating"], 3);
        EXPECT_EQ (reported.getChildWithName ("asset")["title"].toString(), "Clip");
        // Compared with the state that was restored, the tree built from "saved" above, not with a
        // number.
        EXPECT_EQ (reported.getChildWithName ("Mix")["value"], tree.getChildWithName ("Mix")["value"]);
    }
}

} // namespace PresetStoreTestCases
