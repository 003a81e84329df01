// The built module in processes of their own, each with a fresh HOME whose process settings file
// names the local server as the web service: the "Default" preset is not on disk, so the first
// block asks the store for it, and the download is installed into its pack and loaded.
#include "HostTestSupport.h"

#include "core/AtomicFile.h"
#include "core/ChildTestProcess.h"
#include "core/MoravelProcessor.h"
#include "core/StateChunk.h"
#include "presets/PresetFiles.h"
#include "web/LocalHttpServer.h"
#include "support/ModuleTestHook.h"

#include <sys/wait.h>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace Vst3StoreTestCases
{

namespace
{
    using Reply = LocalHttpServer::Reply;

    // Exit codes of the child jobs.
    enum Exit
    {
        passed = 0,
        noInstance = 2,
        notLoaded = 3,
        strayCopy = 4,
        loadedWhenItShouldNot = 5,
        somethingLeft = 6,
        notHeld = 7,
        notReturned = 8,
        notStepped = 9
    };

    juce::File productPresets() { return userPresetsFolder.getChildFile ("Moravel"); }

    float mixOf (juce::AudioPluginInstance& instance)
    {
        auto* mix = hosttest::parameterNamed (instance, "Mix");
        return mix != nullptr ? mix->getValue() : -1.0f;
    }

    // Runs blocks until the first one that is not held back by the start-up job has gone by.
    void runFirstBlocks (juce::AudioPluginInstance& instance)
    {
        for (int i = 0; i < 20; ++i)
        {
            juce::AudioBuffer<float> buffer (2, 512);
            buffer.clear();
            hosttest::process (instance, buffer);
            qvtest::pump (20);
        }
    }

    bool reachesQuarterMix (std::initializer_list<juce::AudioPluginInstance*> instances, int ms)
    {
        return qvtest::pumpUntil ([&] {
            for (auto* i : instances)
                if (std::abs (mixOf (*i) - 0.25f) > 1e-6f)
                    return false;
            return true;
        }, ms);
    }

    bool nothingUnder (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFiles, true).isEmpty();
    }

    // "Default" made by the product's own saving code, taken out of this program's HOME.
    void serveDefault (const juce::File& servedFolder)
    {
        {
            std::unique_ptr<MoravelProcessor> maker (static_cast<MoravelProcessor*> (createPluginFilter()));
            qvtest::pumpUntil ([&] { return ! maker->isSuspended(); }, 3000);
            maker->mixParam.setValueQuantised (0.25f, true, 0.0);
            auto meta = maker->getMetaTree();
            meta.setProperty ("name", "Default", nullptr);
            meta.setProperty ("pack", "Keys", nullptr);
            meta.setProperty ("id", 501, nullptr);
            ASSERT_EQ (maker->savePreset(), InternalPlugin::SaveOutcome::saved);
        }
        const auto saved = productPresets().getChildFile ("User/Default.fx");
        const auto served = servedFolder.getChildFile ("Moravel/Default.fx");
        ASSERT_TRUE (served.getParentDirectory().createDirectory());
        ASSERT_TRUE (saved.moveFileTo (served));
        EXPECT_EQ (PresetFiles::parsePresetFile (served)["product_version"].toString(), "8.28");
    }

    // A fresh HOME whose settings file names the server.
    struct ChildHome : hosttest::ChildHome
    {
        explicit ChildHome (const LocalHttpServer& server) : hosttest::ChildHome (server.getBaseUrl(), "Vst3StoreChild.DISABLED_Job") {}
    };

    int exitCode (int status) { return WIFEXITED (status) ? WEXITSTATUS (status) : 1000 + status; }

    std::vector<LocalHttpServer::Request> downloadsOfDefault (const LocalHttpServer& server)
    {
        std::vector<LocalHttpServer::Request> found;
        for (const auto& r : server.getRequests())
            if (r.endpoint == "presets/download_preset/")
                found.push_back (r);
        return found;
    }

    // Presets the program changes step through, and how many steps the test takes.
    const juce::StringArray steppedPresets { "Alpha", "Beta" };
    constexpr int programChangeSteps = 20;

    // Preset files as an older version left them: neither the file nor its state (the instance's
    // own, as a host saves it) names a product version.
    bool writeUnversionedPresets (juce::AudioPluginInstance& instance)
    {
        const auto chunk = hosttest::pluginChunk (instance);
        auto state = StateChunk::readTree (chunk.getData(), chunk.getSize());
        if (! state.isValid())
            return false;
        state.removeProperty ("product_version", nullptr);
        juce::MemoryOutputStream bytes;
        state.writeToStream (bytes);

        for (const auto& name : steppedPresets)
        {
            juce::ValueTree preset ("Preset");
            preset.setProperty ("name", name, nullptr);
            preset.setProperty ("preset_name", name, nullptr);
            preset.setProperty ("product_name", "Moravel", nullptr);
            preset.setProperty ("state", PresetFiles::encodeState (bytes.getMemoryBlock()), nullptr);
            const auto file = productPresets().getChildFile ("User/" + name + PresetFiles::extension);
            if (! file.getParentDirectory().createDirectory() || ! preset.createXml()->writeTo (file))
                return false;
        }
        return true;
    }

    void sendProgramChange (juce::AudioPluginInstance& instance, int program)
    {
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::programChange (1, program), 0);
        juce::AudioBuffer<float> buffer (2, 512);
        buffer.clear();
        hosttest::process (instance, buffer, midi);
    }
} // namespace

// The child's side: one job per process.
TEST (Vst3StoreChild, DISABLED_Job)
{
    const auto job = qvtest::childJob();
    if (job.empty())
        GTEST_SKIP() << "runs only as a child of the store host tests";

    int result = passed;
    const auto keys = productPresets().getChildFile ("Keys/Default.fx");

    if (job == "first" || job == "again")
    {
        auto instance = hosttest::load();
        if (instance == nullptr)
            std::_Exit (noInstance);
        runFirstBlocks (*instance);
        if (! reachesQuarterMix ({ instance.get() }, 10000) || ! keys.existsAsFile())
            result = notLoaded;
        else if (productPresets().getChildFile ("Default.fx").exists() || productPresets().getChildFile ("Default.fx.part").exists())
            result = strayCopy;
    }
    else if (job == "two")
    {
        auto a = hosttest::load();
        auto b = hosttest::load();
        if (a == nullptr || b == nullptr)
            std::_Exit (noInstance);
        runFirstBlocks (*a);
        runFirstBlocks (*b);
        if (! reachesQuarterMix ({ a.get(), b.get() }, 10000))
            result = notLoaded;
    }
    else if (job == "failing")
    {
        // A 404, then an error page served as the preset: nothing loaded, nothing left.
        for (int attempt = 0; attempt < 2 && result == passed; ++attempt)
        {
            auto instance = hosttest::load();
            if (instance == nullptr)
                std::_Exit (noInstance);
            runFirstBlocks (*instance);
            qvtest::pump (1500);
            if (mixOf (*instance) != 1.0f)
                result = loadedWhenItShouldNot;
            else if (! nothingUnder (productPresets()))
                result = somethingLeft;
        }

        // Served now: a new instance downloads and loads it.
        if (result == passed)
        {
            auto instance = hosttest::load();
            if (instance == nullptr)
                std::_Exit (noInstance);
            runFirstBlocks (*instance);
            if (! reachesQuarterMix ({ instance.get() }, 10000))
                result = notLoaded;
        }
    }

    else if (job == "programChanges")
    {
        // Each program change steps to the other preset; each load is given time enough for a
        // late second request to show at the server before the next one.
        auto instance = hosttest::load();
        if (instance == nullptr)
            std::_Exit (noInstance);
        runFirstBlocks (*instance);
        if (! writeUnversionedPresets (*instance))
            std::_Exit (notLoaded);

        sendProgramChange (*instance, 1); // the first one is only recorded
        for (int step = 0; step < programChangeSteps && result == passed; ++step)
        {
            const auto expected = steppedPresets[step % steppedPresets.size()];
            sendProgramChange (*instance, step + 2);
            if (! qvtest::pumpUntil ([&] { return hosttest::programNames (*instance) == juce::StringArray (expected); }, 5000))
                result = notStepped;
            qvtest::pump (600);
        }
    }

    else if (job == "unloadReleased" || job == "unloadStuck" || job == "unloadAborted")
    {
        // The first block's request is held before it starts, as one stuck in a transfer that
        // no abort reaches ("unloadAborted": it waits for a reply the server stalls, which the
        // abort ends). The instance goes, then JUCE's host unloads the module the way a host
        // does: the factory released, ModuleExit, dlclose.
        const bool held = job != "unloadAborted";
        if (held)
            qvtest::holdModuleJob ("API connection");
        auto instance = hosttest::load();
        if (instance == nullptr)
            std::_Exit (noInstance);
        runFirstBlocks (*instance);
        if (held && ! qvtest::waitUntilModuleJobHeld (10000))
            std::_Exit (notHeld);

        instance.reset();
        qvtest::markModuleEvent ("exit entry");
        juce::DeletedAtShutdown::deleteAll();
        qvtest::markModuleEvent ("closed");

        // Released, the job returns into the module's code, which must still be mapped.
        if (job == "unloadReleased" && ! qvtest::releaseModuleJob (5000))
            std::_Exit (notReturned);
        juce::Thread::sleep (300);

        juce::StringArray lines;
        for (const auto& e : qvtest::moduleEvents())
            lines.add (e);
        lines.add ("end " + juce::String (juce::Time::currentTimeMillis()));
        juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("unload-events").replaceWithText (lines.joinIntoString ("\n"));

        // The process ends the ordinary way, running the module's static destructors.
        return;
    }

    qvtest::pump (200);
    std::_Exit (result);
}

TEST (Vst3Store, TheFirstBlockDownloadsInstallsAndLoadsDefaultAndASecondRunFindsIt)
{
    LocalHttpServer server;
    qvtest::TempFolder served;
    serveDefault (served.folder);
    server.setDownloadFolder (served.folder);

    ChildHome home (server);
    ASSERT_EQ (exitCode (home.run ("first")), passed);

    const auto downloads = downloadsOfDefault (server);
    ASSERT_EQ (downloads.size(), 1u);
    EXPECT_EQ (downloads[0].method, "GET");
    EXPECT_EQ (downloads[0].field ("preset_name"), "Default");
    EXPECT_EQ (downloads[0].field ("product_name"), "Moravel");

    // The library's index, written when the instance went, holds the installed preset.
    const auto index = readTreeFromFile (home.dataFolder().getChildFile ("Library/Presets"));
    juce::ValueTree entry;
    std::function<void (const juce::ValueTree&)> find = [&] (const juce::ValueTree& t) {
        if (t.hasType ("Preset") && t["name"].toString() == "Default")
            entry = t;
        for (const auto& child : t)
            find (child);
    };
    find (index);
    ASSERT_TRUE (entry.isValid()) << index.toXmlString();
    EXPECT_EQ (entry["pack"].toString(), "Keys");
    EXPECT_EQ (entry["path"].toString(), home.dataFolder().getChildFile ("Presets/Moravel/Keys/Default.fx").getFullPathName());
    EXPECT_EQ ((int) entry["id"], 501);

    // A second run in that HOME loads it from disk without asking the store.
    const auto before = server.getRequests().size();
    ASSERT_EQ (exitCode (home.run ("again")), passed);
    const auto requests = server.getRequests();
    for (auto i = before; i < requests.size(); ++i)
    {
        EXPECT_NE (requests[i].endpoint, "presets/download_preset/");
        EXPECT_NE (requests[i].endpoint, "presets/get_preset/");
    }
}

// A job stuck when the last instance goes: the module decides to stay mapped before the host
// unloads it (the unload itself is too late for that), the job returns into code that is still
// there, and the end of the process does not wait for the job again. A transfer that the stop
// aborts keeps nothing.
TEST (Vst3Store, AJobStuckAtUnloadKeepsTheModuleAndTheProcessStillEndsAtOnce)
{
    LocalHttpServer server;

    for (const char* job : { "unloadAborted", "unloadReleased", "unloadStuck" })
    {
        SCOPED_TRACE (job);
        if (juce::String (job) == "unloadAborted")
            for (const auto* stalled : { "presets/get_preset/", "presets/download_preset/" })
                server.updateRoute (stalled, [] (Reply& r) { r.stall = true; });

        ChildHome home (server);
        ASSERT_EQ (exitCode (home.run (job)), passed);
        const auto ended = juce::Time::currentTimeMillis();

        juce::StringArray events;
        events.addLines (home.home.folder.getChildFile ("unload-events").loadFileAsString());
        ASSERT_TRUE (events.size() > 0 && events[events.size() - 1].startsWith ("end ")) << events.joinIntoString (" | ");
        const auto exitTook = ended - events[events.size() - 1].fromFirstOccurrenceOf (" ", false, false).getLargeIntValue();
        events.remove (events.size() - 1);

        const auto at = [&events] (const juce::String& e) { return events.indexOf (e); };
        ASSERT_GE (at ("job API connection"), 0) << events.joinIntoString (" | ");

        if (juce::String (job) == "unloadAborted")
        {
            for (const auto* stalled : { "presets/get_preset/", "presets/download_preset/" })
                server.updateRoute (stalled, [] (Reply& r) { r.stall = false; });
            server.releaseStalls();

            // The transfer was under way, and nothing kept the module.
            bool asked = false;
            for (const auto& r : server.getRequests())
                asked = asked || r.endpoint == "presets/get_preset/" || r.endpoint == "presets/download_preset/";
            EXPECT_TRUE (asked);
            const auto exitEntry = at ("exit entry");
            ASSERT_GE (exitEntry, 1) << events.joinIntoString (" | ");
            EXPECT_EQ (events[exitEntry - 1], "unload free") << events.joinIntoString (" | ");
            EXPECT_EQ (events[exitEntry + 1], "unload free") << events.joinIntoString (" | ");
            EXPECT_FALSE (events.contains ("unload kept")) << events.joinIntoString (" | ");
            EXPECT_LT (exitTook, 2000) << events.joinIntoString (" | ");
            continue;
        }

        // Decided when the last instance let go, before the exit entry, and again in it.
        const auto exitEntry = at ("exit entry");
        ASSERT_GE (exitEntry, 0);
        EXPECT_GE (at ("unload kept"), 0) << events.joinIntoString (" | ");
        EXPECT_LT (at ("unload kept"), exitEntry) << events.joinIntoString (" | ");
        for (int i = at ("job API connection"); i < events.size(); ++i)
            EXPECT_NE (events[i], "unload free") << events.joinIntoString (" | ");
        juce::StringArray inExit;
        for (int i = exitEntry + 1; i < at ("closed"); ++i)
            inExit.add (events[i]);
        EXPECT_TRUE (inExit.contains ("unload kept")) << events.joinIntoString (" | ");

        // The held job had its wait; the end of the process is not held by it again.
        EXPECT_LT (exitTook, 2000) << events.joinIntoString (" | ");
    }
}

// A program change to a preset whose file and state name no version asks the store for its record
// once, however soon the client's worker takes the request; the record comes back, so nothing
// is asked for again.
TEST (Vst3Store, AProgramChangeToAnUnversionedPresetAsksForItsRecordOnce)
{
    LocalHttpServer server;
    for (const auto& name : steppedPresets)
        server.setPickedReply ("presets/get_preset/", "preset_name", name,
                               Reply::text ("{\"status\": \"ok\", \"preset\": {\"id\": " + juce::String (700 + steppedPresets.indexOf (name))
                                            + ", \"name\": \"" + name + "\", \"product_name\": \"Moravel\"}}"));

    ChildHome home (server);
    ASSERT_EQ (exitCode (home.run ("programChanges")), passed);

    juce::StringArray asked;
    for (const auto& r : server.getRequests())
        if (r.endpoint == "presets/get_preset/")
            asked.add (r.field ("preset_name"));

    juce::StringArray expected;
    for (int step = 0; step < programChangeSteps; ++step)
        expected.add (steppedPresets[step % steppedPresets.size()]);
    EXPECT_EQ (asked.joinIntoString (", "), expected.joinIntoString (", "));
}

TEST (Vst3Store, TwoInstancesAwaitingOneDownloadBothLoadIt)
{
    LocalHttpServer server;
    qvtest::TempFolder served;
    serveDefault (served.folder);
    server.setDownloadFolder (served.folder);
    server.updateRoute ("presets/download_preset/", [] (Reply& r) { r.delayMs = 1000; });

    ChildHome home (server);
    ASSERT_EQ (exitCode (home.run ("two")), passed);
    EXPECT_EQ (downloadsOfDefault (server).size(), 1u);
}

TEST (Vst3Store, AFailedDownloadLeavesNothingAndIsAskedForAgain)
{
    LocalHttpServer server;
    qvtest::TempFolder served;
    serveDefault (served.folder);
    server.setDownloadFolder (served.folder);
    server.addOneShot ("presets/download_preset/", Reply::text ("<html>Not Found</html>", 404, "text/html"));
    server.addOneShot ("presets/download_preset/", Reply::text ("<html><body>Sign in</body></html>", 200, "text/html"));

    ChildHome home (server);
    ASSERT_EQ (exitCode (home.run ("failing")), passed);
    EXPECT_EQ (downloadsOfDefault (server).size(), 3u);
}

} // namespace Vst3StoreTestCases
