/*
 * Tests the web client API_Adaptor against a local HTTP server that logs every request it gets
 * (method, endpoint, form fields, multipart parts, time) and can answer by route, by a picked
 * field, with delays, slow trickles, resets or redirects. Crash-log uploads are tried once per
 * process, so those cases run the disabled child test in fresh processes via runChildTest and read
 * its exit status. Other tests cover the request queue (duplicates dropped, order kept, behaviour
 * on stop and destruction), the cache of one reply per address with a 5 s purge, and the
 * JSON-to-ValueTree conversion rules. The last group, on the Refusals fixture, drives a whole
 * product host and its panels so that any reply outside 2xx has no success effect.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WebFixture.h"
#include "core/ChildTestProcess.h"
#include "core/Constants.h"
#include "web/API_Adaptor.h"
#include "web/AutoUpdater.h"
#include "web/JsonToJuceReader.h"
#include "presets/PresetFiles.h"
#include "ui/browser/AccountFixture.h"

#include <functional>

#include <sys/wait.h>

namespace ApiAdaptorTestCases
{

namespace
{
    using qvtest::ChangeCounter;
    using ApiAdaptor = qvtest::ServerFixture;
} // namespace

// Runs first: the crash log is reported once per process.
TEST_F (ApiAdaptor, UploadsACrashLogOnceAndDeletesIt)
{
    // Must run before any other client in this process, since only the first attempt per process
    // uploads.
    const auto crashLog = userDataFolder.getChildFile ("crashLog");
    userDataFolder.createDirectory();
    ASSERT_TRUE (crashLog.replaceWithText ("0: test: frame + 0x10\r\n1: test: main + 0x20"));

    {
        // Two clients start together; only one of them may upload. The test waits up to 10 s for
        // the log to be deleted, then 200 ms more so a second upload would show in the log.
        API_Adaptor first;
        API_Adaptor second;
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! crashLog.exists(); }, 10000));
        qvtest::pump (200);
    }

    ASSERT_EQ (server.countRequestsTo ("/crashlogs/report_crash/"), 1);
    // The upload is the first request this process's server logged.
    const auto r = server.getRequests().front();
    EXPECT_EQ (r.method, "POST");
    EXPECT_TRUE (r.headers.containsIgnoreCase ("multipart/form-data"));
    const auto body = r.bodyText();
    EXPECT_TRUE (body.contains ("name=\"crash_file\"; filename=\"crashLog\"")) << body;
    EXPECT_TRUE (body.contains ("Content-Type: text/plain"));
    EXPECT_TRUE (body.contains ("1: test: main + 0x20"));
    EXPECT_TRUE (body.contains ("name=\"product_name\"\r\n\r\nMoravel"));
    EXPECT_TRUE (body.contains ("name=\"version\"\r\n\r\n8.28"));
    // With no one signed in, the log goes out under the anonymous address.
    EXPECT_TRUE (body.contains ("name=\"user_email\"\r\n\r\n" + anonymousEmail));

    // A later log in the same process is left for the next one.
    ASSERT_TRUE (crashLog.replaceWithText ("again"));
    {
        API_Adaptor third;
        qvtest::pump (300);
    }
    EXPECT_TRUE (crashLog.existsAsFile());
    EXPECT_EQ (server.countRequestsTo ("/crashlogs/report_crash/"), 1);
    // Removed so later tests and child processes do not find a log.
    crashLog.deleteFile();
}

// The child's side: a fresh process (the upload is tried once per process) with a crash log.
// "wait" lets the upload end; "destroy" destroys the client while the upload is in flight;
// "goneAtOnce" destroys a first client at once, as a host's scan does, and waits for a second.
TEST (ApiAdaptorChild, DISABLED_UploadCrashLog)
{
    // childJob returns the job the parent passed to runChildTest. In an ordinary run it is empty
    // and the test skips. The DISABLED_ prefix keeps it out of normal runs too.
    const auto job = qvtest::childJob();
    if (job.empty())
        GTEST_SKIP() << "runs only as a child of the crash-log upload tests";

    // The parent puts its server's base URL in QV_API_BASE.
    API_Adaptor::setBaseUrl (std::getenv ("QV_API_BASE"));
    auto client = std::make_unique<API_Adaptor>();

    // A "crashLog" folder is no log: nothing is sent.
    if (job == "folder")
    {
        EXPECT_FALSE (client->isSendingCrashLog());
        // A short pump lets any wrongly started upload reach the parent's server, which must log
        // nothing.
        qvtest::pump (500);
        return;
    }

    ASSERT_TRUE (client->isSendingCrashLog());

    if (job == "destroy")
    {
        qvtest::pump (API_Adaptor::crashLogDelayMs + 2000); // the upload has reached the server
        // The parent's server holds its reply for 60 s, so destroying the client here ends the
        // upload before any answer came.
        client.reset();
        return;
    }

    if (job == "goneAtOnce")
    {
        client.reset();
        // The replacement client must take over the sending that its destroyed predecessor left.
        client = std::make_unique<API_Adaptor>();
        ASSERT_TRUE (client->isSendingCrashLog());
    }

    // A failed assertion makes the child exit non-zero, which the parent checks through
    // WEXITSTATUS.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! client->isSendingCrashLog(); }, 20000));
}

TEST (ApiAdaptorCrashLog, IsKeptUnlessTheServerTookIt)
{
    const auto crashLog = userDataFolder.getChildFile ("crashLog");
    userDataFolder.createDirectory();

    // In each case the log must survive: port 9 refuses the connection, a 500 is no acceptance,
    // and a destroyed client never sees its reply.
    const struct
    {
        const char* what;
        bool useServer;
        int status, delayMs;
        const char* job;
    } cases[] = {
        { "connection refused", false, 200, 0, "wait" },
        { "server error", true, 500, 0, "wait" },
        { "client destroyed before the reply", true, 200, 60000, "destroy" },
    };

    for (const auto& c : cases)
    {
        // Written fresh each round, so the check below sees this case's log and not a leftover.
        ASSERT_TRUE (crashLog.replaceWithText ("0: test: frame + 0x10"));
        LocalHttpServer server;
        // setReply takes the body, a delay in ms and a status; the 60000 ms delay keeps the reply
        // away until the child has gone.
        server.setReply ("{}", c.delayMs, c.status);
        const auto base = c.useServer ? server.getBaseUrl() : juce::String ("http://127.0.0.1:9/");

        const int status = qvtest::runChildTest ("ApiAdaptorChild.DISABLED_UploadCrashLog", c.job, { "QV_API_BASE=" + base.toStdString() });
        // The child must end normally with status 0, which means its own assertions held.
        ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << c.what << ": " << status;

        // Left byte for byte as written: the log is deleted only after the server took it.
        EXPECT_EQ (crashLog.loadFileAsString(), "0: test: frame + 0x10") << c.what;
        if (c.useServer)
            EXPECT_EQ (server.countRequestsTo ("/crashlogs/report_crash/"), 1) << c.what;
    }

    crashLog.deleteFile();
}

// A client that goes at once (a host's scan) has sent nothing; the next client of the process
// sends the log, once.
TEST (ApiAdaptorCrashLog, AClientThatGoesAtOnceLeavesTheUploadToTheNext)
{
    const auto crashLog = userDataFolder.getChildFile ("crashLog");
    userDataFolder.createDirectory();
    ASSERT_TRUE (crashLog.replaceWithText ("0: test: frame + 0x10"));

    LocalHttpServer server;
    const int status = qvtest::runChildTest ("ApiAdaptorChild.DISABLED_UploadCrashLog", "goneAtOnce", { "QV_API_BASE=" + server.getBaseUrl().toStdString() });
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
    // Exactly one upload came from the two clients of the child process.
    EXPECT_EQ (server.countRequestsTo ("crashlogs/report_crash/"), 1);
    // The second client's successful upload deleted the log.
    EXPECT_FALSE (crashLog.exists());
    crashLog.deleteFile();
}

// What counts as a log: an empty file is uploaded and deleted; a folder of that name is left.
TEST (ApiAdaptorCrashLog, AnEmptyLogIsUploadedAndAFolderIgnored)
{
    const auto crashLog = userDataFolder.getChildFile ("crashLog");
    userDataFolder.createDirectory();

    {
        LocalHttpServer server;
        // Clears whatever a previous case left under this name, folder or file, before making an
        // empty file.
        crashLog.deleteRecursively();
        ASSERT_TRUE (crashLog.create().wasOk() && crashLog.existsAsFile() && crashLog.getSize() == 0);
        const int status = qvtest::runChildTest ("ApiAdaptorChild.DISABLED_UploadCrashLog", "wait", { "QV_API_BASE=" + server.getBaseUrl().toStdString() });
        ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
        EXPECT_FALSE (crashLog.exists());
        ASSERT_EQ (server.countRequestsTo ("crashlogs/report_crash/"), 1);
        const auto request = server.getRequests().front();
        // An empty file still goes out as a crash_file part with its name and zero bytes.
        const auto part = std::find_if (request.parts.begin(), request.parts.end(), [] (const auto& p) { return p.name == "crash_file"; });
        ASSERT_NE (part, request.parts.end());
        EXPECT_EQ (part->fileName, "crashLog");
        EXPECT_EQ (part->bytes.getSize(), 0u);
    }
    {
        LocalHttpServer server;
        // A folder with a file inside stands where the log would be. The child reports no sending,
        // the server logs nothing, and the folder and its contents stay.
        ASSERT_TRUE (crashLog.createDirectory());
        ASSERT_TRUE (crashLog.getChildFile ("inside").replaceWithText ("x"));
        const int status = qvtest::runChildTest ("ApiAdaptorChild.DISABLED_UploadCrashLog", "folder", { "QV_API_BASE=" + server.getBaseUrl().toStdString() });
        ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
        EXPECT_TRUE (crashLog.getChildFile ("inside").existsAsFile());
        EXPECT_EQ (server.getRequests().size(), 0u);
        crashLog.deleteRecursively();
    }
}

TEST_F (ApiAdaptor, QueuedPresetRequestIsStoredAndAnnounced)
{
    server.setReply (R"({"preset": {"name": "Warm", "id": 12}, "ok": true})");
    // The e-mail is set before the client is built so the queued request carries it as user_email.
    userDataHandle.setProperty ("email", "user@example.com", nullptr);

    ChangeCounter listener;
    API_Adaptor client;
    client.addChangeListener (&listener);

    // With the wait flag false the call queues the request and returns at once with empty text.
    // The reply is announced later to change listeners.
    const auto immediate = client.getPresetByName ("Warm", "QV Moravel", false);
    EXPECT_TRUE (immediate.text.isEmpty());

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return listener.count > 0; }, 10000));
    client.removeChangeListener (&listener);
    userDataHandle.removeProperty ("email", nullptr);

    const auto requests = server.getRequests();
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].endpoint, "presets/get_preset/");
    const auto body = requests[0].bodyText();
    EXPECT_TRUE (body.contains ("preset_name=Warm"));
    // Either form encoding of the space is accepted, as "%20" or as "+".
    EXPECT_TRUE (body.contains ("product_name=QV%20Moravel") || body.contains ("product_name=QV+Moravel")) << body;
    EXPECT_TRUE (body.contains ("user_email=user%40example.com")) << body;

    // The reply is looked up by the endpoint's address and holds the parsed tree, with "preset" as
    // a child.
    const auto reply = client.getCachedReply (API_Adaptor::endpoint ("presets/get_preset/"));
    EXPECT_EQ ((bool) reply.response.getProperty ("ok"), true);
    EXPECT_EQ (reply.response.getChildWithName ("preset").getProperty ("name").toString(), "Warm");
    EXPECT_EQ (client.replies.size(), 1);
}

TEST_F (ApiAdaptor, AnonymousPresetRequestSendsNoEmailAndDuplicatesAreDropped)
{
    ChangeCounter listener;
    API_Adaptor client;
    client.addChangeListener (&listener);

    // Keep the first request in flight so the next two wait in the queue together.
    server.setReply ("{}", 300);
    client.enqueueRequest (API_Adaptor::endpoint ("a/"));
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.getRequests().size() == 1; }));
    // These two identical requests queue behind the in-flight one. The second is dropped as a
    // duplicate, so only two requests reach the server.
    client.getPresetByName ("P", "QV Moravel");
    client.getPresetByName ("P", "QV Moravel");

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.getRequests().size() == 2 && client.replies.size() == 2; }, 10000));
    // A further 400 ms lets a late duplicate show before the count is checked.
    qvtest::pump (400);
    EXPECT_EQ (server.getRequests().size(), 2u);
    // With no e-mail property at all, no user_email field is sent.
    EXPECT_FALSE (server.getRequests()[1].bodyText().contains ("user_email"));
    client.removeChangeListener (&listener);
}

TEST_F (ApiAdaptor, DestroyingAClientAbortsItsRequestInFlight)
{
    // A 60 s delay keeps the first request in flight for the whole test.
    server.setReply ("{}", 60000);

    ChangeCounter listener;
    auto client = std::make_unique<API_Adaptor>();
    client->addChangeListener (&listener);
    client->getPresetByName ("Slow", "QV Moravel");
    client->enqueueRequest (API_Adaptor::endpoint ("queued/"));
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.getRequests().size() == 1; }));

    const auto start = juce::Time::getMillisecondCounter();
    client->removeChangeListener (&listener);
    // Destruction must finish before workerStopWaitMs, aborting the request in flight rather than
    // waiting out the reply.
    client.reset();
    const auto took = juce::Time::getMillisecondCounter() - start;

    EXPECT_LT (took, (juce::uint32) API_Adaptor::workerStopWaitMs);
    qvtest::pump (300);
    // No change was broadcast before the client went.
    EXPECT_EQ (listener.count, 0);
    EXPECT_EQ (server.getRequests().size(), 1u); // the queue went with the client
    server.setReply ("{}");
}

TEST_F (ApiAdaptor, StoppingTheWorkerDropsTheRequestInFlightAndKeepsTheQueue)
{
    server.setReply ("{}", 60000);
    API_Adaptor client;
    client.enqueueRequest (API_Adaptor::endpoint ("slow/"));
    client.enqueueRequest (API_Adaptor::endpoint ("next/"));
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.getRequests().size() == 1; }));

    // stopThread returns true within workerStopWaitMs. The in-flight request gets no reply, and
    // the one queued behind it stays in the queue.
    EXPECT_TRUE (client.stopThread (API_Adaptor::workerStopWaitMs));
    EXPECT_EQ (client.replies.size(), 0);
    EXPECT_EQ (client.requests.size(), 1);

    server.setReply ("{\"v\": 1}");
    // The kept request is still sent later, exactly once, and its reply is cached.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return client.getCachedReply (API_Adaptor::endpoint ("next/")).text.isNotEmpty(); }, 10000));
    EXPECT_EQ (server.countRequestsTo ("/next/"), 1);
}

TEST_F (ApiAdaptor, ASelfDeletingClientWorksOffItsQueueBeforeItGoes)
{
    server.setReply ("{}", 100);
    // The weak reference becomes null once the client deletes itself, which the wait below relies
    // on.
    juce::WeakReference<API_Adaptor> client = new API_Adaptor_Deleting();
    for (const auto* path : { "a/", "b/", "c/" })
        client->enqueueRequest (API_Adaptor::endpoint (path));

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return client == nullptr; }, 10000));
    // Each queued request was sent once before the client went.
    for (const auto* path : { "/a/", "/b/", "/c/" })
        EXPECT_EQ (server.countRequestsTo (path), 1) << path;
}

TEST_F (ApiAdaptor, UsageSessionIsSentOnceByASelfDeletingClient)
{
    juce::WeakReference<API_Adaptor> first = new API_Adaptor_Deleting();
    first->startSession();
    // A second self-deleting client also starts a session. Only one start_session request may come
    // from the two.
    juce::WeakReference<API_Adaptor> second = new API_Adaptor_Deleting();
    second->startSession();

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return first == nullptr; }, 10000));
    qvtest::pump (300);
    EXPECT_NE (second, nullptr); // stays until JUCE's shutdown

    ASSERT_EQ (server.countRequestsTo ("/usage/start_session/"), 1);
    const auto body = server.getRequests().back().bodyText();
    // An empty value goes out as a bare name.
    EXPECT_TRUE (body.startsWith ("user_email&") || body.startsWith ("user_email=&")) << body;
    // "OS=" and "region=" check only that these fields are present, not their values.
    for (const auto* field : { "product_name=Moravel", "version=8.28", "OS=", "host=test_web", "region=" })
        EXPECT_TRUE (body.contains (field)) << field << " in " << body;
}

TEST (ApiAdaptorCache, PurgeRemoveAndLookupByAddress)
{
    API_Adaptor client;
    const auto a1 = API_Adaptor::endpoint ("x/").withParameter ("p", "1");
    const auto a2 = API_Adaptor::endpoint ("x/").withParameter ("p", "2");

    client.storeReply (a1, "{\"v\": 1}", 200);
    client.storeReply (a2, "{\"v\": 2}", 200);
    client.storeReply (API_Adaptor::endpoint ("y/"), "file:///somewhere", 200);
    // a1 and a2 differ only in their parameters, so the second store replaced the first. That is
    // why a lookup by a1 finds v = 2.
    ASSERT_EQ (client.replies.size(), 1); // one per address, "file" texts not kept
    EXPECT_EQ ((int) client.getCachedReply (a1).response.getProperty ("v"), 2);

    // A reply that shares only the URL with the stored entry, with time 0 and no text, removes
    // nothing. The entry taken from the cache itself removes it.
    client.removeReply (ApiReply { {}, juce::ValueTree ("response"), 0, a1 });
    EXPECT_EQ (client.replies.size(), 1);
    client.removeReply (client.getCachedReply (a1));
    EXPECT_EQ (client.replies.size(), 0);

    client.storeReply (a1, "not json", 200);
    // Text that is not JSON is still stored, with an empty response tree.
    EXPECT_EQ (client.replies[0].response.getNumProperties(), 0);
    // Ages clear of the 5 s bound: the clock may tick between a store and the purge.
    client.replies.getReference (0).time -= 5100;
    client.storeReply (a2.withNewSubPath ("z/"), "{}", 200);
    client.replies.getReference (1).time -= 4900;
    // The purge drops entries older than 5 s: the one aged 5100 ms goes, the one aged 4900 ms
    // stays, and the "{}" reply is left.
    client.purgeOldReplies();
    ASSERT_EQ (client.replies.size(), 1);
    EXPECT_EQ (client.replies[0].text, "{}");
}

TEST (JsonToJuceReader, ConvertsByTheReplyRules)
{
    juce::ValueTree r ("response");
    // The test fixes the reader's rules. Properties and children end up in reverse order of the
    // JSON keys. Nested objects and arrays become children named by their key. Array scalars
    // become string properties named by their index. An object or array inside an array becomes a
    // child typed "object" or "array". A null becomes a void property.
    ASSERT_TRUE (JsonToJuceReader().parse (R"({"a": 1, "b": {"c": 2}, "d": [3, {"e": 4}, [5]], "f": "x", "n": null})", r));

    ASSERT_EQ (r.getNumProperties(), 3);
    EXPECT_EQ (r.getPropertyName (0).toString(), "n");
    EXPECT_TRUE (r.getProperty ("n").isVoid());
    EXPECT_EQ (r.getPropertyName (1).toString(), "f");
    EXPECT_EQ (r.getPropertyName (2).toString(), "a");
    EXPECT_TRUE (r.getProperty ("a").isInt());
    ASSERT_EQ (r.getNumChildren(), 2);
    EXPECT_EQ (r.getChild (0).getType().toString(), "d");
    EXPECT_EQ (r.getChild (1).getType().toString(), "b");

    const auto d = r.getChild (0);
    EXPECT_TRUE (d.getProperty ("0").isString());
    EXPECT_EQ (d.getProperty ("0").toString(), "3");
    EXPECT_EQ ((int) d.getChildWithName ("object").getProperty ("e"), 4);
    EXPECT_EQ (d.getChildWithName ("array").getProperty ("0").toString(), "5");
    // Index 1 belongs to the object, which became a child, so no property "1" exists and the next
    // scalar would be "2".
    EXPECT_FALSE (d.hasProperty ("1")); // the counter runs over every element

    juce::ValueTree top ("response");
    // A top-level array puts its scalars straight onto the root, named "0" and "2", with the
    // object as an "object" child.
    ASSERT_TRUE (JsonToJuceReader().parse (R"([1, {"k": true}, 3])", top));
    EXPECT_EQ (top.getProperty ("0").toString(), "1");
    EXPECT_EQ (top.getProperty ("2").toString(), "3");
    EXPECT_TRUE ((bool) top.getChildWithName ("object").getProperty ("k"));

    juce::ValueTree untouched ("response");
    // Broken JSON returns false and leaves the tree untouched. A bare number parses as true but
    // adds nothing.
    EXPECT_FALSE (JsonToJuceReader().parse ("{broken", untouched));
    EXPECT_TRUE (JsonToJuceReader().parse ("42", untouched));
    EXPECT_EQ (untouched.getNumProperties() + untouched.getNumChildren(), 0);
}

TEST (AutoUpdater, IsMadeIdleAndNamesItsInstaller)
{
    AutoUpdater updater;
    EXPECT_EQ (updater.getThreadName(), "AutoUpdater Thread");
    EXPECT_FALSE (updater.isThreadRunning());
    // A fresh updater does not run its thread, and names its installer file in the updates folder.
    EXPECT_EQ (updater.getUpdateFile(), updatesFolder.getChildFile ("QV_Moravel.exe"));
}

TEST (AutoUpdater, IsDestroyedAtOnceWhenIdle)
{
    const auto start = juce::Time::getMillisecondCounter();
    {
        AutoUpdater updater;
    }
    // An idle updater is destroyed within 1000 ms.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
}

//==============================================================================
// Requests of the preset side of the store.
TEST_F (ApiAdaptor, APresetRecordIsAskedForWithTheUsersAddressOnlyWhenSignedIn)
{
    // The server picks this reply only for a request whose preset_name is "Warm Pad".
    server.setPickedReply ("presets/get_preset/", "preset_name", "Warm Pad",
                           LocalHttpServer::Reply::text (R"({"preset": {"name": "Warm Pad", "id": 7}})"));

    const struct
    {
        const char* email; // null: absent
        bool sent;
    } cases[] = { { nullptr, false }, { "", false }, { anonymousEmail.toRawUTF8(), false }, { "a@b.c", true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.email == nullptr ? "signed out" : c.email);
        if (c.email == nullptr)
            userDataHandle.removeProperty ("email", nullptr);
        else
            userDataHandle.setProperty ("email", c.email, nullptr);

        API_Adaptor client;
        const auto before = server.getRequests().size();

        // The owner finds the record in its change callback.
        struct Owner : juce::ChangeListener
        {
            void changeListenerCallback (juce::ChangeBroadcaster*) override
            {
                // The first child of the response is the "preset" record.
                record = client->getCachedReply (API_Adaptor::endpoint ("presets/get_preset/")).response.getChild (0);
            }
            API_Adaptor* client = nullptr;
            juce::ValueTree record;
        } owner;
        owner.client = &client;
        client.addChangeListener (&owner);

        EXPECT_TRUE (client.getPresetByName ("Warm Pad", "Moravel", false).text.isEmpty());
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return owner.record.isValid(); }, 10000));
        client.removeChangeListener (&owner);

        EXPECT_EQ (owner.record.getType().toString(), "preset");
        EXPECT_EQ ((int) owner.record.getProperty ("id"), 7);

        const auto requests = server.getRequests();
        ASSERT_EQ (requests.size(), before + 1);
        EXPECT_EQ (requests.back().method, "POST");
        EXPECT_EQ (requests.back().endpoint, "presets/get_preset/");
        // Field order is fixed: preset_name, then product_name, then user_email when it is sent.
        LocalHttpServer::Pairs expected { { "preset_name", "Warm Pad" }, { "product_name", "Moravel" } };
        if (c.sent)
            expected.emplace_back ("user_email", "a@b.c");
        EXPECT_EQ (requests.back().fields, expected);
    }

    userDataHandle.removeProperty ("email", nullptr);
}

TEST_F (ApiAdaptor, PresetAndPackRequestsSendTheirFields)
{
    // Signed out, so no request in this test carries an e-mail.
    userDataHandle.removeProperty ("email", nullptr);
    using Pairs = LocalHttpServer::Pairs;

    const struct
    {
        const char* what;
        std::function<void (API_Adaptor&)> call;
        const char* endpoint;
        Pairs fields;
    } cases[] = {
        { "packs of the branded name", [] (API_Adaptor& c) { c.listPacks ("QV Moravel"); }, "presets/list_packs/", { { "product", "Moravel" } } },
        { "packs of the plain name", [] (API_Adaptor& c) { c.listPacks ("Moravel"); }, "presets/list_packs/", { { "product", "Moravel" } } },
        { "pack by name keeps the brand", [] (API_Adaptor& c) { c.getPackByName ("QV Moravel", "Basics"); }, "presets/get_pack/", { { "product_name", "QV Moravel" }, { "pack_name", "Basics" } } },
        { "pack by id", [] (API_Adaptor& c) { c.getPackById (-1); }, "presets/get_pack/", { { "pack_id", "-1" } } },
        { "preset by id, signed out", [] (API_Adaptor& c) { c.getPresetById (42); }, "presets/get_preset/", { { "preset_id", "42" } } },
        { "preset to pack", [] (API_Adaptor& c) { c.addPresetToPack (4, 5); }, "presets/add_preset_to_pack/", { { "preset_id", "4" }, { "pack_id", "5" } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        API_Adaptor client;
        const auto before = server.getRequests().size();
        c.call (client);
        // Waits for the new request, then 100 ms more so a second request would be counted.
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.getRequests().size() > before; }, 10000));
        qvtest::pump (100);

        const auto requests = server.getRequests();
        ASSERT_EQ (requests.size(), before + 1);
        EXPECT_EQ (requests.back().method, "POST");
        EXPECT_EQ (requests.back().endpoint, juce::String (c.endpoint));
        EXPECT_EQ (requests.back().fields, c.fields);
    }

    // A preset to pack is never stored, whatever comes back.
    API_Adaptor client;
    client.addPresetToPack (1, 2);
    // The count is read just after the call returns.
    EXPECT_EQ (client.replies.size(), 0);
}

TEST_F (ApiAdaptor, UploadingAPresetSendsItsDescriptionAndFileAsAMultipartForm)
{
    qvtest::TempFolder temp;
    const auto file = temp.folder.getChildFile ("Warm Pad.fx");
    ASSERT_TRUE (file.replaceWithText ("<Preset state=\"00 01\"/>"));
    userDataHandle.removeProperty ("email", nullptr);

    juce::ValueTree preset ("Preset");
    preset.setProperty ("name", "Warm Pad", nullptr);
    preset.setProperty ("tags", "pad warm", nullptr);
    preset.setProperty ("state", "00 01", nullptr);
    // "state", "Owned", the empty "comments" and the asset child are never sent as their own
    // fields. The asset's id goes out as audio_clip.
    preset.setProperty ("Owned", 1, nullptr);
    preset.setProperty ("comments", "", nullptr);
    juce::ValueTree asset ("asset");
    asset.setProperty ("id", 12, nullptr);
    preset.appendChild (asset, nullptr);

    API_Adaptor client;
    client.uploadPreset (preset, file.getFullPathName());
    // uploadPreset writes product_version onto the caller's tree before it returns; it is checked
    // before any waiting.
    EXPECT_EQ (preset.getProperty ("product_version").toString(), "8.28");
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.countRequestsTo ("presets/upload_preset/") == 1; }, 10000));

    const auto r = server.getRequests().back();
    EXPECT_EQ (r.method, "POST");
    // Signed out, user_email is still sent, as an empty string, after the other fields.
    const LocalHttpServer::Pairs expected { { "name", "Warm Pad" }, { "tags", "pad warm" }, { "product_version", "8.28" }, { "audio_clip", "12" }, { "user_email", "" } };
    EXPECT_EQ (r.fields, expected);
    // One part for each field plus the file part, which comes last.
    ASSERT_EQ (r.parts.size(), expected.size() + 1);
    const auto& filePart = r.parts.back();
    EXPECT_EQ (filePart.name, "preset_file");
    EXPECT_EQ (filePart.fileName, "Warm Pad.fx");
    EXPECT_EQ (filePart.type, "txt");
    EXPECT_EQ (filePart.bytes.toString(), "<Preset state=\"00 01\"/>");
}

//==============================================================================
// The queue and the cache.
TEST_F (ApiAdaptor, EqualRequestsAreDroppedWhateverTheirKindAndOneReplyIsKeptPerAddress)
{
    API_Adaptor client;
    server.setReply ("{}", 300);
    // A 300 ms reply keeps "busy/" in flight, so the requests below wait together in the queue.
    client.enqueueRequest (API_Adaptor::endpoint ("busy/"));
    ASSERT_TRUE (server.waitForRequests (1));

    const auto a = API_Adaptor::endpoint ("x/").withParameter ("p", "1");
    client.enqueueRequest (a);
    client.enqueueRequest (a);
    // The same URL asked a third time, now as a download, still counts as a duplicate. Only the
    // p=2 request, which differs in its parameters, is added.
    client.enqueueRequest (a, API_Adaptor::downloadRequest, userPresetsFolder.getChildFile ("x.fx").getFullPathName());
    client.enqueueRequest (API_Adaptor::endpoint ("x/").withParameter ("p", "2"));
    EXPECT_EQ (client.requests.size(), 2);
    server.setReply ("{}");

    // Three requests in all: "busy/" and the two "x/" ones.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.getRequests().size() == 3 && client.requests.size() == 0 && ! client.isThreadRunning(); }, 10000));
    qvtest::pump (300);
    EXPECT_EQ (server.countRequestsTo ("x/"), 2);
    int repliesToX = 0;
    for (int i = 0; i < client.replies.size(); ++i)
        repliesToX += client.replies[i].url.toString (false) == API_Adaptor::endpoint ("x/").toString (false) ? 1 : 0;
    // The two replies for "x/" share one cache entry, since addresses are compared without
    // parameters. The later one, with p=2, is the one kept.
    EXPECT_EQ (repliesToX, 1);
    EXPECT_EQ (client.getCachedReply (a).url.getParameterValues()[0], "2");
}

TEST_F (ApiAdaptor, QueuedRequestsRunInOrderAndTheTimerStopsAfterTheLast)
{
    API_Adaptor client;
    // The slow first reply keeps a/ in flight so b/ and c/ queue behind it; the later replies are
    // answered at once.
    server.setReply ("{}", 200);
    for (const auto* path : { "a/", "b/", "c/" })
        client.enqueueRequest (API_Adaptor::endpoint (path));
    server.setReply ("{}");

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.getRequests().size() == 3; }, 10000));
    const auto requests = server.getRequests();
    EXPECT_EQ (requests[0].endpoint, "a/");
    EXPECT_EQ (requests[1].endpoint, "b/");
    EXPECT_EQ (requests[2].endpoint, "c/");
    // Once the last request is answered, the timer stops.
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return ! client.isTimerRunning(); }, 2000));
}

TEST_F (ApiAdaptor, AWaitingRequestReturnsTheReplyMadeFromItsOwnText)
{
    const auto deep = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    const struct
    {
        const char* what;
        LocalHttpServer::Reply reply;
        juce::String text;  // expected
        bool cached;        // stored in the cache
    } cases[] = {
        { "100 MB", LocalHttpServer::Reply::bytes ((size_t) 100 << 20, '['), {}, true },
        { "nested 100,000 deep", LocalHttpServer::Reply::text (deep), deep, true },
        { "beginning with file", LocalHttpServer::Reply::text ("file:///etc/passwd"), "file:///etc/passwd", false },
        { "not found, in HTML", LocalHttpServer::Reply::text ("<html>no</html>", 404, "text/html"), "<html>no</html>", true },
        { "reset", [] { auto r = LocalHttpServer::Reply::text ("{}"); r.reset = true; return r; }(), {}, true },
        { "redirected", [this] { LocalHttpServer::Reply r; r.redirectTo = server.getBaseUrl() + "target/"; return r; }(), "{\"v\": 3}", true },
    };
    server.setRoute ("target/", LocalHttpServer::Reply::text ("{\"v\": 3}"), "GET"); // followed as a GET

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        API_Adaptor client;
        // An unrelated entry stored first; the check at the end shows the request leaves other
        // addresses' replies alone.
        client.storeReply (API_Adaptor::endpoint ("other/"), "{\"newest\": 1}", 200);
        server.setRoute ("big/", c.reply);

        const auto url = API_Adaptor::endpoint ("big/").withParameter ("n", "1");
        const auto reply = client.request (url, true);
        EXPECT_EQ (reply.text.length(), c.text.length());
        EXPECT_TRUE (reply.text == c.text);
        EXPECT_EQ (reply.url, url);
        // Only text beginning with "{" yields a tree entry. Among these cases that is only the
        // redirect's record, with its one property "v".
        EXPECT_EQ (reply.response.getNumProperties() + reply.response.getNumChildren(), c.text.startsWith ("{") ? 1 : 0);
        EXPECT_EQ (client.getCachedReply (url).url == url, c.cached);
        EXPECT_EQ ((int) client.getCachedReply (API_Adaptor::endpoint ("other/")).response.getProperty ("newest"), 1);
    }
}

// Nobody listens: a waiting request still answers, with nothing in it; a queued one answers at once.
TEST_F (ApiAdaptor, ARequestToAServerThatIsAwayAnswersEmpty)
{
    const auto previous = API_Adaptor::getBaseUrl();
    const int closedPort = qvtest::closedLocalPort();
    ASSERT_NE (closedPort, 0);
    API_Adaptor::setBaseUrl ("http://127.0.0.1:" + juce::String (closedPort) + "/api/");

    {
        API_Adaptor client;
        const auto url = API_Adaptor::endpoint ("away/").withParameter ("n", "1");
        // A refused connection gives a reply with empty text and an empty tree, even for a waiting
        // request.
        auto reply = client.request (url, true);
        EXPECT_TRUE (reply.text.isEmpty());
        EXPECT_EQ (reply.response.getNumProperties(), 0);
        EXPECT_EQ (reply.response.getNumChildren(), 0);

        const auto start = juce::Time::getMillisecondCounter();
        reply = client.request (API_Adaptor::endpoint ("away/").withParameter ("n", "2"), false);
        // A queued request returns within 500 ms, without waiting for the server.
        EXPECT_LT (juce::Time::getMillisecondCounter() - start, 500u);
        EXPECT_TRUE (reply.text.isEmpty());
        EXPECT_EQ (reply.response.getNumProperties(), 0);
    }
    API_Adaptor::setBaseUrl (previous);
}

TEST_F (ApiAdaptor, ATricklingReplyEndsAtTheDeadline)
{
    // Fast enough for the connection's own low-speed limit, far too slow for the whole reply.
    auto slow = LocalHttpServer::Reply::text (juce::String::repeatedString ("x", 100000));
    // At 400 bytes a second, 100000 bytes would take 250 s, so the deadline ends the read.
    slow.trickleBytesPerSecond = 400;
    server.setRoute ("audioclip/get_audio_info/", slow);

    API_Adaptor client;
    const auto start = juce::Time::getMillisecondCounter();
    client.getClipInfo (1, true); // 3000 ms connection time-out: 6000 ms in all
    const auto took = juce::Time::getMillisecondCounter() - start;

    // The window 5500 to 8500 ms sits around the expected 6000 ms.
    EXPECT_GE (took, 5500u);
    EXPECT_LT (took, 8500u);
    const auto reply = client.getCachedReply (API_Adaptor::endpoint ("audioclip/get_audio_info/"));
    EXPECT_EQ (reply.url.toString (false), API_Adaptor::endpoint ("audioclip/get_audio_info/").toString (false));
    // The timed-out request still leaves a cache entry for its address, with empty text.
    EXPECT_TRUE (reply.text.isEmpty());
}

TEST_F (ApiAdaptor, TheTestServerRoutesByPathAndMethod)
{
    server.setRoute ("clips/purchase", LocalHttpServer::Reply::text ("{\"ok\": 1}"), "GET");
    server.addOneShot ("once/", LocalHttpServer::Reply::text ("{\"first\": 1}"));

    API_Adaptor client;
    const auto text = [&] (const juce::URL& url) { return client.request (url, true).text; };

    // Routes set by the fixture answer "{}" by default. The root URL without the base path finds
    // no route. A route kept for GET refuses the client's POST. A one-shot answers once, then the
    // default takes over.
    EXPECT_EQ (text (API_Adaptor::endpoint ("anything/")), "{}");
    EXPECT_EQ (text (juce::URL (server.getRootUrl() + "anything/")), "<html>Not Found</html>"); // the base dropped
    EXPECT_EQ (text (API_Adaptor::endpoint ("clips/purchase")), "<html>Method Not Allowed</html>");
    EXPECT_EQ (text (API_Adaptor::endpoint ("once/")), "{\"first\": 1}");
    EXPECT_EQ (text (API_Adaptor::endpoint ("once/")), "{}");

    const auto log = server.getRequests();
    ASSERT_EQ (log.size(), 5u);
    // The second request went to the root URL, so its logged base is empty.
    EXPECT_TRUE (log[1].base.isEmpty());
    for (size_t i = 1; i < log.size(); ++i)
        EXPECT_GE (log[i].timeMs, log[i - 1].timeMs);
    // The client's POST sends form-encoded fields.
    EXPECT_TRUE (log[0].headers.containsIgnoreCase ("Content-Type: application/x-www-form-urlencoded"));
}

//==============================================================================
// Every way of asking judges a reply by its status: outside 2xx it is a failed request, not
// parsed, whose response keeps nothing but the server's own error text, whatever record the
// body holds; 2xx replies are read as before. The raw text stays as it came.
TEST_F (ApiAdaptor, EveryWayOfAskingTakesARefusalAsAFailedRequest)
{
    const juce::String record = R"({"id": 5, "email": "a@b.example", "balance": 3, "packs": [{"id": 1, "name": "A"}]})";
    // Besides the record's id, the refusal carries two error texts and a "message". Only the two
    // error texts may survive.
    const juce::String refusal = R"({"id": 5, "error_message": "Try later", "errorMessage": "Busy", "message": "x"})";
    const struct
    {
        int status;
        juce::String body;
    } replies[] = { { 200, record }, { 201, record }, { 404, record }, { 500, record }, { 503, refusal } };

    const auto queued = API_Adaptor::endpoint ("presets/get_preset/").withParameter ("preset_id", "5");
    const struct
    {
        const char* way;
        std::function<ApiReply (API_Adaptor&)> ask;
        bool treeOnly; // the call gives the response tree alone
    } ways[] = {
        { "queued", [&] (API_Adaptor& c) {
              // The queued request's reply is stored under an address carrying preset_id, so it is
              // looked up with that URL. A time other than 0 marks that a reply has been stored.
              c.getPresetById (5);
              qvtest::pumpUntil ([&] { return c.getCachedReply (queued).time != 0; });
              return c.getCachedReply (queued);
          }, false },
        { "waiting", [] (API_Adaptor& c) { return c.request (API_Adaptor::endpoint ("w/"), true); }, false },
        { "fetched", [] (API_Adaptor&) { return API_Adaptor::fetchReply (API_Adaptor::endpoint ("f/")); }, false },
        { "clip record, waiting", [] (API_Adaptor& c) { return c.getClipInfo (5, true); }, false },
        { "account", [] (API_Adaptor&) {
              ApiReply r;
              r.response = API_Adaptor::login ("a@b.example", "pw");
              return r;
          }, true },
    };

    for (const auto& r : replies)
    {
        auto served = LocalHttpServer::Reply::text (r.body, r.status);
        // Both the preset route and the default reply get this body, so every way of asking sees
        // the same answer.
        server.updateRoute ("presets/get_preset/", [&] (LocalHttpServer::Reply& route) { route = served; });
        server.setReply (r.body, 0, r.status);

        for (const auto& w : ways)
        {
            SCOPED_TRACE (juce::String (w.way) + ", " + juce::String (r.status));
            API_Adaptor client;
            const auto reply = w.ask (client);
            // The integer division puts 200 and 201 in the 2xx class, and 404, 500 and 503 outside
            // it.
            const bool success = r.status / 100 == 2;
            const auto& response = reply.response;

            if (! w.treeOnly)
            {
                EXPECT_EQ (reply.succeeded(), success);
                EXPECT_EQ (reply.parsed, success);
                EXPECT_EQ (reply.status, r.status);
                EXPECT_EQ (reply.text, r.body);
            }

            EXPECT_EQ (response.hasProperty ("id"), success);
            // On success the record gives its id property and one child, "packs". On failure there
            // are no children at all.
            EXPECT_EQ (response.getNumChildren(), success ? 1 : 0);
            EXPECT_FALSE (response.hasProperty ("message"));
            if (! success)
            {
                const bool words = r.body == refusal;
                // A refusal keeps only error_message and errorMessage, two properties. A record
                // without them keeps nothing.
                EXPECT_EQ (response.getNumProperties(), words ? 2 : 0);
                EXPECT_EQ (response["error_message"].toString(), words ? "Try later" : "");
                EXPECT_EQ (response["errorMessage"].toString(), words ? "Busy" : "");
            }
        }
    }
}

//==============================================================================
// The store's refusals through the client and the panels, with fresh processor, user data and
// presets for every case.
struct Refusals : qvtest::AccountFixture
{
    // The processor of the host that startCase builds anew for each case.
    MoravelProcessor& product() { return *host->processor; }

    juce::File unversionedFile() const { return userPresetsFolder.getChildFile ("Moravel/User/" + presetName + ".fx"); }

    // A preset without "product_version" in the user's pack: loading it asks for its record.
    // A name of its own for every case, since the index of the product's presets outlives a
    // processor.
    void writeUnversioned()
    {
        juce::ValueTree preset ("Preset");
        preset.setProperty ("name", presetName, nullptr);
        preset.setProperty ("product_name", "Moravel", nullptr);
        preset.setProperty ("state", stateHex, nullptr);
        unversionedFile().getParentDirectory().createDirectory();
        ASSERT_TRUE (preset.createXml()->writeTo (unversionedFile()));
    }

    void startCase (const juce::String& name)
    {
        presetName = name;
        // The window and the host go before the user data is reset, so they cannot write their
        // state back over the fresh data. The new host is built after the preset file exists, so
        // it finds that preset.
        window.reset();
        host.reset();
        shared->userData.removeAllProperties (nullptr);
        shared->userData.removeAllChildren (nullptr);
        shared->userData.appendChild (editorRecord(), nullptr);
        writeUserFile (editorRecordOnly());
        userPresetsFolder.getChildFile ("Moravel").deleteRecursively();
        writeUnversioned();
        host = std::make_unique<qvtest::ProductHost>();
        // Waits until loading is done and the preset index has settled, so the act starts from a
        // quiet processor.
        qvtest::pumpUntil ([&] { return ! product().isLoading() && product().isPresetIndexSettled(); });
        // Cleared so only messages caused by the act count.
        shown.clear();
    }

    // Waits until the processor's client has sent to endpoint and handled what came back.
    void settleClient (const juce::String& endpoint)
    {
        qvtest::pumpUntil ([&] { return server.countRequestsTo (endpoint) > 0; });
        // First waits until the request reached the server, then until the client's queue is empty
        // and its worker stopped. The extra 200 ms lets the message thread handle the reply.
        qvtest::pumpUntil ([&] { return product().apiAdaptor.requests.isEmpty() && ! product().apiAdaptor.isThreadRunning(); });
        qvtest::pump (200);
    }

    // The preset's index entry as the store's record would change it.
    bool recordMerged()
    {
        for (const auto& entry : product().presetsTree)
            if (entry["name"].toString() == presetName && (entry["id"].toString() == "77" || entry["comments"].toString() == "from the store"))
                return true;
        return false;
    }

    bool signedIn()
    {
        // Any of three signs counts: user id 12, a user_name property, or id 12 in the user file.
        return shared->getUserId() == 12 || shared->userData.hasProperty ("user_name")
               || (int) readTreeFromFile (MySharedData::getUserFile()).getProperty ("id", -1) == 12;
    }

    void SetUp() override
    {
        AccountFixture::SetUp();
        juce::MemoryBlock state;
        // The state of a fresh processor, encoded, gives the written preset a state the product
        // can load.
        product().getStateInformation (state);
        stateHex = PresetFiles::encodeState (state);
    }

    void TearDown() override
    {
        AccountFixture::TearDown();
        userPresetsFolder.getChildFile ("Moravel").deleteRecursively();
    }

    juce::String stateHex, presetName;
};

// Upload, login, sign-up, record request and purchase, each answered 404 and 500 with a body
// that looks like the success record: no success effect, no "Preset Saved", nothing merged or
// bought; the same bodies with 200 still work. A refusal in the server's own words is shown
// where the panels show them.
TEST_F (Refusals, AReplyOutside2xxHasNoEffectOfASuccess)
{
    // "$name" is swapped for each case's preset name before the route is set, so the record
    // matches the preset under test.
    const juce::String presetRecord = R"([{"name": "$name", "product_name": "Moravel", "id": 77, "comments": "from the store"}])";
    const juce::String account = R"({"id": 12, "email": "maker@example.com", "user_name": "maker"})";
    const juce::String accountRecord = R"({"userId": 12, "id": 12, "name": "Maker", "email": "maker@example.com"})";

    struct Action
    {
        const char* what;
        std::vector<std::pair<const char*, juce::String>> routes; // endpoint, success body
        const char* successMessage;                                // nullptr: none
        std::function<void (Refusals&)> act;
        std::function<bool (Refusals&)> effect; // any sign of a success
        bool showsWords;                        // a refusal's "error_message" is shown
    };

    // Set by the purchase action and read by its effect check; reset to false before every case.
    bool bought = false;
    const Action actions[] = {
        { "upload", { { "presets/upload_preset/", presetRecord } }, "Preset Saved",
          [] (Refusals& t) {
              t.product().apiAdaptor.uploadPreset (juce::ValueTree ("Preset").setProperty ("name", t.presetName, nullptr),
                                                   t.unversionedFile().getFullPathName());
              t.settleClient ("presets/upload_preset/");
          },
          [] (Refusals& t) { return t.recordMerged(); }, false },
        { "record request", { { "presets/get_preset/", presetRecord } }, nullptr,
          [] (Refusals& t) {
              t.product().loadPresetByName (t.presetName);
              t.settleClient ("presets/get_preset/");
          },
          [] (Refusals& t) { return t.recordMerged(); }, false },
        { "login", { { "customer/login/", account }, { "registration/get_user_info/", accountRecord } }, "Success!!",
          [] (Refusals& t) {
              t.shared->userData.setProperty ("email", "maker@example.com", nullptr);
              // startCase left an e-mail out of the user data, so this property puts the form in
              // login mode. Without it the sign-up case finds sign-up mode.
              auto& form = t.makeWindow().loginForm;
              ASSERT_FALSE (form.isSignUpMode());
              typeInto (form.passwordField, "pw");
              press (form.submitButton);
              qvtest::pump (100);
          },
          [] (Refusals& t) { return t.signedIn(); }, true },
        { "sign-up", { { "customer/register/", account }, { "registration/get_user_info/", accountRecord } }, "Success!!",
          [] (Refusals& t) {
              auto& form = t.makeWindow().loginForm;
              ASSERT_TRUE (form.isSignUpMode());
              typeInto (form.emailField, "maker@example.com");
              typeInto (form.userField, "maker");
              typeInto (form.passwordField, "pw");
              typeInto (form.confirmField, "pw");
              press (form.submitButton);
              qvtest::pump (100);
          },
          [] (Refusals& t) { return t.signedIn(); }, true },
        { "purchase", { { "presets/purchase/", R"({"balance": 12.5, "preset_id": 55})" } }, "Purchase Complete!",
          [&bought] (Refusals& t) {
              t.signIn (12, "maker@example.com");
              auto meta = t.product().getMetaTree();
              ASSERT_TRUE (meta.isValid());
              meta.setProperty ("id", 55, nullptr);
              // The purchase call returns whether it succeeded; a success is counted as an effect.
              bought = t.product().apiAdaptor.purchasePreset (55);
              qvtest::pump (200);
          },
          [&bought] (Refusals& t) {
              const auto user = t.shared->userData;
              // Any one of these counts as a purchase: the returned flag, an owned preset, a
              // "Tessmark" child or a balance in the user data.
              return bought || (bool) t.product().getMetaTree().getProperty ("owned", false)
                     || user.getChildWithName ("Tessmark").isValid() || user.hasProperty ("balance");
          },
          true },
    };

    const struct
    {
        int status;
        bool words; // the body carries the server's own words beside the record
    } answers[] = { { 200, false }, { 404, false }, { 500, false }, { 403, true } };

    int caseNumber = 0;
    for (const auto& a : actions)
    {
        for (const auto& answer : answers)
        {
            SCOPED_TRACE (juce::String (a.what) + ", " + juce::String (answer.status));
            // Numbered across all cases, so no two cases share a preset name.
            const auto name = "Unversioned " + juce::String (++caseNumber);
            bought = false;
            for (const auto& [endpoint, body] : a.routes)
            {
                // With words, every route of the action gets the same refusal: the server's text
                // beside record-like fields that must not be taken up.
                auto text = answer.words ? juce::String (R"({"error_message": "Refused here", "id": 12, "balance": 1, "name": "$name", "product_name": "Moravel"})")
                                         : body;
                server.setRoute (endpoint, LocalHttpServer::Reply::text (text.replace ("$name", name), answer.status));
            }
            startCase (name);
            // There must be no effect before acting, or the check after the act would prove
            // nothing.
            ASSERT_FALSE (a.effect (*this));
            const auto requestsBefore = server.countRequestsTo (a.routes.front().first);

            a.act (*this);

            // Only 200 counts as success here, since each answer row is 200, 404, 500 or 403.
            const bool success = answer.status == 200;
            EXPECT_GT (server.countRequestsTo (a.routes.front().first), requestsBefore);
            EXPECT_EQ (a.effect (*this), success);
            if (a.successMessage != nullptr)
                EXPECT_EQ (shown.contains (a.successMessage), success) << shown.joinIntoString (" | ").toStdString();
            // "Preset Saved" must never show for a failed answer, whichever action ran.
            EXPECT_FALSE (! success && shown.contains ("Preset Saved"));
            if (answer.words)
                EXPECT_EQ (shown.contains ("Refused here"), a.showsWords) << shown.joinIntoString (" | ").toStdString();
            // The editor's record survives every case, refused or not.
            EXPECT_TRUE (editorRecordKept());
        }
    }
}

} // namespace ApiAdaptorTestCases
