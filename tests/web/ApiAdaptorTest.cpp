#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WebFixture.h"
#include "core/ChildTestProcess.h"
#include "core/Constants.h"
#include "web/API_Adaptor.h"
#include "web/AutoUpdater.h"
#include "web/JsonToJuceReader.h"
#include "web/WorkerThread.h"

#include <sys/wait.h>

namespace
{
    using qvtest::ChangeCounter;
    using ApiAdaptor = qvtest::ServerFixture;
} // namespace

// Runs first: the crash log is reported once per process.
TEST_F (ApiAdaptor, UploadsACrashLogOnceAndDeletesIt)
{
    const auto crashLog = userDataFolder.getChildFile ("crashLog");
    userDataFolder.createDirectory();
    ASSERT_TRUE (crashLog.replaceWithText ("0: test: frame + 0x10\r\n1: test: main + 0x20"));

    {
        API_Adaptor first;
        API_Adaptor second;
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! crashLog.exists(); }, 10000));
        qvtest::pump (200);
    }

    ASSERT_EQ (server.countRequestsTo ("/crashlogs/report_crash/"), 1);
    const auto r = server.getRequests().front();
    EXPECT_EQ (r.method, "POST");
    EXPECT_TRUE (r.headers.containsIgnoreCase ("multipart/form-data"));
    const auto body = r.bodyText();
    EXPECT_TRUE (body.contains ("name=\"crash_file\"; filename=\"crashLog\"")) << body;
    EXPECT_TRUE (body.contains ("Content-Type: text/plain"));
    EXPECT_TRUE (body.contains ("1: test: main + 0x20"));
    EXPECT_TRUE (body.contains ("name=\"product_name\"\r\n\r\nMoravel"));
    EXPECT_TRUE (body.contains ("name=\"version\"\r\n\r\n8.28"));
    EXPECT_TRUE (body.contains ("name=\"user_email\"\r\n\r\n" + anonymousEmail));

    // A later log in the same process is left for the next one.
    ASSERT_TRUE (crashLog.replaceWithText ("again"));
    {
        API_Adaptor third;
        qvtest::pump (300);
    }
    EXPECT_TRUE (crashLog.existsAsFile());
    EXPECT_EQ (server.countRequestsTo ("/crashlogs/report_crash/"), 1);
    crashLog.deleteFile();
}

// The child's side: a fresh process (the upload is tried once per process) with a crash log.
// "wait" lets the upload end; "destroy" destroys the client while the upload is in flight.
TEST (ApiAdaptorChild, DISABLED_UploadCrashLog)
{
    const auto job = qvtest::childJob();
    if (job.empty())
        GTEST_SKIP() << "runs only as a child of the crash-log upload tests";

    API_Adaptor::setBaseUrl (std::getenv ("QV_API_BASE"));
    auto client = std::make_unique<API_Adaptor>();
    ASSERT_TRUE (client->isThreadRunning());

    if (job == "destroy")
    {
        qvtest::pump (500);
        client.reset();
        return;
    }

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! client->isThreadRunning() && client->requests.size() == 0; }, 20000));
}

TEST (ApiAdaptorCrashLog, IsKeptUnlessTheServerTookIt)
{
    const auto crashLog = userDataFolder.getChildFile ("crashLog");
    userDataFolder.createDirectory();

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
        ASSERT_TRUE (crashLog.replaceWithText ("0: test: frame + 0x10"));
        LocalHttpServer server;
        server.setReply ("{}", c.delayMs, c.status);
        const auto base = c.useServer ? server.getBaseUrl() : juce::String ("http://127.0.0.1:9/");

        const int status = qvtest::runChildTest ("ApiAdaptorChild.DISABLED_UploadCrashLog", c.job, { "QV_API_BASE=" + base.toStdString() });
        ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << c.what << ": " << status;

        EXPECT_EQ (crashLog.loadFileAsString(), "0: test: frame + 0x10") << c.what;
        if (c.useServer)
            EXPECT_EQ (server.countRequestsTo ("/crashlogs/report_crash/"), 1) << c.what;
    }

    crashLog.deleteFile();
}

TEST_F (ApiAdaptor, QueuedPresetRequestIsStoredAndAnnounced)
{
    server.setReply (R"({"preset": {"name": "Warm", "id": 12}, "ok": true})");
    userDataHandle.setProperty ("email", "user@example.com", nullptr);

    ChangeCounter listener;
    API_Adaptor client;
    client.addChangeListener (&listener);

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
    EXPECT_TRUE (body.contains ("product_name=QV%20Moravel") || body.contains ("product_name=QV+Moravel")) << body;
    EXPECT_TRUE (body.contains ("user_email=user%40example.com")) << body;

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
    client.getPresetByName ("P", "QV Moravel");
    client.getPresetByName ("P", "QV Moravel");

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.getRequests().size() == 2 && client.replies.size() == 2; }, 10000));
    qvtest::pump (400);
    EXPECT_EQ (server.getRequests().size(), 2u);
    EXPECT_FALSE (server.getRequests()[1].bodyText().contains ("user_email"));
    client.removeChangeListener (&listener);
}

TEST_F (ApiAdaptor, DestroyingAClientAbortsItsRequestInFlight)
{
    server.setReply ("{}", 60000);

    ChangeCounter listener;
    auto client = std::make_unique<API_Adaptor>();
    client->addChangeListener (&listener);
    client->getPresetByName ("Slow", "QV Moravel");
    client->enqueueRequest (API_Adaptor::endpoint ("queued/"));
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.getRequests().size() == 1; }));

    const auto start = juce::Time::getMillisecondCounter();
    client->removeChangeListener (&listener);
    client.reset();
    const auto took = juce::Time::getMillisecondCounter() - start;

    EXPECT_LT (took, (juce::uint32) API_Adaptor::workerStopWaitMs);
    qvtest::pump (300);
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

    EXPECT_TRUE (client.stopThread (API_Adaptor::workerStopWaitMs));
    EXPECT_EQ (client.replies.size(), 0);
    EXPECT_EQ (client.requests.size(), 1);

    server.setReply ("{\"v\": 1}");
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return client.getCachedReply (API_Adaptor::endpoint ("next/")).text.isNotEmpty(); }, 10000));
    EXPECT_EQ (server.countRequestsTo ("/next/"), 1);
}

TEST_F (ApiAdaptor, ASelfDeletingClientWorksOffItsQueueBeforeItGoes)
{
    server.setReply ("{}", 100);
    juce::WeakReference<API_Adaptor> client = new API_Adaptor_Deleting();
    for (const auto* path : { "a/", "b/", "c/" })
        client->enqueueRequest (API_Adaptor::endpoint (path));

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return client == nullptr; }, 10000));
    for (const auto* path : { "/a/", "/b/", "/c/" })
        EXPECT_EQ (server.countRequestsTo (path), 1) << path;
}

TEST_F (ApiAdaptor, UsageSessionIsSentOnceByASelfDeletingClient)
{
    juce::WeakReference<API_Adaptor> first = new API_Adaptor_Deleting();
    first->startSession();
    juce::WeakReference<API_Adaptor> second = new API_Adaptor_Deleting();
    second->startSession();

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return first == nullptr; }, 10000));
    qvtest::pump (300);
    EXPECT_NE (second, nullptr); // stays until JUCE's shutdown

    ASSERT_EQ (server.countRequestsTo ("/usage/start_session/"), 1);
    const auto body = server.getRequests().back().bodyText();
    // An empty value goes out as a bare name.
    EXPECT_TRUE (body.startsWith ("user_email&") || body.startsWith ("user_email=&")) << body;
    for (const auto* field : { "product_name=Moravel", "version=8.28", "OS=", "host=test_web", "region=" })
        EXPECT_TRUE (body.contains (field)) << field << " in " << body;
}

TEST (ApiAdaptorCache, PurgeRemoveAndLookupByAddress)
{
    API_Adaptor client;
    const auto a1 = API_Adaptor::endpoint ("x/").withParameter ("p", "1");
    const auto a2 = API_Adaptor::endpoint ("x/").withParameter ("p", "2");

    client.storeReply (a1, "{\"v\": 1}");
    client.storeReply (a2, "{\"v\": 2}");
    client.storeReply (API_Adaptor::endpoint ("y/"), "file:///somewhere");
    ASSERT_EQ (client.replies.size(), 1); // one per address, "file" texts not kept
    EXPECT_EQ ((int) client.getCachedReply (a1).response.getProperty ("v"), 2);

    client.removeReply (ApiReply { {}, juce::ValueTree ("response"), 0, a1 });
    EXPECT_EQ (client.replies.size(), 1);
    client.removeReply (client.getCachedReply (a1));
    EXPECT_EQ (client.replies.size(), 0);

    client.storeReply (a1, "not json");
    EXPECT_EQ (client.replies[0].response.getNumProperties(), 0);
    client.replies.getReference (0).time -= 5001;
    client.storeReply (a2.withNewSubPath ("z/"), "{}");
    client.replies.getReference (1).time -= 5000;
    client.purgeOldReplies();
    ASSERT_EQ (client.replies.size(), 1);
    EXPECT_EQ (client.replies[0].text, "{}");
}

TEST (JsonToJuceReader, ConvertsByTheReplyRules)
{
    juce::ValueTree r ("response");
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
    EXPECT_FALSE (d.hasProperty ("1")); // the counter runs over every element

    juce::ValueTree top ("response");
    ASSERT_TRUE (JsonToJuceReader().parse (R"([1, {"k": true}, 3])", top));
    EXPECT_EQ (top.getProperty ("0").toString(), "1");
    EXPECT_EQ (top.getProperty ("2").toString(), "3");
    EXPECT_TRUE ((bool) top.getChildWithName ("object").getProperty ("k"));

    juce::ValueTree untouched ("response");
    EXPECT_FALSE (JsonToJuceReader().parse ("{broken", untouched));
    EXPECT_TRUE (JsonToJuceReader().parse ("42", untouched));
    EXPECT_EQ (untouched.getNumProperties() + untouched.getNumChildren(), 0);
}

TEST (AutoUpdater, IsMadeIdleAndNamesItsInstaller)
{
    AutoUpdater updater;
    EXPECT_EQ (updater.getThreadName(), "AutoUpdater Thread");
    EXPECT_FALSE (updater.isThreadRunning());
    EXPECT_EQ (updater.getUpdateFile(), updatesFolder.getChildFile ("QV_Moravel.exe"));
}

TEST (AutoUpdater, IsDestroyedAtOnceWhenIdle)
{
    const auto start = juce::Time::getMillisecondCounter();
    {
        AutoUpdater updater;
    }
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
}

//==============================================================================
namespace
{
    // What a job shares with the test once its owner is gone.
    struct JobRecord
    {
        juce::WaitableEvent release;
        std::atomic<bool> ownerRefused { false };
        std::atomic<bool> ended { false };
    };

    struct Owner
    {
        int touched = 0;
        WorkerThread worker { "test worker" };
    };
} // namespace

TEST (WorkerThread, AnAbortedJobEndsAtOnceAndOneJobRunsAtATime)
{
    Owner owner;
    auto record = std::make_shared<JobRecord>();

    ASSERT_TRUE (owner.worker.start ([record] (WorkerThread::Control& control) {
        // A blocking call that its abort step breaks, like a cancelled stream.
        if (control.setAbort ([record] { record->release.signal(); }))
            record->release.wait (-1);
        control.setAbort (nullptr);
        record->ended = true;
    }));
    EXPECT_TRUE (owner.worker.isRunning());
    EXPECT_FALSE (owner.worker.start ([] (WorkerThread::Control&) {}));

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (owner.worker.stopAndDetach (5000));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
    EXPECT_TRUE (record->ended);
    EXPECT_FALSE (owner.worker.isRunning());

    // Detached: nothing more starts.
    EXPECT_FALSE (owner.worker.start ([] (WorkerThread::Control&) {}));
}

TEST (WorkerThread, AJobThatIgnoresTheStopOutlivesItsOwnerWithoutTouchingIt)
{
    auto owner = std::make_unique<Owner>();
    auto* ownerAddress = owner.get();
    auto record = std::make_shared<JobRecord>();

    ASSERT_TRUE (owner->worker.start ([record, ownerAddress] (WorkerThread::Control& control) {
        record->release.wait (-1); // stuck where no abort reaches, like a hung file system
        record->ownerRefused = ! control.withOwner ([&] { ++ownerAddress->touched; });
        record->ended = true;
    }));

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (owner->worker.stopAndDetach (200));
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);
    owner.reset();

    record->release.signal();
    for (int i = 0; i < 500 && ! record->ended; ++i)
        juce::Thread::sleep (10);

    EXPECT_TRUE (record->ended);
    EXPECT_TRUE (record->ownerRefused);
}

//==============================================================================
// What runs when the module unloads: every job still running is stopped and waited for, within
// a bound.
TEST (WorkerThreadUnload, StoppingAllJobsAbortsThemAndReturnsOnceTheyHaveEnded)
{
    ASSERT_TRUE (WorkerThread::stopAllJobs (5000)); // nothing left of earlier tests
    EXPECT_EQ (WorkerThread::getNumRunningJobs(), 0);

    Owner blocked, finishing;
    auto blockedRecord = std::make_shared<JobRecord>();
    auto finishingRecord = std::make_shared<JobRecord>();

    // Stuck in a call that only its abort step breaks.
    ASSERT_TRUE (blocked.worker.start ([blockedRecord] (WorkerThread::Control& control) {
        if (control.setAbort ([blockedRecord] { blockedRecord->release.signal(); }))
            blockedRecord->release.wait (-1);
        control.setAbort (nullptr);
        blockedRecord->ended = true;
    }));

    // Sees the stop request, then takes a while to finish up.
    ASSERT_TRUE (finishing.worker.start ([finishingRecord] (WorkerThread::Control& control) {
        while (! control.shouldExit())
            juce::Thread::sleep (5);
        juce::Thread::sleep (300);
        finishingRecord->ended = true;
    }));

    EXPECT_EQ (WorkerThread::getNumRunningJobs(), 2);

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_TRUE (WorkerThread::stopAllJobs (5000));
    const auto took = juce::Time::getMillisecondCounter() - start;

    EXPECT_GE (took, 250u); // it waited for the slower one
    EXPECT_LT (took, 2000u);
    EXPECT_TRUE (blockedRecord->ended);
    EXPECT_TRUE (finishingRecord->ended);
    EXPECT_EQ (WorkerThread::getNumRunningJobs(), 0);
    EXPECT_FALSE (blocked.worker.isRunning());
    EXPECT_FALSE (finishing.worker.isRunning());
}

TEST (WorkerThreadUnload, StoppingAllJobsGivesUpAfterItsBound)
{
    Owner owner;
    auto record = std::make_shared<JobRecord>();

    ASSERT_TRUE (owner.worker.start ([record] (WorkerThread::Control&) {
        record->release.wait (-1); // no abort reaches it
        record->ended = true;
    }));

    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE (WorkerThread::stopAllJobs (300));
    const auto took = juce::Time::getMillisecondCounter() - start;
    EXPECT_GE (took, 290u);
    EXPECT_LT (took, 2000u);
    EXPECT_EQ (WorkerThread::getNumRunningJobs(), 1);
    EXPECT_FALSE (record->ended);

    record->release.signal();
    EXPECT_TRUE (WorkerThread::stopAllJobs (5000));
    EXPECT_TRUE (record->ended);
    EXPECT_EQ (WorkerThread::getNumRunningJobs(), 0);
}

// The child's side: leaves two jobs running when the process ends, one that an abort ends and
// one that nothing ends. The first writes the file named by QV_MARKER once it is released.
TEST (WorkerThreadChild, DISABLED_EndWithJobsRunning)
{
    if (qvtest::childJob() != "endWithJobs")
        GTEST_SKIP() << "runs only as a child of the unload tests";

    const juce::File marker (juce::String (std::getenv ("QV_MARKER")));

    // Never destroyed: the stuck job still waits on its event while the process ends.
    auto* abortable = new Owner();
    auto* stuck = new Owner();
    auto* never = new juce::WaitableEvent();

    ASSERT_TRUE (abortable->worker.start ([marker] (WorkerThread::Control& control) {
        juce::WaitableEvent release;
        if (control.setAbort ([&release] { release.signal(); }))
            release.wait (-1);
        control.setAbort (nullptr);
        marker.replaceWithText ("aborted");
    }));
    ASSERT_TRUE (stuck->worker.start ([never] (WorkerThread::Control&) { never->wait (-1); }));
    EXPECT_EQ (WorkerThread::getNumRunningJobs(), 2);
}

TEST (WorkerThreadUnload, TheEndOfTheProcessStopsRunningJobsAndWaitsForThemWithinItsBound)
{
    qvtest::TempFolder temp;
    const auto marker = temp.folder.getChildFile ("marker");

    const auto start = juce::Time::getMillisecondCounter();
    const int status = qvtest::runChildTest ("WorkerThreadChild.DISABLED_EndWithJobsRunning", "endWithJobs",
                                             { "QV_MARKER=" + marker.getFullPathName().toStdString() }, 30000);
    const auto took = juce::Time::getMillisecondCounter() - start;

    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
    EXPECT_EQ (marker.loadFileAsString(), "aborted");
    // Held by the stuck job for the bound, and not longer.
    EXPECT_GE (took, (juce::uint32) WorkerThread::unloadWaitMs);
    EXPECT_LT (took, (juce::uint32) WorkerThread::unloadWaitMs + 5000u);
}
