/*
 * A client for a web store's HTTP service that builds each endpoint from one process-wide base
 * address, and either sends it at once on the calling thread through performPost or queues it for
 * a worker thread that takes one request per start. Every finished request becomes an ApiReply in
 * a locked cache that keeps one reply per address without its parameters; owners hear of it
 * through change messages and read it with getCachedReply or snapshotReplies. A 100 ms timer
 * restarts the worker while requests wait and purges stale replies once it is idle. Downloads
 * leave the queue for DownloadSlots, and the crash log goes up on a thread of its own.
 * API_Adaptor_Deleting deletes itself once nothing is left to do.
 */
#include "web/API_Adaptor.h"

#include "core/Constants.h"
#include "core/InternalPlugin.h"
#include "core/ShowMessage.h"
#include "web/JsonToJuceReader.h"
#include "web/LocalFiles.h"
#include "core/ReplyValues.h"
#include "web/TransferDeadline.h"

#include <limits>

namespace
{
    // The address every endpoint is built on, shared by all clients in the process; the spin lock
    // guards reads and writes from any thread.
    struct BaseUrl
    {
        juce::SpinLock lock;
        // Replaced by setBaseUrl; an empty address makes each sending method return at once with
        // an empty result.
        juce::String address { "https://api.quenford.example/" };
    };

    // A function-local static, so it is built on first use and that construction is thread-safe
    // under C++11 rules.
    BaseUrl& baseUrl()
    {
        static BaseUrl b;
        return b;
    }

    // Taken by the client whose upload runs; given back when that upload is stopped before it
    // ended, so that a later client sends the log instead.
    std::atomic<bool> crashLogTaken { false };
    // Set by the first startSession call in the process, so a session is reported once however
    // many clients exist.
    std::atomic<bool> sessionStarted { false };

    // The address with its parameters: the key for spotting a request that is already queued, and
    // the key for removeReply.
    juce::String fullForm (const juce::URL& url) { return url.toString (true); }
    // The address without its parameters: the cache key, so two searches that differ only by page
    // share one slot.
    juce::String addressForm (const juce::URL& url) { return url.toString (false); }

    // The name the platform reports with " (64)" appended, sent with sessions and crash logs.
    juce::String operatingSystem() { return juce::SystemStats::getOperatingSystemName() + " (64)"; }
    // Sent as the version with sessions and crash logs.
    const juce::String versionText { "8.28" };

    // The signed-in user's store identifier; -1 when nobody is signed in.
    int userId() { return replyInt (userDataHandle, "id", -1); }

    // The signed-in user's e-mail; empty when nobody is signed in (no address, or the
    // placeholder that stands for nobody).
    juce::String signedInEmail()
    {
        const auto email = userDataHandle.getProperty ("email").toString();
        return email == anonymousEmail ? juce::String() : email;
    }

    // A tempo bound as the store reads it: at most six significant digits, no trailing zeros.
    juce::String tempoText (float bpm)
    {
        // Zeroed so the text is terminated whatever snprintf writes, and 32 bytes hold any "%g"
        // output of a float.
        char text[32] = {};
        // "%g" uses six significant digits and drops trailing zeros: 120.0f gives "120", 123.4567f
        // gives "123.457".
        std::snprintf (text, sizeof (text), "%g", (double) bpm);
        return text;
    }

    // Its presence when a client is built triggers the upload, and uploadCrashLog deletes it once
    // the server has it.
    juce::File crashLogFile() { return userDataFolder.getChildFile ("crashLog"); }

    // Drops the three-character prefix only when the name starts with it, and returns any other
    // name as it is.
    juce::String withoutBrand (const juce::String& productName)
    {
        return productName.startsWith ("QV ") ? productName.substring (3) : productName;
    }

    // A server's reply read into tree. An empty text (what a failed request leaves) reads as
    // JSON's nothing, but it is no reply.
    bool readReply (const juce::String& text, juce::ValueTree& tree)
    {
        // A text of only whitespace is rejected too, before the parser is called.
        return text.trim().isNotEmpty() && JsonToJuceReader().parse (text, tree);
    }

    // What the product shows of a refusal: the server's own error text and nothing else, so
    // that no record in the body of a non-2xx reply is merged, bought or saved.
    juce::ValueTree serverErrorTextOf (const juce::ValueTree& body)
    {
        // Keeps the type of the body, so callers that check the type still see the one they asked
        // for.
        juce::ValueTree kept (body.getType());
        // Only scalar values are copied, and as strings, so a nested object or array under either
        // key is dropped.
        for (const auto* key : { "error_message", "errorMessage" })
            if (body.hasProperty (key) && ! body[key].isObject() && ! body[key].isArray())
                kept.setProperty (key, body[key].toString(), nullptr);
        return kept;
    }
} // namespace

//==============================================================================
API_Adaptor::API_Adaptor()
{
    // A log left by an earlier run is sent as soon as any client exists; sendCrashLog makes sure
    // only one client uploads it.
    if (crashLogFile().existsAsFile())
        sendCrashLog();
}

// Stops everything within one shared time bound, so the host's thread waits at most about
// workerStopWaitMs in total.
API_Adaptor::~API_Adaptor()
{
    // Stopped first, so no tick restarts the worker while it is being stopped.
    stopTimer();

    // Abort the request, the crash-log upload and the downloads in flight together, so the host
    // is held for one bound at most; a job that still does not return is left to finish alone.
    downloads.signalStopAll();
    crashLogWorker.signalStop();
    const auto start = juce::Time::getMillisecondCounter();
    // The part of the bound still left: if the bound were 1000 ms and the worker took 700, the
    // crash-log thread gets 300 and the downloads get what remains after that, never below 0.
    const auto left = [start] { return juce::jmax (0, workerStopWaitMs - (int) (juce::Time::getMillisecondCounter() - start)); };
    // Detached when it overruns, so the job finishes on its own instead of blocking the
    // destructor.
    const bool workerEnded = worker.stopAndDetach (workerStopWaitMs);
    const bool crashLogEnded = crashLogWorker.stopAndDetach (left());

    if (! downloads.stopAll (left()) || ! workerEnded || ! crashLogEnded)
        juce::Logger::writeToLog ("API connection: a transfer did not stop in time and finishes on its own");

    // Clears the weak-reference master, so a callback that holds a weak reference to this client,
    // such as the delete queued by API_Adaptor_Deleting, sees null from here on.
    masterReference.clear();
}

// Stored as given, so a caller that wants it checked passes it through usableBaseAddress first.
void API_Adaptor::setBaseUrl (const juce::String& address)
{
    auto& b = baseUrl();
    const juce::SpinLock::ScopedLockType sl (b.lock);
    b.address = address;
}

juce::String API_Adaptor::getBaseUrl()
{
    auto& b = baseUrl();
    const juce::SpinLock::ScopedLockType sl (b.lock);
    return b.address;
}

juce::String API_Adaptor::usableBaseAddress (const juce::String& address)
{
    auto text = address.trim();
    const juce::URL url (text);

    if (! (text.startsWith ("http://") || text.startsWith ("https://")) || url.getDomain().isEmpty()
        || text.containsAnyOf ("?# \t\r\n"))
        return {};

    return text.endsWithChar ('/') ? text : text + "/";
}

// Plain string concatenation, which depends on the base ending with '/' as usableBaseAddress
// ensures.
juce::URL API_Adaptor::endpoint (const juce::String& path)
{
    return juce::URL (getBaseUrl() + path);
}

// Falls back to the placeholder only when the property is missing altogether; an empty property
// comes back empty.
juce::String API_Adaptor::getUserEmail()
{
    const auto email = userDataHandle.getProperty ("email");
    return email.isVoid() ? anonymousEmail : email.toString();
}

//==============================================================================
void API_Adaptor::enqueueRequest (const juce::URL& url, int type, const juce::String& tag)
{
    // With no base address nothing is queued, so no worker ever starts.
    if (getBaseUrl().isEmpty())
        return;

    const auto form = fullForm (url);

    // Drops a request whose full address, parameters included, is already waiting; a tag that
    // differs does not make it a new request.
    for (int i = requests.size(); --i >= 0;)
        if (fullForm (requests[i].url) == form)
            return;

    requests.add ({ url, type, tag });

    // While the worker runs, the timer takes over and starts it again for this request once it is
    // idle.
    if (isThreadRunning())
        startTimer (100);
    else
        startThread();
}

// Each worker start runs performNextRequest once, so one request is taken per start and the 100 ms
// timer drains the rest.
void API_Adaptor::startThread()
{
    // The timer restarts the worker while requests wait; it stops itself once the worker is idle.
    if (worker.start ([this] (WorkerThread::Control& control) { performNextRequest (control, this); }))
        startTimer (100);
}

bool API_Adaptor::isThreadRunning() const
{
    return worker.isRunning();
}

// Signals first and then waits at most timeoutMs; returns false when the worker has not ended by
// then.
bool API_Adaptor::stopThread (int timeoutMs)
{
    worker.signalStop();
    return worker.waitForExit (timeoutMs);
}

// With wait set, blocks the calling thread for the whole exchange; otherwise queues a plain
// request and returns an empty reply at once.
ApiReply API_Adaptor::request (const juce::URL& url, bool wait)
{
    if (getBaseUrl().isEmpty())
        return {};

    if (! wait)
    {
        enqueueRequest (url, 1, {});
        return {};
    }

    // The reply made from this request's own text: another one may have been stored meanwhile,
    // and a text beginning with "file" is not stored at all.
    auto reply = fetchReply (url);
    if (! reply.text.startsWith ("file"))
        cacheReply (reply);

    // Sent even for a failed request, so owners also see a reply that came back as an error.
    sendChangeMessage();
    return reply;
}

// The worker's variant: the control lets a stop cut the transfer short, and a stop seen after the
// transfer stores and announces nothing.
ApiReply API_Adaptor::request (const juce::URL& url, WorkerThread::Control& control)
{
    if (getBaseUrl().isEmpty() || control.shouldExit())
        return {};

    const auto result = performPost (url, 5000, &control);
    if (control.shouldExit())
        return {};

    auto reply = makeReply (url, result.text, result.status);
    if (! reply.text.startsWith ("file"))
        cacheReply (reply);

    sendChangeMessage();
    return reply;
}

// Blocks the calling thread and neither stores nor announces the reply.
ApiReply API_Adaptor::fetchReply (const juce::URL& url)
{
    const auto result = performPost (url, 5000, nullptr);
    return makeReply (url, result.text, result.status);
}

// Turns raw text and status into a reply; a text that starts with "file" is kept as it is and
// never parsed.
ApiReply API_Adaptor::makeReply (const juce::URL& url, const juce::String& text, int status)
{
    ApiReply reply;
    reply.url = url;
    reply.text = text;
    reply.status = status;
    if (! text.startsWith ("file"))
        reply.parsed = readReply (text, reply.response);

    // A refusal is a failed request whatever its body looks like.
    if (! reply.succeeded())
    {
        reply.response = serverErrorTextOf (reply.response);
        reply.parsed = false;
    }

    // The time purgeOldReplies measures the reply's age from.
    reply.time = juce::Time::getMillisecondCounter();
    return reply;
}

// Used by the worker: it caches the reply but sends no change message, which performNextRequest
// sends itself.
void API_Adaptor::storeReply (const juce::URL& url, const juce::String& text, int status)
{
    if (text.startsWith ("file"))
        return;

    cacheReply (makeReply (url, text, status));
}

// Replaces any earlier reply to the same address without parameters, so the cache holds at most
// one reply per endpoint, the latest.
void API_Adaptor::cacheReply (const ApiReply& reply)
{
    const auto form = addressForm (reply.url);
    {
        const juce::ScopedLock sl (replies.getLock());
        for (int i = replies.size(); --i >= 0;)
            if (addressForm (replies.getReference (i).url) == form)
                replies.remove (i);

        replies.add (reply);
    }
}

// Matches on the address without parameters, so it returns the latest reply to that endpoint
// whatever its parameters were.
ApiReply API_Adaptor::getCachedReply (const juce::URL& url) const
{
    const auto form = addressForm (url);
    const juce::ScopedLock sl (replies.getLock());

    for (int i = replies.size(); --i >= 0;)
        if (addressForm (replies.getReference (i).url) == form)
            return replies.getReference (i);

    return {};
}

// Matches the full address, parameters included, unlike caching and lookup, so a reply is removed
// only when its parameters match too.
void API_Adaptor::removeReply (const ApiReply& reply)
{
    const auto form = fullForm (reply.url);
    const juce::ScopedLock sl (replies.getLock());

    for (int i = replies.size(); --i >= 0;)
        if (fullForm (replies.getReference (i).url) == form)
            replies.remove (i);
}

void API_Adaptor::purgeOldReplies()
{
    const auto now = juce::Time::getMillisecondCounter();
    const juce::ScopedLock sl (replies.getLock());

    // The unsigned subtraction survives the millisecond counter wrapping: a reply stamped 5 ms
    // before the wrap is read 10 ms after it as 15 ms old, and is only removed once it is more
    // than 5000 ms old.
    for (int i = replies.size(); --i >= 0;)
        if ((juce::uint32) (now - replies.getReference (i).time) > 5000u)
            replies.remove (i);
}

juce::Array<ApiReply> API_Adaptor::snapshotReplies()
{
    // Stale replies are purged here only once ten or more are stored; below that the copy may
    // include old ones.
    if (replies.size() >= 10)
        purgeOldReplies();
    const juce::ScopedLock sl (replies.getLock());
    // A copy taken under the lock, so the caller can walk it while the worker keeps storing
    // replies.
    return juce::Array<ApiReply> (replies.begin(), replies.size());
}

bool API_Adaptor::isDownloading (const juce::String& path) const
{
    return downloads.isDownloading (path);
}

// A download counts as pending while it waits in the queue and while DownloadSlots runs it; an
// empty path matches any download.
bool API_Adaptor::isDownloadPending (const juce::String& path) const
{
    {
        const juce::ScopedLock sl (requests.getLock());
        for (const auto& r : requests)
            if (r.type == downloadRequest && (path.isEmpty() || r.tag == path))
                return true;
    }
    return downloads.isDownloading (path);
}

void API_Adaptor::queueDownload (const juce::URL& url, const juce::String& targetPath)
{
    // Only absolute targets are accepted: a relative path would resolve against whatever the
    // working folder happens to be.
    if (targetPath.isEmpty() || ! juce::File::isAbsolutePath (targetPath))
        return;

    // An empty file is what an interrupted download of an older version left: it counts as missing.
    const juce::File target (targetPath);
    // Also skipped when the same target is already queued or running, so one file is never fetched
    // twice at once.
    if ((target.existsAsFile() && target.getSize() > 0) || isDownloadPending (targetPath))
        return;

    // The folder is created when the download is queued, so a target that cannot be written is
    // turned away here, before anything is fetched.
    const auto folder = target.getParentDirectory().createDirectory();
    if (folder.failed())
    {
        juce::Logger::writeToLog ("Download not queued: " + folder.getErrorMessage());
        return;
    }

    // The target path travels as the request's tag, which is how isDownloadPending matches it and
    // how the worker hands it to DownloadSlots.
    enqueueRequest (url, downloadRequest, targetPath);
}

void API_Adaptor::downloadToCache (const juce::URL& url)
{
    if (url.isEmpty())
        return;

    // A default File from localFileForUrl means the address has no local place, and then nothing
    // is queued.
    const auto target = localFileForUrl (url);
    if (target != juce::File())
        queueDownload (url, target.getFullPathName());
}

void API_Adaptor::setDownloadLimits (const DownloadSlots::Limits& limits)
{
    downloads.setLimits (limits);
}

// Announces the end of a download: the reply carries the target's path as its text and a status of
// 200, or a status of 0 and the error text when the download failed.
void API_Adaptor::downloadFinished (const DownloadSlots::Outcome& outcome)
{
    // A failed download is stored too, marked as an error, so the owner hears of it and skips it.
    // The text names the target either way: the owner frees what waited for it.
    auto reply = makeReply (juce::URL (outcome.target), outcome.target.getFullPathName(), 200);
    if (outcome.error.isNotEmpty())
    {
        reply.response.setProperty ("error_message", outcome.error, nullptr);
        reply.status = 0;
    }

    cacheReply (reply);
    // Progress is reset once any download ends.
    downloadProgress = 0;
    sendChangeMessage();
}

//==============================================================================
API_Adaptor::PostResult API_Adaptor::performPost (const juce::URL& url, int connectionTimeoutMs, WorkerThread::Control* control, bool post)
{
    PostResult result;
    if (! isWebAddress (url))
        return result;

    juce::WebInputStream stream (url, post);
    // Five redirects at most, so a redirect loop ends as a failure.
    stream.withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (5);

    // A trickling server would otherwise hold the thread for ever.
    TransferDeadline deadline ([&stream] { stream.cancel(); });

    // Set by the abort step, which runs under the control's abort lock; read after the step has
    // been cleared under the same lock.
    bool aborted = false;
    // The abort step lets a stop from another thread cancel the stream; if the control refuses it
    // (a stop is already under way), nothing is sent.
    if (control != nullptr && ! control->setAbort ([&stream, &aborted] {
            aborted = true;
            stream.cancel();
        }))
        return result;

    // The whole transfer is bounded at twice the connection timeout: 5000 ms allows 10000 ms
    // before the stream is cancelled.
    deadline.setDeadline (2 * connectionTimeoutMs);

    bool tooLong = false;
    if (stream.connect (nullptr) && ! stream.isError())
    {
        result.status = stream.getStatusCode();

        juce::MemoryOutputStream text;
        // Read in 64 KiB chunks; the buffer lives on the heap so a worker's stack stays small.
        juce::HeapBlock<char> buffer (65536);
        for (;;)
        {
            const auto n = stream.read (buffer, 65536);
            if (n <= 0)
                break;
            // Checked before writing, so a reply over maxReplyBytes is dropped whole, never kept
            // cut off at the cap.
            if ((juce::int64) text.getDataSize() + n > maxReplyBytes)
            {
                tooLong = true;
                break;
            }
            text.write (buffer, (size_t) n);
        }

        // Complete only when the stream reached its end without error: a stream that stopped early
        // is not exhausted.
        result.complete = ! tooLong && ! stream.isError() && stream.isExhausted();
        if (! tooLong)
            result.text = text.toUTF8();
    }

    if (control != nullptr)
    {
        // Cleared before aborted is read, so the abort step can no longer run and write it while
        // it is being read.
        control->setAbort (nullptr);
        result.complete = result.complete && ! aborted;
    }

    // A reply cut short (by the deadline, the cap or the connection) is a failure, not a
    // shorter reply.
    if (deadline.hasExpired())
        result.complete = false;
    // Callers can rely on an incomplete result always carrying empty text and a status of 0.
    if (! result.complete)
    {
        result.text = {};
        result.status = 0;
    }

    return result;
}

// Runs once per worker start: it takes the oldest request, performs it, and announces the result;
// it reaches the client only through owner, and only inside control.withOwner.
void API_Adaptor::performNextRequest (WorkerThread::Control& control, API_Adaptor* owner)
{
    ApiRequest next;
    bool found = false;
    control.withOwner ([&] {
        const juce::ScopedLock sl (owner->requests.getLock());
        if (! owner->requests.isEmpty())
        {
            // Oldest first: requests are taken in the order enqueueRequest added them.
            next = owner->requests.getReference (0);

            // A download is handed over before it leaves the queue, so that it counts as pending
            // throughout.
            if (next.type == downloadRequest && ! control.shouldExit())
                owner->downloads.add (next.url, juce::File::isAbsolutePath (next.tag) ? juce::File (next.tag) : juce::File());

            owner->requests.remove (0);
            found = true;
        }
    });

    if (! found)
        return;

    switch (next.type)
    {
        case 1:
        case 4:
        {
            // Type 4 is the long request: a connection timeout of 150000 ms and so a transfer
            // bound of 300000 ms, against 6000 and 12000 ms for type 1.
            const bool isLong = next.type == 4;
            if (isLong)
                control.withOwner ([&] { owner->longRequestRunning = true; });

            const auto result = performPost (next.url, isLong ? 150000 : 6000, &control);

            control.withOwner ([&] {
                if (isLong)
                    owner->longRequestRunning = false;
                // A stop that came during the transfer discards its result, so a stopped search
                // cannot overwrite the reply of the one that replaced it.
                if (! control.shouldExit())
                    owner->storeReply (next.url, result.text, result.status);
            });
            break;
        }

        // Nothing more to do: DownloadSlots already has it and reports through downloadFinished.
        case downloadRequest: // handed over above
            break;

        default:
            break;
    }

    // Sent for every request taken, including downloads and request types that do nothing.
    control.withOwner ([&] {
        if (! control.shouldExit())
            owner->sendChangeMessage();
    });
}

// Polls every 100 ms while the worker runs, and hands over to handleIdle only once the worker has
// ended.
void API_Adaptor::timerCallback()
{
    if (isThreadRunning())
        return;

    stopTimer();
    handleIdle();
}

// Restarts the worker for the next waiting request, which then restarts this timer, so the queue
// drains one request per worker start.
void API_Adaptor::handleIdle()
{
    if (requests.size() > 0)
        startThread();

    purgeOldReplies();
}

//==============================================================================
ApiReply API_Adaptor::getPresetByName (const juce::String& presetName, const juce::String& productName, bool wait)
{
    // The user's e-mail goes along only when one is set and it is not the placeholder for nobody.
    auto url = endpoint ("presets/get_preset/")
                   .withParameter ("preset_name", presetName)
                   .withParameter ("product_name", productName);

    const auto email = getUserEmail();
    if (email.isNotEmpty() && email != anonymousEmail)
        url = url.withParameter ("user_email", email);

    return request (url, wait);
}

ApiReply API_Adaptor::getPresetById (int presetId)
{
    auto url = endpoint ("presets/get_preset/").withParameter ("preset_id", juce::String (presetId));

    const auto email = getUserEmail();
    if (email.isNotEmpty() && email != anonymousEmail)
        url = url.withParameter ("user_email", email);

    // Always queued, so the reply arrives later through the cache.
    return request (url, false);
}

ApiReply API_Adaptor::listPacks (const juce::String& productName)
{
    // The brand prefix is removed from the product name before it is sent.
    return request (endpoint ("presets/list_packs/").withParameter ("product", withoutBrand (productName)), false);
}

void API_Adaptor::getPackByName (const juce::String& productName, const juce::String& packName)
{
    // Queued with enqueueRequest's default type and tag.
    enqueueRequest (endpoint ("presets/get_pack/").withParameter ("product_name", productName).withParameter ("pack_name", packName));
}

void API_Adaptor::getPackById (int packId)
{
    enqueueRequest (endpoint ("presets/get_pack/").withParameter ("pack_id", juce::String (packId)));
}

// Blocks the calling thread for the exchange and throws away whatever the server answers.
void API_Adaptor::addPresetToPack (int presetId, int packId)
{
    if (getBaseUrl().isEmpty())
        return;

    performPost (endpoint ("presets/add_preset_to_pack/")
                     .withParameter ("preset_id", juce::String (presetId))
                     .withParameter ("pack_id", juce::String (packId)),
                 4000, nullptr);
}

void API_Adaptor::uploadPreset (juce::ValueTree preset, const juce::String& presetFilePath)
{
    // The version goes as text with two decimals.
    if (preset.isValid())
        preset.setProperty ("product_version", juce::String (productVersion, 2), nullptr);

    auto url = endpoint ("presets/upload_preset/");
    // Every other property becomes a parameter; "state" and "owned" in any letter case, unnamed
    // properties and empty values are left out.
    for (int i = 0; i < preset.getNumProperties(); ++i)
    {
        const auto name = preset.getPropertyName (i).toString();
        const auto value = preset.getProperty (name).toString();
        if (name.equalsIgnoreCase ("state") || name.equalsIgnoreCase ("owned") || name.isEmpty() || value.isEmpty())
            continue;
        url = url.withParameter (name, value);
    }

    // An "asset" child with an id sends that id as the audio clip; -1 means there is none.
    const auto assetId = replyInt (preset.getChildWithName ("asset"), "id", -1);
    if (assetId != -1)
        url = url.withParameter ("audio_clip", juce::String (assetId));

    // A relative path uploads a default File rather than one resolved against the working folder.
    const auto file = juce::File::isAbsolutePath (presetFilePath) ? juce::File (presetFilePath) : juce::File();
    url = url.withFileToUpload ("preset_file", file, "txt")
              .withParameter ("user_email", userDataHandle.getProperty ("email").toString());

    // Queued, so the upload runs later on the worker and its reply reaches owners through the
    // cache.
    request (url, false);
}

void API_Adaptor::downloadPreset (const juce::String& presetName, const juce::String& productName)
{
    const auto url = presetDownloadUrl (presetName, productName);
    // Queued only when the address maps to a local file; the product name loses its brand prefix
    // inside presetDownloadUrl.
    const auto target = localFileForUrl (url);
    if (target != juce::File())
        queueDownload (url, target.getFullPathName());
}

void API_Adaptor::downloadPluginPreset (const juce::String& presetName, InternalPlugin& processor)
{
    downloadPreset (presetName, processor.getName());
}

ApiReply API_Adaptor::getClipInfo (int clipId, bool wait, bool ownedOnly)
{
    // A negative id or an empty base address returns an empty reply without sending anything.
    if (clipId < 0 || getBaseUrl().isEmpty())
        return {};

    auto url = endpoint ("audioclip/get_audio_info/").withParameter ("id", juce::String (clipId));
    if (ownedOnly)
        url = url.withParameter ("owned", "1");

    // Sent when set even if it is the placeholder for nobody, unlike getPresetByName.
    const auto email = userDataHandle.getProperty ("email").toString();
    if (email.isNotEmpty())
        url = url.withParameter ("email", email);

    if (! wait)
    {
        enqueueRequest (url, 1, {});
        return {};
    }

    // This request's own reply: another one to the same address may be stored meanwhile.
    const auto result = performPost (url, 3000, nullptr);
    auto reply = makeReply (url, result.text, result.status);
    if (! reply.text.startsWith ("file"))
        cacheReply (reply);
    sendChangeMessage();
    return reply;
}

// Blocks the calling thread and returns the parsed body, or an empty "response" tree when the
// reply text starts with "file".
juce::ValueTree API_Adaptor::getClipInfoByFile (const juce::String& fileName, const juce::String& packName)
{
    if (fileName.isEmpty() || getBaseUrl().isEmpty())
        return {};

    auto url = endpoint ("audioclip/get_audio_info/");
    if (packName.isNotEmpty())
        url = url.withParameter ("pack", packName);
    if (userDataHandle.hasProperty ("email"))
        url = url.withParameter ("email", userDataHandle.getProperty ("email").toString());
    url = url.withParameter ("filename", fileName);

    const auto result = performPost (url, 3000, nullptr);
    const auto reply = makeReply (url, result.text, result.status);
    if (! reply.text.startsWith ("file"))
        cacheReply (reply);
    sendChangeMessage();
    return reply.text.startsWith ("file") ? juce::ValueTree ("response") : reply.response;
}

// Blocks the calling thread to look the clip up, then queues a download of its link into the local
// cache.
void API_Adaptor::fetchClipLinks (int clipId, const juce::String& packName)
{
    if (getBaseUrl().isEmpty())
        return;

    auto url = endpoint ("audioclip/get_audio_info/").withParameter ("id", juce::String (clipId));
    if (userDataHandle.hasProperty ("email"))
        url = url.withParameter ("email", userDataHandle.getProperty ("email").toString());
    if (packName.isNotEmpty())
        url = url.withParameter ("pack", packName);

    // A refused or unreadable reply comes back without either link, and then nothing is
    // downloaded.
    const auto record = postAndParse (url, 10000, "resp");

    juce::String link;
    // The full download link is preferred; the preview is the fallback.
    if (record.hasProperty ("download_link"))
        link = record["download_link"].toString();
    else if (record.hasProperty ("preview_link"))
        link = record["preview_link"].toString();

    if (link.isNotEmpty())
        downloadToCache (juce::URL (link));
}

void API_Adaptor::getPackInfoByName (const juce::String& packName)
{
    enqueueRequest (endpoint ("pack/get_pack_info/").withParameter ("name", packName));
}

void API_Adaptor::getPackInfoById (int packId)
{
    enqueueRequest (endpoint ("pack/get_pack_info/").withParameter ("id", juce::String (packId)));
}

//==============================================================================
juce::ValueTree API_Adaptor::postAndParse (const juce::URL& url, int connectionTimeoutMs, const juce::Identifier& type, bool* parsed)
{
    juce::ValueTree tree (type);
    bool ok = false;
    if (getBaseUrl().isNotEmpty())
    {
        const auto result = performPost (url, connectionTimeoutMs, nullptr);
        ok = readReply (result.text, tree);
        // A refusal keeps nothing but the server's error text, so the caller cannot mistake a
        // record in its body for a result.
        if (! ApiReply::isSuccessStatus (result.status))
        {
            tree = serverErrorTextOf (tree);
            ok = false;
        }
    }
    if (parsed != nullptr)
        *parsed = ok;
    return tree;
}

// Blocks the calling thread; the caller reads the outcome from the returned tree.
juce::ValueTree API_Adaptor::registerCustomer (const juce::String& email, const juce::String& password, const juce::String& userName)
{
    return postAndParse (endpoint ("customer/register/")
                             .withParameter ("email", email)
                             .withParameter ("password", password)
                             .withParameter ("user_name", userName),
                         6000, "response");
}

// Blocks the calling thread with an 8000 ms connection timeout.
juce::ValueTree API_Adaptor::login (const juce::String& email, const juce::String& password)
{
    return postAndParse (endpoint ("customer/login/").withParameter ("email", email).withParameter ("password", password), 8000, "response");
}

void API_Adaptor::setUserInfo (const juce::ValueTree& user)
{
    if (getBaseUrl().isEmpty())
        return;

    // Every property of user with a non-empty value becomes a parameter; the server's answer is
    // ignored.
    auto url = endpoint ("registration/set_user_info/").withParameter ("user_email", userDataHandle.getProperty ("email").toString());
    for (int i = 0; i < user.getNumProperties(); ++i)
    {
        const auto key = user.getPropertyName (i);
        const auto text = user[key].toString();
        if (text.isNotEmpty())
            url = url.withParameter (key.toString(), text);
    }

    performPost (url, 3000, nullptr);
}

void API_Adaptor::uploadProfileImage (const juce::String& imagePath)
{
    const auto image = juce::File::isAbsolutePath (imagePath) ? juce::File (imagePath) : juce::File();
    // Sends "none" when no e-mail is set at all.
    const auto email = userDataHandle.hasProperty ("email") ? userDataHandle.getProperty ("email").toString() : juce::String ("none");
    const auto url = endpoint ("registration/upload_profile_image/")
                         .withFileToUpload ("profile_image", image, "image/jpeg")
                         .withParameter ("user_email", email);

    bool parsed = false;
    // Blocks the calling thread, then tells the user the outcome through showMessage.
    const auto reply = postAndParse (url, 10000, "response", &parsed);

    // The server's own words first: a refusal (any status) may carry them.
    if (reply.hasProperty ("errorMessage"))
    {
        const auto error = reply["errorMessage"].toString();
        showMessage (error);
        sendErrorEmail ("ERROR", "connection error " + error);
    }
    else if (! parsed)
    {
        showMessage ("connection error");
        sendErrorEmail ("ERROR", "connection error trying to upload preset");
    }
    else
    {
        showMessage ("Profile Updated");
    }
}

// With wait set, blocks and returns the user record as a "userData" tree; otherwise queues and
// returns an empty tree.
juce::ValueTree API_Adaptor::getUserInfoByEmail (const juce::String& email, bool wait)
{
    const auto url = endpoint ("registration/get_user_info/").withParameter ("user_email", email);
    if (wait)
        return postAndParse (url, 6000, "userData");

    enqueueRequest (url, 1, {});
    return {};
}

juce::ValueTree API_Adaptor::getUserInfoById (int userId)
{
    // Only a positive id is queued; the returned tree is always empty and the reply arrives
    // through the cache.
    if (userId > 0)
        enqueueRequest (endpoint ("registration/get_user_info/").withParameter ("user_id", juce::String (userId)), 1, {});
    return {};
}

// Blocks the calling thread for the exchange; the answer is ignored.
void API_Adaptor::sendErrorEmail (const juce::String& subject, const juce::String& message)
{
    if (getBaseUrl().isEmpty())
        return;

    performPost (endpoint ("send_error_email/").withParameter ("subject", subject).withParameter ("message", message), 5000, nullptr);
}

juce::URL API_Adaptor::presetDownloadUrl (const juce::String& presetName, const juce::String& productName)
{
    return endpoint ("presets/download_preset/")
        .withParameter ("preset_name", presetName)
        .withParameter ("product_name", withoutBrand (productName));
}

// Queued; the reply arrives through the cache.
void API_Adaptor::getCurrentVersions()
{
    enqueueRequest (endpoint ("updates/get_all_current_versions/").withParameter ("OS", "Windows"));
}

void API_Adaptor::startSession()
{
    // The exchange lets only the first caller in the process pass, even when two clients call at
    // once.
    if (sessionStarted.exchange (true))
        return;

    const auto email = userDataHandle.getProperty ("email").toString();
    auto region = juce::SystemStats::getUserRegion();
    auto language = juce::SystemStats::getDisplayLanguage();

    // The region and language default to "US" and "en" when the platform reports neither.
    const auto url = endpoint ("usage/start_session/")
                         .withParameter ("user_email", email)
                         .withParameter ("product_name", getProductName())
                         .withParameter ("version", versionText)
                         .withParameter ("OS", operatingSystem())
                         .withParameter ("host", juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFileName())
                         .withParameter ("region", (region.isEmpty() ? juce::String ("US") : region) + " " + (language.isEmpty() ? juce::String ("en") : language));

    enqueueRequest (url, 1, {});
}

void API_Adaptor::sendCrashLog()
{
    // The first client to get here takes the upload; an empty base address leaves the log for
    // later without taking it.
    if (getBaseUrl().isEmpty() || crashLogTaken.exchange (true))
        return;

    const auto file = crashLogFile();
    const auto url = endpoint ("crashlogs/report_crash/")
                         .withParameter ("product_name", getProductName())
                         .withParameter ("version", versionText)
                         .withParameter ("OS", operatingSystem())
                         .withParameter ("user_email", getUserEmail())
                         .withFileToUpload ("crash_file", file, "text/plain");

    // A thread of its own, so no request waits behind the upload and no thread waits on it.
    if (! crashLogWorker.start ([url, file] (WorkerThread::Control& control) { uploadCrashLog (control, url, file); }))
        crashLogTaken = false;
}

// Runs on the crash-log thread: it waits crashLogDelayMs, uploads once and never retries within
// the same client.
void API_Adaptor::uploadCrashLog (WorkerThread::Control& control, const juce::URL& url, const juce::File& log)
{
    // A host's scan makes an instance and destroys it at once: such a client never starts the
    // upload, which would be cut short, and the instance the host keeps sends the log.
    for (int waited = 0; waited < crashLogDelayMs && ! control.shouldExit(); waited += 20)
        juce::Thread::sleep (20);

    // Deleted only once the server has it, and only when no newer log has replaced it meanwhile.
    const auto stamp = log.getLastModificationTime();
    const auto size = log.getSize();

    // A stop during the wait sends nothing: the empty result counts as incomplete.
    const auto result = control.shouldExit() ? PostResult() : performPost (url, 4000, &control);
    if (result.complete)
    {
        // A 2xx status is required too, so a refusal keeps the log for a later attempt.
        if (result.status >= 200 && result.status < 300 && log.getLastModificationTime() == stamp && log.getSize() == size)
            log.deleteFile();
    }
    else if (control.shouldExit())
    {
        // Stopped, not answered: the next client of the process takes its turn.
        crashLogTaken = false;
    }
}

//==============================================================================
void API_Adaptor_Deleting::handleIdle()
{
    // Downloads end with the client: it stays while they run.
    if (isDownloading())
    {
        // Checked again in 100 ms while a download runs.
        startTimer (100);
        return;
    }

    // One request per worker start: carry on while requests wait.
    if (requests.size() > 0)
    {
        startThread();
        return;
    }

    // Deleted from a fresh message-loop call rather than inside our own timer callback.
    juce::WeakReference<API_Adaptor> weakThis (this);
    // The weak reference is null once the destructor has cleared the master, so a client already
    // gone is not deleted twice.
    juce::MessageManager::callAsync ([weakThis] {
        // The dynamic_cast deletes only an object that is still this variant.
        if (auto* self = dynamic_cast<API_Adaptor_Deleting*> (weakThis.get()))
            delete self;
    });
}

//==============================================================================
bool API_Adaptor::purchaseClip (int clipId)
{
    // An id of -1 fails at once, before the login check and with no message.
    if (clipId == -1)
        return false;

    // Sent without POST, and an item already owned counts as bought.
    return purchase (endpoint ("clips/purchase").withParameter ("user_id", juce::String (userId())).withParameter ("clip_id", juce::String (clipId)),
                     false, true);
}

bool API_Adaptor::purchasePreset (int presetId)
{
    // Sent as a POST; an item already owned counts as bought.
    return purchase (endpoint ("presets/purchase/").withParameter ("user_id", juce::String (userId())).withParameter ("preset_id", juce::String (presetId)),
                     true, true);
}

bool API_Adaptor::purchasePack (int packId)
{
    // Sent as a POST; for a pack an item already owned does not count as success and shows the
    // server's message.
    return purchase (endpoint ("presets/purchase_pack/").withParameter ("user_id", juce::String (userId())).withParameter ("pack_id", juce::String (packId)),
                     true, false);
}

// Blocks the calling thread: true when the reply carries a balance, or when a 2xx reply says the
// item is already owned and the caller allows that; every other outcome shows a message and
// returns false.
bool API_Adaptor::purchase (const juce::URL& url, bool post, bool alreadyOwnedIsSuccess)
{
    if (userId() == -1)
    {
        showMessage ("Not Logged In!");
        return false;
    }

    // Cached whatever came back, so the owners see the attempt; they hear of it only on success.
    const auto result = getBaseUrl().isEmpty() ? PostResult() : performPost (url, purchaseTimeoutMs, nullptr, post);
    const auto reply = makeReply (url, result.text, result.status);
    if (! reply.text.startsWith ("file"))
        cacheReply (reply);

    const auto& response = reply.response;
    if (response.hasProperty ("balance"))
    {
        // The store keeps the balance in single precision (a larger number is clamped to it: the
        // plain conversion of a double beyond float's range is undefined).
        const auto limit = (double) std::numeric_limits<float>::max();
        // Clamped before the cast: a balance of 1e39 is stored as about 3.4e38, the largest float.
        const auto balance = (float) juce::jlimit (-limit, limit, replyDouble (response.getProperty ("balance"), 0.0));
        // Stored as the float's value widened back to double, so it reads the same as the store's
        // figure.
        userDataHandle.getOrCreateChildWithName ("Tessmark", nullptr).setProperty ("balance", (double) balance, nullptr);
        showMessage ("Purchase Complete!");
        sendChangeMessage();
        return true;
    }

    if (response.hasProperty ("error_message"))
    {
        const auto message = response.getProperty ("error_message").toString();
        // Only a 2xx reply counts here: the same text in a refusal shows as an error.
        if (alreadyOwnedIsSuccess && reply.succeeded() && message == "Already Owned")
            return true;

        showMessage (message);
        return false;
    }

    showMessage ("Purchase Failed!");
    return false;
}

// Queued, with the signed-in user's id (-1 when nobody is signed in).
void API_Adaptor::notifyAssetPurchased (int assetId)
{
    enqueueRequest (endpoint ("presets/TM_asset_purchased/")
                        .withParameter ("user_id", juce::String (userId()))
                        .withParameter ("id", juce::String (assetId)));
}

//==============================================================================
void API_Adaptor::searchPage (SearchParams params)
{
    // Stored first, then dispatched on a copy, because each search method writes searchParams as
    // well.
    searchParams = params;
    const auto current = searchParams;

    switch (current.mode)
    {
        case SearchParams::clips:       searchClips (current); break;
        case SearchParams::clipPacks:   searchClipPacks (current); break;
        case SearchParams::presets:     listPresets (current); break;
        case SearchParams::presetPacks: searchPresetPacks (current); break;
        default: break;
    }
}

// Stops at the last page: page 3 of 3 sends nothing, and a pageCount of 0 stops every page from 0
// up.
void API_Adaptor::nextSearchPage()
{
    if (searchParams.page >= searchParams.pageCount)
        return;

    ++searchParams.page;
    searchPage (searchParams);
}

// Frees the worker before a new search is queued, so the old search's request stops instead of
// running first.
void API_Adaptor::stopWorkerForSearch()
{
    // Bounded: a request the stop cannot end at once finishes on its own and stores nothing;
    // the timer starts the worker again for the new one.
    if (! stopThread (searchStopWaitMs))
        juce::Logger::writeToLog ("API connection: the request in flight did not stop for a new search");
}

// The artist, type, genre and signed-in user of a clip or clip-pack search.
static juce::URL withClipFilters (juce::URL url, const SearchParams& params)
{
    // The artist's id wins over the name when both are set; -1 means there is no id.
    if (params.artistId != -1)
        url = url.withParameter ("artist", juce::String (params.artistId));
    else if (params.artistName.isNotEmpty())
        url = url.withParameter ("artist", params.artistName);
    if (params.type.isNotEmpty())
        url = url.withParameter ("type", params.type);
    if (params.genre.isNotEmpty())
        url = url.withParameter ("genre", params.genre);

    const auto email = signedInEmail();
    if (email.isNotEmpty())
        url = url.withParameter ("email", email);
    return url;
}

// Stores the parameters and queues a clip search; a pack id hands over to searchPackClips, which
// sends only the pack and page.
void API_Adaptor::searchClips (SearchParams params)
{
    searchParams = params;

    if (params.packId != -1)
    {
        searchPackClips (params.packId, params.page);
        return;
    }

    auto url = endpoint ("audioclip/search_audio/")
                   .withParameter ("search", params.query)
                   .withParameter ("searchPlatform", "QV Moravel");

    // A page goes out only when the search is paged.
    if (params.pageCount > 0)
        url = url.withParameter ("page", juce::String (params.page));
    // The lower tempo goes out only from 80 and the upper only from 85.
    if (params.bpmLow >= 80.0f)
        url = url.withParameter ("bpm_low", tempoText (params.bpmLow));
    if (params.bpmHigh >= 85.0f)
        url = url.withParameter ("bpm_high", tempoText (params.bpmHigh));
    enqueueRequest (withClipFilters (url, params));
}

// Stops the worker first, then queues the pack search; any non-zero tempo bound goes out.
void API_Adaptor::searchClipPacks (SearchParams params)
{
    searchParams = params;
    stopWorkerForSearch();

    auto url = endpoint ("pack/search/")
                   .withParameter ("search", params.query)
                   .withParameter ("searchPlatform", "QV Moravel");

    if (params.pageCount > 0)
        url = url.withParameter ("page", juce::String (params.page));
    if (params.bpmLow != 0.0f)
        url = url.withParameter ("bpm_low", tempoText (params.bpmLow));
    if (params.bpmHigh != 0.0f)
        url = url.withParameter ("bpm_high", tempoText (params.bpmHigh));
    enqueueRequest (withClipFilters (url, params));
}

// The e-mail and page are always sent, the e-mail empty when nobody is signed in.
void API_Adaptor::listPresets (SearchParams params)
{
    searchParams = params;

    auto url = endpoint ("presets/get_presets/")
                   .withParameter ("product_name", params.productName)
                   .withParameter ("user_email", signedInEmail())
                   .withParameter ("page", juce::String (params.page));

    if (params.packId != -1)
        url = url.withParameter ("pack_id", juce::String (params.packId));
    if (params.query.isNotEmpty())
        url = url.withParameter ("search", params.query);
    if (params.ownedOnly)
        url = url.withParameter ("owned_only", "1");

    enqueueRequest (url);
}

// Stores the parameters and queues the search; the e-mail goes out only for a signed-in user.
void API_Adaptor::searchPresetPacks (SearchParams params)
{
    searchParams = params;

    auto url = endpoint ("presets/search_packs/")
                   .withParameter ("search", params.query)
                   .withParameter ("product_name", params.productName)
                   .withParameter ("page", juce::String (params.page));

    const auto email = signedInEmail();
    if (email.isNotEmpty())
        url = url.withParameter ("email", email);

    enqueueRequest (url);
}

// Replaces the stored search with a pack's clips: page 0, one page, no query.
void API_Adaptor::searchPackClips (int packId, int page)
{
    stopWorkerForSearch();

    searchParams.packId = packId;
    searchParams.page = 0;
    searchParams.pageCount = 1;
    searchParams.mode = SearchParams::clips;
    searchParams.query = {};

    // The page requested is the one given, while the stored page is reset to 0.
    auto url = endpoint ("audioclip/search_audio/")
                   .withParameter ("pack", juce::String (packId))
                   .withParameter ("search", {})
                   .withParameter ("searchPlatform", "QV Moravel")
                   .withParameter ("page", juce::String (page));

    const auto email = signedInEmail();
    if (email.isNotEmpty())
        url = url.withParameter ("email", email);

    enqueueRequest (url);
}

// Replaces the stored search with a pack's presets and asks for page "1".
void API_Adaptor::getPackPresets (int packId)
{
    stopWorkerForSearch();

    searchParams.packId = packId;
    searchParams.page = 0;
    searchParams.pageCount = 1;
    searchParams.mode = SearchParams::presets;
    searchParams.query = {};

    auto url = endpoint ("presets/get_presets/")
                   .withParameter ("pack_id", juce::String (packId))
                   .withParameter ("search", {})
                   .withParameter ("page", "1");

    const auto email = signedInEmail();
    if (email.isNotEmpty())
        url = url.withParameter ("user_email", email);

    enqueueRequest (url);
}
