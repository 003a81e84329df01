#include "HostTestSupport.h"

#include "core/ChildTestProcess.h"
#include "core/AtomicFile.h"
#include "support/WavFiles.h"
#include "web/LocalHttpServer.h"

#include <sys/wait.h>

namespace Vst3SessionAndScanTestCases
{

// The built module in a process of its own (the usage session goes once per process) with a
// fresh HOME whose process settings file names the local server: the editor is made three
// times, and a preset step brings up the sound library, which scans "Downloads".
TEST (Vst3SessionChild, DISABLED_EditorsAndLibraryInAFreshHome)
{
    if (qvtest::childJob() != "vst3Session")
        GTEST_SKIP() << "runs only as a child of the session host test";

    {
        auto instance = hosttest::load();
        if (instance == nullptr)
            std::_Exit (2);

        for (int i = 0; i < 3; ++i)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
            if (editor == nullptr)
                std::_Exit (4);
            qvtest::pump (100);
            instance->editorBeingDeleted (editor.get());
        }

        for (int program : { 5, 6 })
        {
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::programChange (1, program), 0);
            juce::AudioBuffer<float> buffer (2, 256);
            buffer.clear();
            instance->processBlock (buffer, midi);
        }
        qvtest::pump (2000);
    }
    qvtest::pump (200);
    std::_Exit (0);
}

TEST (Vst3SessionAndScan, OneUsageSessionForThreeEditorsAndDownloadsInTheIndex)
{
    LocalHttpServer server;
    qvtest::TempFolder home;
    const auto appData = home.folder.getChildFile (".config");
    const auto dataFolder = appData.getChildFile ("Application Support/Quenford Software");

    const auto settings = appData.getChildFile ("Quenford Software/Settings/Moravel.settings");
    ASSERT_TRUE (settings.getParentDirectory().createDirectory());
    ASSERT_TRUE (settings.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n  <VALUE name=\"apiBaseAddress\" val=\""
                                           + server.getBaseUrl() + "\"/>\n</PROPERTIES>\n"));

    const auto sample = dataFolder.getChildFile ("Downloads/Kit/hit.wav");
    const auto track = dataFolder.getChildFile ("Downloads/Sets/set one.wav");
    ASSERT_TRUE (qvtest::writeSilentWav (sample, 2000));
    ASSERT_TRUE (qvtest::writeSilentWav (track, 61000));

    const auto homePath = home.folder.getFullPathName().toStdString();
    const int status = qvtest::runChildTest ("Vst3SessionChild.DISABLED_EditorsAndLibraryInAFreshHome", "vst3Session",
                                             { "HOME=" + homePath, "XDG_CONFIG_HOME=" + homePath + "/.config",
                                               "XDG_DATA_HOME=" + homePath + "/.local/share", "XDG_CACHE_HOME=" + homePath + "/.cache" });
    ASSERT_TRUE (WIFEXITED (status)) << status;
    ASSERT_EQ (WEXITSTATUS (status), 0);

    std::vector<LocalHttpServer::Request> sessions;
    for (const auto& request : server.getRequests())
        if (request.endpoint == "usage/start_session/")
            sessions.push_back (request);

    ASSERT_EQ (sessions.size(), 1u);
    const auto& fields = sessions[0].fields;
    ASSERT_EQ (fields.size(), 6u);
    const char* names[] = { "user_email", "product_name", "version", "OS", "host", "region" };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ (fields[i].first, names[i]);
    EXPECT_EQ (fields[0].second, "");
    EXPECT_EQ (fields[1].second, "Moravel");
    EXPECT_EQ (fields[2].second, "8.28");
    EXPECT_TRUE (fields[3].second.endsWith (" (64)")) << fields[3].second;
    EXPECT_EQ (fields[4].second, juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFileName());
    EXPECT_EQ (juce::StringArray::fromTokens (fields[5].second, " ", {}).size(), 2) << fields[5].second;

    const auto library = dataFolder.getChildFile ("Library");
    const auto samples = readTreeFromFile (library.getChildFile ("Samples"));
    const auto tracks = readTreeFromFile (library.getChildFile ("Tracks"));
    EXPECT_EQ (samples.getChildWithProperty ("path", sample.getFullPathName()).getType().toString(), "Sample");
    EXPECT_EQ (tracks.getChildWithProperty ("path", track.getFullPathName()).getType().toString(), "Track");
    EXPECT_EQ (tracks.getChildWithProperty ("path", track.getFullPathName())["name"].toString(), "set one");
}

// Whether a thread of this process bears the name (the module names its job threads).
static bool threadRuns (const juce::String& name)
{
    for (const auto& task : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*", juce::File::findDirectories))
        if (task.getFile().getChildFile ("comm").loadFileAsString().trim() == name)
            return true;
    return false;
}

// The built module in a fresh process whose data folder holds a crash log: it loads, runs a few
// blocks and waits for the upload to end, then ends the process (the log goes once per process).
TEST (Vst3CrashLogChild, DISABLED_LoadWithACrashLog)
{
    if (qvtest::childJob() != "vst3CrashLog")
        GTEST_SKIP() << "runs only as a child of the crash-log host test";

    {
        auto instance = hosttest::load();
        if (instance == nullptr)
            std::_Exit (2);

        juce::AudioBuffer<float> buffer (2, 256);
        for (int i = 0; i < 4; ++i)
        {
            buffer.clear();
            hosttest::process (*instance, buffer);
        }

        // Seen first (a thread takes its name once it runs), then waited for to its end.
        qvtest::pumpUntil ([] { return threadRuns ("API crash log"); }, 5000);
        if (! qvtest::pumpUntil ([] { return ! threadRuns ("API crash log"); }, 20000))
            std::_Exit (3);
        qvtest::pump (200);
    }
    qvtest::pump (200);
    std::_Exit (0);
}

// The server's answer decides: a log it took is deleted, one it failed is kept for a later
// process. Either way exactly one request carries the file's bytes.
TEST (Vst3CrashLog, SentOnceAndDeletedOnlyWhenTheServerTookIt)
{
    const struct
    {
        int status;
        bool kept;
    } cases[] = { { 200, false }, { 500, true } };

    for (const auto& c : cases)
    {
        LocalHttpServer server;
        server.setRoute ("crashlogs/report_crash/", LocalHttpServer::Reply::text ("{}", c.status));
        const hosttest::ChildHome home (server.getBaseUrl(), "Vst3CrashLogChild.DISABLED_LoadWithACrashLog");

        const juce::String text ("0: QV Moravel.so: frame + 0x10\r\n1: host: main + 0x20");
        const auto log = home.dataFolder().getChildFile ("crashLog");
        ASSERT_TRUE (log.getParentDirectory().createDirectory());
        ASSERT_TRUE (log.replaceWithText (text));

        const int status = home.run ("vst3CrashLog");
        ASSERT_TRUE (WIFEXITED (status)) << status;
        ASSERT_EQ (WEXITSTATUS (status), 0);

        ASSERT_EQ (server.countRequestsTo ("crashlogs/report_crash/"), 1) << c.status;
        for (const auto& request : server.getRequests())
        {
            if (request.endpoint != "crashlogs/report_crash/")
                continue;
            EXPECT_EQ (request.method, "POST");
            EXPECT_EQ (request.field ("product_name"), "Moravel");
            EXPECT_EQ (request.field ("version"), "8.28");
            const auto part = std::find_if (request.parts.begin(), request.parts.end(), [] (const auto& p) { return p.name == "crash_file"; });
            ASSERT_NE (part, request.parts.end());
            EXPECT_EQ (part->fileName, "crashLog");
            EXPECT_EQ (part->type, "text/plain");
            EXPECT_EQ (part->bytes.toString(), text);
        }

        EXPECT_EQ (log.existsAsFile(), c.kept) << c.status;
        if (c.kept)
            EXPECT_EQ (log.loadFileAsString(), text);
    }
}

} // namespace Vst3SessionAndScanTestCases
