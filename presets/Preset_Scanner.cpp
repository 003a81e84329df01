/*
 * Runs the content scanner's batch job on a worker thread and lets it reach the processor only
 * through a queue of message-thread calls. The job pushes a MessageCall into Job::calls, posts the
 * scanner's messageCall and waits on callEnded, while performMessageThreadCalls drains that queue
 * on the message thread and skips calls the job already gave up on. The Job is held by shared_ptr
 * by both the scanner and the worker's lambda, so a job that outlives a timed-out stop still has
 * its state. Every wait polls the processor every pollMs and is bounded by getProcessorWaitMs.
 */
#include "presets/Preset_Scanner.h"

#include "core/AtomicFile.h"
#include "core/Constants.h"
#include "core/InternalPlugin.h"
#include "core/ShowMessage.h"
#include "platform/PlatformFolders.h"
#include "web/API_Adaptor.h"
#include "web/LocalFiles.h"
#include "core/ReplyValues.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace
{
    // Zero means no override; setProcessorWaitMs writes it from any thread and getProcessorWaitMs
    // reads it.
    std::atomic<int> processorWaitOverride { 0 };

    // One piece of work for the message thread, and what became of it.
    struct MessageCall
    {
        std::function<void (InternalPlugin&)> fn;
        // These flags are read and written only under Job::lock, so a call is either cancelled
        // before it starts or run to its end, never both.
        bool cancelled = false, running = false, done = false;
    };

    // A file below the data folder, as a path relative to it; empty for anything else.
    juce::String pathInDataFolder (const juce::File& file)
    {
        // Resolves against userDataFolder, so a file lying at Packs/A/x.fx inside that folder
        // gives "Packs/A/x.fx".
        return file.isAChildOf (userDataFolder) ? file.getRelativePathFrom (userDataFolder) : juce::String();
    }

    // Loads the whole source into memory, then writes it through writeFileAtomically; false when
    // the target is a folder, its parent can't be made, the source can't be read or the write
    // fails.
    bool copyAtomically (const juce::File& source, const juce::File& target)
    {
        if (target.isDirectory() || ! target.getParentDirectory().createDirectory().wasOk())
            return false;

        juce::MemoryBlock bytes;
        if (! source.loadFileAsData (bytes))
            return false;

        return writeFileAtomically (target, [&] (juce::OutputStream& out) { return out.write (bytes.getData(), bytes.getSize()); }).wasOk();
    }
} // namespace

//==============================================================================
// What the running job uses; shared with the scanner object, so a job that outlives it (a stop
// that timed out) still has everything and reaches the scanner only through withOwner.
struct Preset_Scanner::Job
{
    Job (Preset_Scanner* o, juce::String product) : owner (o), productName (std::move (product)) {}

    Preset_Scanner* owner;
    const juce::String productName;
    juce::File logFile, exportFolder;
    // Copied from the scanner's mode by startThread, so a running job keeps the mode it started
    // with.
    int mode = 0;
    // Set on the worker thread just before run(); null until then.
    WorkerThread::Control* control = nullptr;
    API_Adaptor client;

    // Guards calls and every MessageCall's flags; the message thread takes it too, in
    // performMessageThreadCalls.
    std::mutex lock;
    std::condition_variable callEnded;
    std::deque<std::shared_ptr<MessageCall>> calls;

    //==============================================================================
    bool shouldExit() const { return control->shouldExit(); }

    // Sleeps one poll; false when the job is to stop.
    bool pollPause()
    {
        juce::Thread::sleep (pollMs);
        return ! shouldExit();
    }

    // Runs fn with the processor on the message thread and waits for it, at most timeoutMs and
    // while the job may go on. False when it did not run (then it never will).
    bool onMessageThread (std::function<void (InternalPlugin&)> fn)
    {
        // Read once per call, so a changed override affects only later calls.
        const auto timeoutMs = getProcessorWaitMs();
        auto call = std::make_shared<MessageCall>();
        call->fn = std::move (fn);
        {
            const std::lock_guard<std::mutex> sl (lock);
            calls.push_back (call);
        }

        // When withOwner declines, the scanner is gone: nothing is posted and nothing is waited
        // for.
        if (! control->withOwner ([this] { owner->messageCall->post(); }))
            return false;

        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        std::unique_lock<std::mutex> sl (lock);
        while (! call->done)
        {
            // A call under way refers to the caller's locals: it is waited for to its end.
            if (! call->running && (shouldExit() || juce::Time::getMillisecondCounter() >= end))
            {
                // Set under the same lock the message thread holds when it marks a call running,
                // so this call will be dropped there rather than run after the caller's locals are
                // gone.
                call->cancelled = true;
                return false;
            }
            // Wakes on notify_all or every 20 ms, so a stop or the deadline is noticed even when
            // no call ends.
            callEnded.wait_for (sl, std::chrono::milliseconds (20));
        }
        return true;
    }

    // Whether the processor is neither loading nor saving (and, with downloads, its client
    // fetches nothing). Empty when the owner has gone.
    std::optional<bool> isIdle (bool withDownloads)
    {
        // Stays empty unless withOwner runs the lambda.
        std::optional<bool> idle;
        control->withOwner ([&] {
            auto& p = *owner->processor;
            idle = ! p.isLoading() && ! p.isSaving() && ! (withDownloads && p.apiAdaptor.isDownloading ({}));
        });
        return idle;
    }

    // Polls, at least once, until the processor is idle; false on stop or time-out.
    bool waitUntilIdle()
    {
        // One deadline for all polls; each poll sleeps pollMs first, so the first check comes 100
        // ms after the step that was asked for.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) getProcessorWaitMs();
        do
        {
            if (! pollPause())
                return false;
            const auto idle = isIdle (false);
            if (! idle.has_value())
                return false;
            if (*idle)
                return true;
        } while (juce::Time::getMillisecondCounter() < end);
        return false;
    }

    void logSkipped (const juce::String& what, const juce::String& name)
    {
        juce::Logger::writeToLog ("Content scanner: " + what + " of \"" + name + "\" did not finish in time; skipped");
    }

    //==============================================================================
    bool loadPresetAndWait (const juce::String& name)
    {
        // Four phases: hand the load to the message thread, see the processor turn busy, wait
        // until idle again, then settle.
        if (! onMessageThread ([name] (InternalPlugin& p) { p.loadPresetByName (name); }))
        {
            logSkipped ("the load", name);
            return false;
        }

        // The load has to start within 31 polls; otherwise nothing was loaded.
        bool started = false;
        // 31 polls of pollMs (100 ms) give the load about 3.1 s to make the processor busy; if it
        // never does, false is returned without a log entry.
        for (int i = 0; i < 31 && ! started; ++i)
        {
            if (! pollPause())
                return false;
            const auto idle = isIdle (false);
            if (! idle.has_value())
                return false;
            started = ! *idle;
        }
        if (! started)
            return false;

        if (! waitUntilIdle())
        {
            logSkipped ("the load", name);
            return false;
        }

        // Settle: 25 idle polls in a row with no download running.
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) getProcessorWaitMs();
        // With pollMs at 100 the settle takes at least 2.5 s; a busy poll drops the count back,
        // and the whole settle shares one getProcessorWaitMs deadline.
        for (int quiet = 0; quiet < 25;)
        {
            if (! pollPause() || juce::Time::getMillisecondCounter() >= end)
                return false;
            const auto idle = isIdle (true);
            if (! idle.has_value())
                return false;
            quiet = *idle ? quiet + 1 : 1;
        }
        return true;
    }

    void saveAndUploadPreset (bool upload)
    {
        // Each failing step logs and returns, so the upload is only asked for after the save has
        // been waited for.
        if (! onMessageThread ([] (InternalPlugin& p) { p.savePreset(); }))
            return logSkipped ("the save", "current preset");

        if (! waitUntilIdle())
            return logSkipped ("the save", "current preset");

        if (upload)
            onMessageThread ([] (InternalPlugin& p) {
                // Looks the file up by the current preset name and uploads only when it exists,
                // together with the processor's metadata tree.
                const auto file = p.findPresetFile (p.getPresetName());
                if (file.existsAsFile())
                    p.apiAdaptor.uploadPreset (p.getMetaTree(), file.getFullPathName());
            });
    }

    // The newest reply of the client for the endpoint stored after `since`; waits while the
    // client works on it (its own deadline bounds each request).
    ApiReply awaitReply (const juce::String& endpointPath, juce::uint32 since)
    {
        const auto url = API_Adaptor::endpoint (endpointPath);
        int idlePolls = 0;
        while (! shouldExit())
        {
            const auto reply = client.getCachedReply (url);
            // Only replies stored at or after since count; the signed difference stays right
            // across counter wrap, e.g. since 4294967290 and time 4 differ by 10.
            if (reply.time != 0 && (juce::int32) (reply.time - since) >= 0)
                return reply;

            // Counts consecutive 20 ms polls in which the client neither runs nor has queued
            // requests; after 21 of them (about 420 ms) an empty reply is returned.
            idlePolls = (! client.isThreadRunning() && client.requests.isEmpty()) ? idlePolls + 1 : 0;
            if (idlePolls > 20)
                break;
            juce::Thread::sleep (20);
        }
        return {};
    }

    // The current preset's server record and its asset's clip record: fetched here, handed to
    // the processor's client, whose reply handler merges them on the message thread.
    void refreshRecords()
    {
        juce::String name, product;
        int assetId = -1;
        bool owned = false;
        // Captures by reference, which holds because a call under way is always waited for to its
        // end; if it does not run, nothing is fetched.
        if (! onMessageThread ([&] (InternalPlugin& p) {
                const auto meta = p.getMetaTree();
                name = meta["name"].toString();
                if (name.isEmpty())
                    name = meta["preset_name"].toString();
                product = p.getName();
                assetId = p.getAssetId();
                owned = p.isCurrentPresetAvailable();
            }))
            return;

        // Empty replies (time 0, from a stop or an idle client) are dropped; others are stored in
        // the processor's client and announced with a change message.
        const auto handOver = [this] (const ApiReply& reply) {
            if (reply.time != 0)
                onMessageThread ([reply] (InternalPlugin& p) {
                    p.apiAdaptor.storeReply (reply.url, reply.text, reply.status);
                    p.apiAdaptor.sendChangeMessage();
                });
        };

        if (name.isNotEmpty())
        {
            // Taken just before the request, so an older cached reply for the same URL is not
            // taken for this one.
            const auto since = juce::Time::getMillisecondCounter();
            client.getPresetByName (name, product, false);
            handOver (awaitReply ("presets/get_preset/", since));
        }

        // A negative asset id means there is no clip to fetch.
        if (assetId >= 0 && ! shouldExit())
        {
            const auto since = juce::Time::getMillisecondCounter();
            client.getClipInfo (assetId, false, owned);
            handOver (awaitReply ("audioclip/get_audio_info/", since));
        }
    }

    //==============================================================================
    void refreshAllPresets()
    {
        struct Entry
        {
            juce::String name;
            double version;
        };
        juce::Array<Entry> entries;

        // A snapshot: loads and saves change the index while the job walks it.
        if (! onMessageThread ([&] (InternalPlugin& p) {
                for (auto entry : p.presetsTree)
                {
                    auto name = entry["name"].toString();
                    if (name.isEmpty())
                        name = entry["preset_name"].toString();
                    // An entry lacking an asset child gets an empty one here, on the message
                    // thread, while the snapshot is taken.
                    if (! entry.getChildWithName ("asset").isValid())
                        entry.appendChild (juce::ValueTree ("asset"), nullptr);
                    // A missing or unreadable product_version reads as 0.0, so that preset counts
                    // as older than 8 and is refreshed.
                    entries.add ({ name, replyDouble (entry["product_version"], 0.0) });
                }
            }))
            return;

        const auto n = entries.size();
        // k starts at 1 so progress ends at 100: with n = 4 it reads 25, 50, 75, 100.
        for (int k = 1; k <= n && ! shouldExit(); ++k)
        {
            const auto& entry = entries.getReference (k - 1);
            const auto progress = (double) k * 100.0 / (double) n;

            // The lookup deletes older duplicates of the name.
            onMessageThread ([name = entry.name] (InternalPlugin& p) { p.findPresetFile (name); });

            // Presets at version 8 or newer get only the lookup above.
            if (entry.version >= 8.0)
                continue;

            showMessage ("REFRESH - " + entry.name + " " + juce::String (progress, 1));
            // Appended to only when the log path is not a folder, the same rule the constructor
            // keeps.
            if (! logFile.isDirectory())
                logFile.appendText (":preset: " + entry.name + "\r\n", false, false, nullptr);

            if (entry.name.isEmpty())
                continue;

            // The load's result is not checked: the records refresh and the saves run either way.
            loadPresetAndWait (entry.name);
            refreshRecords();
            saveAndUploadPreset (true);
            saveAndUploadPreset (true);
        }
    }

    void downloadAllPackPresets()
    {
        // Passing *control lets a stop abort the request; with no answer, packs is invalid, has no
        // children and the loop does nothing.
        const auto reply = client.request (API_Adaptor::endpoint ("presets/list_packs/").withParameter ("product", productName), *control);
        const auto packs = reply.response.getChildWithName ("packs");

        for (const auto& pack : packs)
        {
            if (pack["name"].toString() == "User")
                continue;

            const auto presets = pack.getChildWithName ("presets");
            // Each property value of a pack's presets child is a preset name; the property names
            // only index them.
            for (int i = 0; i < presets.getNumProperties() && ! shouldExit(); ++i)
                loadPresetAndWait (presets[presets.getPropertyName (i)].toString());
        }
    }

    void exportPreset (const juce::String& name)
    {
        juce::String packValue, downloadLink;
        int assetId = -1;
        juce::File file;
        if (! onMessageThread ([&] (InternalPlugin& p) {
                // The record's pack defaults to "User" when the entry has none.
                packValue = p.getPresetEntry (name).getProperty ("pack", "User").toString();
                const auto asset = p.getPresetAssetTree (name);
                downloadLink = asset["download_link"].toString();
                assetId = replyInt (asset, "id", -1);
                file = p.findPresetFile (name);
            }))
            return;

        const auto relative = pathInDataFolder (file);
        // The pack is the name of the folder holding the file; files outside the data folder,
        // missing, or lying in a folder named like the product or "User" are not exported.
        const auto pack = file.getParentDirectory().getFileName();
        if (relative.isEmpty() || ! file.existsAsFile() || pack.isEmpty() || pack == productName || pack == "User")
            return;

        const auto packFolder = exportFolder.getChildFile (productFolderName()).getChildFile (pack);
        const auto target = packFolder.getChildFile (relative);
        // An existing target is left as it is, so repeated runs copy only what is new.
        if (target.existsAsFile())
            return;

        // When the record names another pack, the preset is loaded and its loaded metadata read
        // again; if that still differs, the folder's name is written into the record and saved
        // before copying.
        if (packValue.isEmpty() || packValue != pack)
        {
            loadPresetAndWait (name);
            onMessageThread ([&] (InternalPlugin& p) { packValue = p.getMetaTree().getProperty ("pack", "User").toString(); });

            if (packValue.isEmpty() || packValue != pack)
            {
                // The record is made to name the folder the preset lies in.
                if (! onMessageThread ([&] (InternalPlugin& p) {
                        p.getMetaTree().setProperty ("pack", pack, nullptr);
                        p.savePreset();
                    }))
                    return logSkipped ("the save", name);
                waitUntilIdle();
            }
        }

        if (shouldExit())
            return;
        // A failed copy is not reported, and the clip step below still runs.
        copyAtomically (file, target);

        const auto local = downloadLink.isNotEmpty() ? localFileForUrl (juce::URL (downloadLink)) : juce::File();
        // With no local copy of the clip, only its links are asked for and the copy below is
        // skipped.
        if ((local == juce::File() || ! local.existsAsFile()) && assetId >= 0)
            client.fetchClipLinks (assetId, {}); // the clip is exported by a later run

        const auto localRelative = pathInDataFolder (local);
        if (local.existsAsFile() && localRelative.isNotEmpty())
        {
            // The clip keeps, inside the pack folder, its path relative to the data folder.
            const auto assetTarget = packFolder.getChildFile (localRelative);
            if (! assetTarget.existsAsFile())
                copyAtomically (local, assetTarget);
        }
    }

    void exportAllPacks()
    {
        // Pack names and their preset names are read in one message-thread call, then exported one
        // preset at a time.
        juce::Array<std::pair<juce::String, juce::StringArray>> packs;
        if (! onMessageThread ([&] (InternalPlugin& p) {
                for (const auto& pack : p.getPresetTree())
                {
                    const auto packName = pack["name"].toString();
                    if (packName != "User")
                        packs.add ({ packName, p.getPackPresetNames (packName) });
                }
            }))
            return;

        for (const auto& [packName, names] : packs)
            for (int i = 0; i < names.size() && ! shouldExit(); ++i)
            {
                // Progress is i*100/size, so it starts at 0 and stays below 100: with 4 names it
                // shows 0, 25, 50, 75.
                showMessage ("EXPORT - " + packName + " : " + names[i] + " "
                             + juce::String ((double) i * 100.0 / (double) names.size(), 1) + "%");
                exportPreset (names[i]);
            }

        // A stopped job writes no zips.
        if (! shouldExit())
            zipPackFolder();
    }

    void zipPackFolder()
    {
        const auto productFolder = exportFolder.getChildFile (productFolderName());
        productFolder.createDirectory();

        // Each direct subfolder is one pack; its files go at compression level 9, with paths
        // relative to it, into a sibling named after it with ".zip", and a failed write is logged
        // while the next pack is still zipped.
        for (const auto& folder : productFolder.findChildFiles (juce::File::findDirectories, false))
        {
            juce::ZipFile::Builder builder;
            for (const auto& file : folder.findChildFiles (juce::File::findFiles, true))
                builder.addFile (file, 9, file.getRelativePathFrom (folder));

            const auto zip = productFolder.getChildFile (folder.getFileName() + ".zip");
            const auto written = writeFileAtomically (zip, [&] (juce::OutputStream& out) { return builder.writeToStream (out, nullptr); });
            if (written.failed())
                juce::Logger::writeToLog ("Content scanner: " + zip.getFileName() + " not written: " + written.getErrorMessage());
        }
    }

    // "My Synth" becomes "My_Synth"; exports and zipping both use this, so they name the same
    // folder.
    juce::String productFolderName() const { return productName.replace (" ", "_"); }

    void run()
    {
        // Any other mode does nothing.
        switch (mode)
        {
            case 0: refreshRecords(); break;
            case 1: refreshAllPresets(); break;
            case 2: downloadAllPackPresets(); break;
            case 3:
            {
                juce::String name;
                // Mode 3 reads the current preset's name first; the export is skipped when that
                // read does not run.
                if (onMessageThread ([&] (InternalPlugin& p) { name = p.getPresetName(); }))
                    exportPreset (name);
                break;
            }
            case 4: exportAllPacks(); break;
            default: break;
        }
    }
};

//==============================================================================
Preset_Scanner::Preset_Scanner (InternalPlugin* p)
    : logFile (getLogFile()), exportFolder (getExportFolder()), processor (p)
{
    // Every scanner starts the log afresh; a folder in its place is the user's and stays.
    if (! logFile.isDirectory() && logFile.getParentDirectory().createDirectory().wasOk())
        writeFileAtomically (logFile, [] (juce::OutputStream&) { return true; });

    // The job takes the processor's name, the log file and the export folder now, so it needs no
    // scanner field for them later.
    job = std::make_shared<Job> (this, processor->getName());
    job->logFile = logFile;
    job->exportFolder = exportFolder;
    // Each post drains the whole queue, so several posts for calls already run find it empty and
    // return.
    messageCall = std::make_unique<PostedCall> ([this] { performMessageThreadCalls(); });
}

Preset_Scanner::~Preset_Scanner()
{
    // Waits at most stopWaitMs; a job still running keeps its shared Job and ends on its own.
    if (! worker.stopAndDetach (stopWaitMs))
        juce::Logger::writeToLog ("Content scanner: the job did not stop in time and ends on its own");

    // Released only after the worker has been stopped or detached.
    messageCall.reset();
}

int Preset_Scanner::getProcessorWaitMs()
{
    const auto ms = processorWaitOverride.load();
    // Zero or negative falls back: setProcessorWaitMs (200) gives 200, setProcessorWaitMs (0)
    // gives 60000.
    return ms > 0 ? ms : processorWaitMs;
}

void Preset_Scanner::setProcessorWaitMs (int ms)
{
    processorWaitOverride = ms;
}

juce::File Preset_Scanner::getExportFolder()
{
    return platform::getDesktopFolder().getChildFile ("pack_installers" + juce::String::charToString ((juce::juce_wchar) 0x2069));
}

juce::File Preset_Scanner::getLogFile()
{
    return platform::getDesktopFolder().getChildFile ("broken clip list.txt");
}

bool Preset_Scanner::startThread()
{
    // Copying mode here fixes it for this run; the lambda's shared_ptr keeps the Job alive however
    // long the thread outlives the scanner.
    job->mode = mode;
    auto shared = job;
    return worker.start ([shared] (WorkerThread::Control& control) {
        // Set on the worker thread before run(), so every Job method using control sees it.
        shared->control = &control;
        shared->run();
    });
}

void Preset_Scanner::performMessageThreadCalls()
{
    for (;;)
    {
        std::shared_ptr<MessageCall> call;
        {
            // A call is popped and marked running under the job's lock, so a job giving up at the
            // same moment either sees it running and waits, or cancels it and it is skipped here.
            const std::lock_guard<std::mutex> sl (job->lock);
            if (job->calls.empty())
                return;
            call = job->calls.front();
            job->calls.pop_front();
            if (call->cancelled)
                continue;
            call->running = true;
        }

        // Run outside the lock, so the waiting job can still wake every 20 ms and check its flags.
        call->fn (*processor);

        {
            const std::lock_guard<std::mutex> sl (job->lock);
            // done is set under the lock before notify_all, so the waiter cannot miss it between
            // its check and its wait.
            call->done = true;
        }
        job->callEnded.notify_all();
    }
}
