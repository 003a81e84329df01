/*
 * Checks API_Adaptor's preset and cache downloads against a local server that serves files from a
 * temporary store. putInStore writes predictable bytes into the store, and downloads land in the
 * product's folder under userPresetsFolder. The client keeps a reply for each download under the
 * target's file URL, whose text is the target path, and failures add an error_message. The tests
 * cover progress reporting, one request per preset, failures that leave no file behind, many
 * downloads across several clients, destroying a client mid-transfer, queue rules, and cache
 * paths.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WebFixture.h"
#include "core/Constants.h"
#include "web/API_Adaptor.h"

#include <algorithm>
#include <map>

namespace DownloadTestCases
{

namespace
{
    // The store's preset files in a folder the server serves, and the client's target folder
    // (Presets / Moravel) emptied before and after.
    struct Downloads : qvtest::ServerFixture
    {
        void SetUp() override
        {
            ServerFixture::SetUp();
            // The download route serves files from the store folder.
            server.setDownloadFolder (store.folder);
            // The target folder is emptied so no earlier test's file counts as already downloaded.
            productFolder.deleteRecursively();
        }

        void TearDown() override
        {
            // Releases stalled connections first so no held-open reply outlives the test.
            server.releaseStalls();
            productFolder.deleteRecursively();
            ServerFixture::TearDown();
        }

        juce::MemoryBlock putInStore (const juce::String& name, size_t size)
        {
            juce::MemoryBlock bytes (size);
            // Each byte is a letter chosen by position and name hash, so different names give
            // different contents. For a name whose hash is 0, byte 0 is 'a' and byte 1 is 'h'.
            for (size_t i = 0; i < size; ++i)
                static_cast<char*> (bytes.getData())[i] = (char) ('a' + (i * 7 + (size_t) name.hashCode()) % 26);
            auto file = store.folder.getChildFile ("Moravel").getChildFile (name + ".fx");
            file.getParentDirectory().createDirectory();
            EXPECT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
            return bytes;
        }

        static juce::File target (const juce::String& name) { return productFolder.getChildFile (name + ".fx"); }
        // The tests check that this in-progress name is gone after both success and failure.
        static juce::File part (const juce::String& name) { return productFolder.getChildFile (name + ".fx.part"); }

        static juce::MemoryBlock contents (const juce::File& f)
        {
            juce::MemoryBlock m;
            f.loadFileAsData (m);
            return m;
        }

        // The stored reply of the download into target; empty until it has arrived.
        static ApiReply replyFor (const API_Adaptor& client, const juce::File& file)
        {
            // Replies for downloads are keyed by the target file's URL, not by the request
            // address.
            return client.getCachedReply (juce::URL (file));
        }

        // Inline static so the static target and part helpers can use it.
        inline static const juce::File productFolder = userPresetsFolder.getChildFile ("Moravel");
        qvtest::TempFolder store;
    };
} // namespace

TEST_F (Downloads, APresetArrivesWithProgressAndIsFetchedOnce)
{
    const auto bytes = putInStore ("Warm Pad", 24000);
    // At 12000 B/s the 24000 bytes take about 2 s, long enough to sample progress part way
    // through.
    server.updateRoute ("presets/download_preset/", [] (LocalHttpServer::Reply& r) { r.trickleBytesPerSecond = 12000; });

    qvtest::ChangeCounter listener;
    API_Adaptor client;
    client.addChangeListener (&listener);
    // The request and target folder below carry a shorter product name than the one passed here.
    client.downloadPreset ("Warm Pad", "QV Moravel");

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return client.isDownloading (target ("Warm Pad").getFullPathName()); }));
    EXPECT_TRUE (client.isDownloading());
    EXPECT_FALSE (client.isDownloading (target ("Other").getFullPathName()));

    // Starts above 100 so the first positive progress value always replaces it.
    int lowest = 101, highest = -1;
    ASSERT_TRUE (qvtest::pumpUntil ([&] {
        const int p = client.downloadProgress;
        if (p > 0)
        {
            lowest = juce::jmin (lowest, p);
            highest = juce::jmax (highest, p);
        }
        return ! client.isDownloading();
    }, 10000));
    // Progress was seen strictly between 0 and 100, and it rose while sampled.
    EXPECT_GT (lowest, 0);
    EXPECT_LT (lowest, 100);
    EXPECT_GT (highest, lowest);

    // Also waits for at least one change notification, so the listener is shown to hear a finished
    // download.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return replyFor (client, target ("Warm Pad")).text.isNotEmpty() && listener.count > 0; }));
    EXPECT_EQ (contents (target ("Warm Pad")), bytes);
    EXPECT_FALSE (part ("Warm Pad").exists());
    // Progress returns to 0 once the download is done.
    EXPECT_EQ (client.downloadProgress, 0);

    const auto reply = replyFor (client, target ("Warm Pad"));
    EXPECT_EQ (reply.text, target ("Warm Pad").getFullPathName());
    EXPECT_EQ (reply.url, juce::URL (target ("Warm Pad")));
    EXPECT_FALSE (reply.response.hasProperty ("error_message"));

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].method, "GET");
    EXPECT_EQ (requests[0].endpoint, "presets/download_preset/");
    const LocalHttpServer::Pairs expected { { "preset_name", "Warm Pad" }, { "product_name", "Moravel" } };
    EXPECT_EQ (requests[0].fields, expected);

    // There now: nothing is sent again.
    client.downloadPreset ("Warm Pad", "QV Moravel");
    client.downloadPreset ("Warm Pad", "Moravel");
    qvtest::pump (300);
    EXPECT_EQ (server.getRequests().size(), 1u);
    client.removeChangeListener (&listener);
}

TEST_F (Downloads, AFailedDownloadLeavesNoFileIsReportedAsAnErrorAndIsTriedAgain)
{
    const struct
    {
        const char* what;
        std::function<void (LocalHttpServer::Reply&)> serve; // how the first attempt is answered
        bool refused;
    } cases[] = {
        { "404 with HTML", [] (LocalHttpServer::Reply& r) { r = LocalHttpServer::Reply::text ("<html>gone</html>", 404, "text/html"); }, false },
        { "server error with a body", [] (LocalHttpServer::Reply& r) { r.status = 500; }, false },
        { "truncated body", [] (LocalHttpServer::Reply& r) {
              // The connection ends after 3000 of the 5000 bytes.
              r.truncateAfter = 3000;
              r.trickleBytesPerSecond = 40000;
          }, false },
        { "connection reset", [] (LocalHttpServer::Reply& r) { r.reset = true; }, false },
        { "stall past the deadline", [] (LocalHttpServer::Reply& r) { r.stall = true; }, false },
        { "connection refused", nullptr, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        productFolder.deleteRecursively();
        const auto bytes = putInStore ("Warm Pad", 5000);
        auto first = LocalHttpServer::Reply();
        first.fromDownloadFolder = true;
        if (c.serve != nullptr)
            c.serve (first);
        // The route captures first by reference, so each case's reply stays valid through that
        // case.
        server.updateRoute ("presets/download_preset/", [&] (LocalHttpServer::Reply& r) { r = first; });

        API_Adaptor client;
        client.setDownloadLimits ({ 1000, 1500, (juce::int64) 1 << 30 });
        const auto before = server.getRequests().size();
        if (c.refused)
            API_Adaptor::setBaseUrl ("http://127.0.0.1:9/api/");

        client.downloadPreset ("Warm Pad", "Moravel");
        // A failure also yields a reply, so the wait ends the same way as on success.
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return replyFor (client, target ("Warm Pad")).text.isNotEmpty(); }, 10000));

        const auto failed = replyFor (client, target ("Warm Pad"));
        EXPECT_EQ (failed.text, target ("Warm Pad").getFullPathName());
        EXPECT_TRUE (failed.response.hasProperty ("error_message"));
        EXPECT_FALSE (target ("Warm Pad").exists());
        EXPECT_FALSE (part ("Warm Pad").exists());
        EXPECT_EQ (client.downloadProgress, 0);
        EXPECT_FALSE (client.isDownloading());
        // Frees the stalled case's connection before the retry.
        server.releaseStalls();

        // Served properly now: the next call is sent again and the file arrives.
        API_Adaptor::setBaseUrl (server.getBaseUrl());
        server.updateRoute ("presets/download_preset/", [] (LocalHttpServer::Reply& r) {
            r = LocalHttpServer::Reply();
            r.fromDownloadFolder = true;
        });
        // The failed reply is removed so the next call is not answered from it.
        client.removeReply (failed);
        client.downloadPreset ("Warm Pad", "Moravel");
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return replyFor (client, target ("Warm Pad")).text.isNotEmpty(); }, 10000));
        EXPECT_EQ (contents (target ("Warm Pad")), bytes);
        EXPECT_FALSE (replyFor (client, target ("Warm Pad")).response.hasProperty ("error_message"));
        // The refused case never reached the server, so it adds one request. Every other case adds
        // two.
        EXPECT_EQ (server.getRequests().size(), before + (c.refused ? 1u : 2u));
    }
}

TEST_F (Downloads, AnEmptyTargetCountsAsMissing)
{
    const auto bytes = putInStore ("Warm Pad", 3000);
    ASSERT_TRUE (target ("Warm Pad").getParentDirectory().createDirectory());
    // An empty file at the target is downloaded again rather than taken as already present.
    ASSERT_TRUE (target ("Warm Pad").create());

    API_Adaptor client;
    client.downloadPreset ("Warm Pad", "Moravel");
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return replyFor (client, target ("Warm Pad")).text.isNotEmpty(); }, 10000));
    EXPECT_EQ (contents (target ("Warm Pad")), bytes);
}

TEST_F (Downloads, TwelveDownloadsAtOnceAllArriveWithoutHoldingUpARequest)
{
    std::vector<juce::MemoryBlock> bytes;
    for (int i = 0; i < 12; ++i)
        bytes.push_back (putInStore ("P" + juce::String (i), 3000));
    // At 3000 B/s each 3000-byte file takes about 1 s, so the downloads are still running when the
    // request is answered.
    server.updateRoute ("presets/download_preset/", [] (LocalHttpServer::Reply& r) { r.trickleBytesPerSecond = 3000; });
    server.setRoute ("presets/get_preset/", LocalHttpServer::Reply::text (R"({"preset": {"name": "P0"}})"));

    API_Adaptor client;
    for (int i = 0; i < 12; ++i)
        client.downloadPreset ("P" + juce::String (i), "Moravel");

    // The request queued behind the downloads is answered while they still run.
    client.getPresetByName ("P0", "Moravel", false);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return client.getCachedReply (API_Adaptor::endpoint ("presets/get_preset/")).text.isNotEmpty(); }, 10000));
    // Still downloading when the request's reply arrives, so the request was not held behind the
    // downloads.
    EXPECT_TRUE (client.isDownloading());

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! client.isDownloading(); }, 20000));
    for (int i = 0; i < 12; ++i)
    {
        const auto name = "P" + juce::String (i);
        EXPECT_EQ (contents (target (name)), bytes[(size_t) i]) << name;
        EXPECT_FALSE (replyFor (client, target (name)).response.hasProperty ("error_message")) << name;
    }
    // Twelve requests in all: each preset was fetched once.
    EXPECT_EQ (server.countRequestsTo ("presets/download_preset/"), 12);
}

// Several clients, each with more downloads than it runs at once, queue theirs while the
// downloads of the others finish: a finishing download starts the next waiting one of its
// client while other threads queue and report. Run under ThreadSanitizer too (lock order).
TEST_F (Downloads, SeveralClientsQueueMoreThanTheyRunWhileOthersFinish)
{
    // Sizes run from 600 bytes to 600 + 13 * 97 = 1861 bytes.
    constexpr int numClients = 4, perClient = 14;
    const auto nameOf = [] (int c, int i) { return "C" + juce::String (c) + "P" + juce::String (i); };

    std::map<juce::String, juce::MemoryBlock> bytes;
    for (int c = 0; c < numClients; ++c)
        for (int i = 0; i < perClient; ++i)
            bytes[nameOf (c, i)] = putInStore (nameOf (c, i), 600 + (size_t) (i * 97));
    server.updateRoute ("presets/download_preset/", [] (LocalHttpServer::Reply& r) { r.trickleBytesPerSecond = 4000; });

    std::vector<std::unique_ptr<API_Adaptor>> clients;
    for (int c = 0; c < numClients; ++c)
    {
        clients.push_back (std::make_unique<API_Adaptor>());
        for (int i = 0; i < perClient; ++i)
            clients.back()->downloadPreset (nameOf (c, i), "Moravel");

        // The next client queues while these run and finish.
        qvtest::pump (120);
    }

    // Replies are noted as they come: a client forgets old ones after a while.
    std::map<juce::String, ApiReply> replies;
    const auto noteReplies = [&] {
        for (int c = 0; c < numClients; ++c)
            for (int i = 0; i < perClient; ++i)
                if (const auto reply = replyFor (*clients[(size_t) c], target (nameOf (c, i))); reply.text.isNotEmpty())
                    replies[nameOf (c, i)] = reply;
    };
    EXPECT_TRUE (qvtest::pumpUntil ([&] {
        noteReplies();
        return std::none_of (clients.begin(), clients.end(), [] (auto& client) { return client->isDownloadPending ({}); });
    }, 60000));
    // A last pass catches replies that arrived after the final check inside the loop.
    noteReplies();

    for (int c = 0; c < numClients; ++c)
        for (int i = 0; i < perClient; ++i)
        {
            const auto name = nameOf (c, i);
            EXPECT_EQ (contents (target (name)), bytes[name]) << name;
            EXPECT_EQ (replies[name].text, target (name).getFullPathName()) << name;
            EXPECT_FALSE (replies[name].response.hasProperty ("error_message")) << name;
        }
    // 4 * 14 = 56 requests, so no preset was fetched twice.
    EXPECT_EQ (server.countRequestsTo ("presets/download_preset/"), numClients * perClient);
}

TEST_F (Downloads, DestroyingTheClientStopsARequestAndADownloadWithinTheBound)
{
    putInStore ("Warm Pad", 3000);
    // Both routes stall, so neither the download nor the request ever completes on its own.
    server.updateRoute ("presets/download_preset/", [] (LocalHttpServer::Reply& r) { r.stall = true; });
    server.setRoute ("presets/get_preset/", [] {
        auto r = LocalHttpServer::Reply::text ("{}");
        r.stall = true;
        return r;
    }());

    qvtest::ChangeCounter listener;
    auto client = std::make_unique<API_Adaptor>();
    client->addChangeListener (&listener);
    client->downloadPreset ("Warm Pad", "Moravel");
    ASSERT_TRUE (server.waitForRequests (1));
    // The worker thread goes idle while the download still hangs, so the download runs apart from
    // it.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! client->isThreadRunning(); }));
    client->getPresetByName ("Warm Pad", "Moravel", false);
    ASSERT_TRUE (server.waitForRequests (2));
    qvtest::pump (100);
    // The notification count before destruction is kept, to show none arrive later.
    const auto heard = listener.count;

    const auto start = juce::Time::getMillisecondCounter();
    client->removeChangeListener (&listener);
    client.reset();
    // Destruction returns within workerStopWaitMs even with two connections hanging.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, (juce::uint32) API_Adaptor::workerStopWaitMs);

    server.releaseStalls();
    qvtest::pump (500);
    // Releasing the stalls after destruction produces no late notification, file or part file.
    EXPECT_EQ (listener.count, heard);
    EXPECT_FALSE (target ("Warm Pad").exists());
    EXPECT_FALSE (part ("Warm Pad").exists());
}

TEST_F (Downloads, QueueingFollowsTheTargetAndTheQueue)
{
    putInStore ("Warm Pad", 3000);
    API_Adaptor client;

    // A target that exists: nothing is sent or stored.
    const auto existing = productFolder.getChildFile ("Existing.fx");
    ASSERT_TRUE (existing.getParentDirectory().createDirectory());
    ASSERT_TRUE (existing.replaceWithText ("kept"));
    // A target that already exists is skipped, and its contents stay as they were.
    client.queueDownload (API_Adaptor::endpoint ("media/x.wav"), existing.getFullPathName());

    // One address queued twice for two targets, while the worker is busy: the second is dropped.
    server.setReply ("{}", 400);
    client.enqueueRequest (API_Adaptor::endpoint ("busy/"));
    ASSERT_TRUE (server.waitForRequests (1));
    const auto url = API_Adaptor::endpoint ("presets/download_preset/").withParameter ("preset_name", "Warm Pad").withParameter ("product_name", "Moravel");
    client.queueDownload (url, target ("Warm Pad").getFullPathName());
    client.queueDownload (url, target ("Second").getFullPathName());
    // Only one entry is queued: a second download of the same address is dropped even though its
    // target differs.
    EXPECT_EQ (client.requests.size(), 1);

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return target ("Warm Pad").existsAsFile() && ! client.isDownloading(); }, 10000));
    qvtest::pump (300);
    EXPECT_FALSE (target ("Second").exists());
    EXPECT_EQ (existing.loadFileAsString(), "kept");
    EXPECT_EQ (server.countRequestsTo ("presets/download_preset/"), 1);
    // Two requests in total: busy/ and the single download.
    EXPECT_EQ (server.getRequests().size(), 2u);
}

TEST_F (Downloads, ACacheDownloadLandsAtTheAddressesSubPath)
{
    auto clip = LocalHttpServer::Reply::bytes (5000, 'c');
    server.setRoute ("media/clips/my%20loop.wav", clip, "GET");
    const auto url = API_Adaptor::endpoint ("media/clips/my%20loop.wav");
    // The file lands at the address's path under downloadsFolder, with %20 decoded to a space.
    const auto expected = downloadsFolder.getChildFile ("api").getChildFile ("media").getChildFile ("clips").getChildFile ("my loop.wav");
    // Clears any leftover file so an old copy is not mistaken for this download.
    expected.getParentDirectory().deleteRecursively();

    API_Adaptor client;
    client.downloadToCache (url);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return replyFor (client, expected).text.isNotEmpty(); }, 10000));
    EXPECT_EQ (contents (expected), clip.body);
    EXPECT_EQ (server.getRequests().back().method, "GET");
    expected.getParentDirectory().deleteRecursively();
}

} // namespace DownloadTestCases
