/*
 * Tests AutoUpdater against a local HTTP server. The fixture points the shared web-site URL at the
 * server, makes a module file with a fixed write time the running module, and serves an installer
 * route. Each test sets the reply to the POST check, starts the updater thread and waits until one
 * check has ended and no download runs, then inspects the recorded requests and the update file.
 * The update file is deleted both in SetUp and in TearDown, so results do not leak between tests.
 */
#include "TestSupport.h"
#include "WebFixture.h"

#include "core/Constants.h"
#include "core/MySharedData.h"
#include "platform/PlatformShell.h"
#include "web/AutoUpdater.h"

namespace AutoUpdaterTestCases
{

namespace
{
    // The web site at the local server and a fixture module file whose write time the test sets.
    struct UpdaterFixture : qvtest::ServerFixture
    {
        void SetUp() override
        {
            ServerFixture::SetUp();
            // Saved so TearDown can restore the shared URL for other tests.
            previousSite = MySharedData::getWebSiteUrl();
            MySharedData::setWebSiteUrl (server.getWebBaseUrl());
            module = temp.folder.getChildFile ("QV Moravel.so");
            module.replaceWithText ("module");
            // The reply's date, in whole seconds, is compared with this time: one second later
            // downloads, the same second does not.
            module.setLastModificationTime (moduleTime);
            platform::setRunningModuleFile (module);
            installerPath = "/web/files/QV%20Moravel%20Setup.exe";
            server.setRoute (installerPath, LocalHttpServer::Reply::text ("#!/bin/sh\n", 200, "application/octet-stream"));
            // Removes an update file left by an earlier run; this also creates the updater lazily.
            updater().getUpdateFile().deleteFile();
        }

        void TearDown() override
        {
            // The updater is destroyed before the module and URL it was given are reset.
            updaterObject.reset();
            // A temporary AutoUpdater supplies the update file path once updaterObject is gone.
            AutoUpdater().getUpdateFile().deleteFile();
            platform::setRunningModuleFile ({});
            MySharedData::setWebSiteUrl (previousSite);
            ServerFixture::TearDown();
        }

        AutoUpdater& updater()
        {
            // Lazy creation lets a test reset updaterObject and get a fresh updater, as the case
            // loop does.
            if (updaterObject == nullptr)
                updaterObject = std::make_unique<AutoUpdater>();
            return *updaterObject;
        }

        void answerCheck (const juce::String& body, int status = 200)
        {
            server.setRoute ("/web/", LocalHttpServer::Reply::text (body, status), "POST");
        }

        static juce::String updateReply (juce::int64 date)
        {
            // The path is relative to the site and contains a space; the installer is then fetched
            // at installerPath, with the space percent-encoded.
            return "{\"update\": {\"date\": " + juce::String (date) + ", \"path\": \"files/QV Moravel Setup.exe\"}}";
        }

        // Runs one check and waits for it and for a download it started.
        void runCheck()
        {
            ASSERT_TRUE (updater().startThread());
            // checksEnded must be exactly 1, and any started download must have finished, within
            // 10000 ms.
            ASSERT_TRUE (qvtest::pumpUntil ([this] { return updater().checksEnded.load() == 1 && ! updater().isDownloading(); }, 10000));
        }

        // 12:00:00 on a day in 2025, in whole seconds.
        const juce::Time moduleTime { 2025, 5, 14, 12, 0, 0, 0, false };
        qvtest::TempFolder temp;
        juce::File module;
        juce::String installerPath, previousSite;
        std::unique_ptr<AutoUpdater> updaterObject;
    };
} // namespace

TEST_F (UpdaterFixture, ChecksWithOnePostToTheWebSiteAndFetchesANewerInstaller)
{
    // Module time in seconds plus one, so the reply names a newer build.
    answerCheck (updateReply (moduleTime.toMilliseconds() / 1000 + 1));
    runCheck();

    const auto requests = server.getRequests();
    // Exactly two requests: the check and the installer fetch.
    ASSERT_EQ (requests.size(), 2u);
    const auto& check = requests[0];
    EXPECT_EQ (check.method, "POST");
    EXPECT_EQ (check.path, "/web/");
    EXPECT_EQ (check.query, "");
    // The body carries the space as %20, while field() returns the decoded value.
    EXPECT_EQ (check.bodyText(), "action=checkUpdate&product=QV%20Moravel&os=winPlug");
    EXPECT_EQ (check.field ("product"), "QV Moravel");
    EXPECT_TRUE (check.headers.contains ("\r\nUser-Agent: Mozilla/5.0 (Macintosh; Intel Mac OS X 10_10_5) AppleWebKit/537.36 "
                                         "(KHTML, like Gecko) Chrome/45.0.2454.101 Safari/537.36\r\n"));
    EXPECT_TRUE (check.headers.contains ("\r\nCache-Control: no-cache, no-store, must-revalidate\r\n"));
    EXPECT_TRUE (check.headers.contains ("\r\nPragma: no-cache"));

    EXPECT_EQ (requests[1].method, "GET");
    EXPECT_EQ (requests[1].path, installerPath);
    EXPECT_EQ (updater().downloadsStarted.load(), 1);
    EXPECT_EQ (updater().getUpdateFile().loadFileAsString(), "#!/bin/sh\n");
    // The installer is saved under this name, not the name in the server path.
    EXPECT_EQ (updater().getUpdateFile().getFileName(), "QV_Moravel.exe");
}

TEST_F (UpdaterFixture, DownloadsNothingUnlessTheReplyNamesANewerBuildAndTheServerGivesItWhole)
{
    const auto second = moduleTime.toMilliseconds() / 1000;
    struct Case
    {
        const char* what;
        juce::String reply;
        int installerStatus;
        bool downloadStarted;
        // Defaults to 200, so only the refusal cases set it.
        int checkStatus = 200;
    };
    const Case cases[] = {
        { "same second", updateReply (second), 200, false },
        { "older build", updateReply (second - 60), 200, false },
        { "no update key", "{\"other\": {\"date\": 99999999999}}", 200, false },
        { "no date", "{\"update\": {\"path\": \"files/QV Moravel Setup.exe\"}}", 200, false },
        { "not JSON", "<html>down</html>", 200, false },
        { "a newer build in a refusal", updateReply (second + 1), 200, false, 500 },
        { "a newer build in a not-found page", updateReply (second + 1), 200, false, 404 },
        { "installer missing on the server", updateReply (second + 1), 404, true },
        // Dates whose milliseconds would overflow, or whose conversion would be undefined.
        { "a date beyond any time", "{\"update\": {\"date\": 1e300, \"path\": \"files/QV Moravel Setup.exe\"}}", 404, true },
        { "the largest integer date", updateReply (std::numeric_limits<juce::int64>::max()), 404, true },
        { "the smallest integer date", updateReply (std::numeric_limits<juce::int64>::min() + 1), 200, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh updater per case, so checksEnded and downloadsStarted count from zero.
        updaterObject.reset();
        answerCheck (c.reply, c.checkStatus);
        // An HTML installer reply, so no case may leave an update file behind.
        server.setRoute (installerPath, LocalHttpServer::Reply::text ("<html>x</html>", c.installerStatus, "text/html"));
        runCheck();
        EXPECT_EQ (updater().downloadsStarted.load(), c.downloadStarted ? 1 : 0);
        EXPECT_FALSE (updater().getUpdateFile().exists());
        // Neither the final file nor its partial download may remain, whether the download never
        // started or it failed.
        EXPECT_FALSE (updater().getUpdateFile().withFileExtension ("exe.part").exists());
    }
}

TEST_F (UpdaterFixture, AnUnreadableModuleCountsAsOldest)
{
    // A missing module file makes even a reply date of 1 second count as newer.
    platform::setRunningModuleFile (temp.folder.getChildFile ("missing.so"));
    answerCheck (updateReply (1));
    runCheck();
    EXPECT_TRUE (updater().getUpdateFile().existsAsFile());
}

TEST_F (UpdaterFixture, IsDestroyedWithinASecondDuringAStalledCheck)
{
    auto stalled = LocalHttpServer::Reply::text (updateReply (moduleTime.toMilliseconds() / 1000 + 1));
    // The server holds the reply open, so the check is still in flight while the updater is
    // destroyed.
    stalled.stall = true;
    server.setRoute ("/web/", stalled, "POST");

    ASSERT_TRUE (updater().startThread());
    ASSERT_TRUE (server.waitForRequests (1));

    const auto start = juce::Time::getMillisecondCounter();
    updaterObject.reset();
    // The unsigned difference between millisecond counters gives the time destruction took.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 1000u);

    server.releaseStalls();
    qvtest::pump (300);
    // After the stall is released, no update file appears and no installer request follows, so the
    // destroyed updater's check does not continue.
    EXPECT_FALSE (AutoUpdater().getUpdateFile().exists());
    EXPECT_EQ (server.getRequests().size(), 1u);
}

} // namespace AutoUpdaterTestCases
