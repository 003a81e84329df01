#include "web/API_Adaptor.h"

#include "core/Constants.h"
#include "core/InternalPlugin.h"
#include "web/JsonToJuceReader.h"
#include "web/LocalFiles.h"
#include "web/TransferDeadline.h"

namespace
{
    struct BaseUrl
    {
        juce::SpinLock lock;
        juce::String address { "https://api.quenford.example/" };
    };

    BaseUrl& baseUrl()
    {
        static BaseUrl b;
        return b;
    }

    std::atomic<bool> crashLogSent { false };
    std::atomic<bool> sessionStarted { false };

    juce::String fullForm (const juce::URL& url) { return url.toString (true); }
    juce::String addressForm (const juce::URL& url) { return url.toString (false); }

    juce::String operatingSystem() { return juce::SystemStats::getOperatingSystemName() + " (64)"; }
    const juce::String versionText { "8.28" };

    juce::File crashLogFile() { return userDataFolder.getChildFile ("crashLog"); }

    bool isWebAddress (const juce::URL& url)
    {
        const auto scheme = url.getScheme();
        return scheme == "http" || scheme == "https";
    }

    juce::String withoutBrand (const juce::String& productName)
    {
        return productName.startsWith ("QV ") ? productName.substring (3) : productName;
    }

    // JSON nested deeper than this is kept as text only: the conversion recurses per level.
    constexpr int maxJsonDepth = 256;

    bool nestsWithin (const juce::String& text, int limit)
    {
        int depth = 0;
        bool inString = false, escaped = false;
        for (auto c : text)
        {
            if (inString)
            {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"')
                    inString = false;
            }
            else if (c == '"')
                inString = true;
            else if (c == '[' || c == '{')
            {
                if (++depth > limit)
                    return false;
            }
            else if (c == ']' || c == '}')
                --depth;
        }
        return true;
    }
} // namespace

//==============================================================================
API_Adaptor::API_Adaptor()
{
    if (crashLogFile().existsAsFile())
        sendCrashLog();
}

API_Adaptor::~API_Adaptor()
{
    stopTimer();

    // Abort the request and the downloads in flight together, so the host is held for one
    // bound at most; a job that still does not return is left to finish alone.
    downloads.signalStopAll();
    const auto start = juce::Time::getMillisecondCounter();
    const bool workerEnded = worker.stopAndDetach (workerStopWaitMs);
    const auto left = workerStopWaitMs - (int) (juce::Time::getMillisecondCounter() - start);

    if (! downloads.stopAll (juce::jmax (0, left)) || ! workerEnded)
        juce::Logger::writeToLog ("API connection: a transfer did not stop in time and finishes on its own");

    masterReference.clear();
}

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

juce::URL API_Adaptor::endpoint (const juce::String& path)
{
    return juce::URL (getBaseUrl() + path);
}

juce::String API_Adaptor::getUserEmail()
{
    const auto email = userDataHandle.getProperty ("email");
    return email.isVoid() ? anonymousEmail : email.toString();
}

//==============================================================================
void API_Adaptor::enqueueRequest (const juce::URL& url, int type, const juce::String& tag)
{
    if (getBaseUrl().isEmpty())
        return;

    const auto form = fullForm (url);

    for (int i = requests.size(); --i >= 0;)
        if (fullForm (requests[i].url) == form)
            return;

    requests.add ({ url, type, tag });

    if (isThreadRunning())
        startTimer (100);
    else
        startThread();
}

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

bool API_Adaptor::stopThread (int timeoutMs)
{
    worker.signalStop();
    return worker.waitForExit (timeoutMs);
}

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
    auto reply = makeReply (url, performPost (url, 5000, nullptr).text);
    if (! reply.text.startsWith ("file"))
        cacheReply (reply);

    sendChangeMessage();
    return reply;
}

ApiReply API_Adaptor::request (const juce::URL& url, WorkerThread::Control& control)
{
    if (getBaseUrl().isEmpty() || control.shouldExit())
        return {};

    const auto result = performPost (url, 5000, &control);
    if (control.shouldExit())
        return {};

    auto reply = makeReply (url, result.text);
    if (! reply.text.startsWith ("file"))
        cacheReply (reply);

    sendChangeMessage();
    return reply;
}

ApiReply API_Adaptor::makeReply (const juce::URL& url, const juce::String& text)
{
    ApiReply reply;
    reply.url = url;
    reply.text = text;
    if (! text.startsWith ("file") && nestsWithin (text, maxJsonDepth))
        JsonToJuceReader().parse (text, reply.response);
    reply.time = juce::Time::getMillisecondCounter();
    return reply;
}

void API_Adaptor::storeReply (const juce::URL& url, const juce::String& text)
{
    if (text.startsWith ("file"))
        return;

    cacheReply (makeReply (url, text));
}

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

ApiReply API_Adaptor::getCachedReply (const juce::URL& url) const
{
    const auto form = addressForm (url);
    const juce::ScopedLock sl (replies.getLock());

    for (int i = replies.size(); --i >= 0;)
        if (addressForm (replies.getReference (i).url) == form)
            return replies.getReference (i);

    return {};
}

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

    for (int i = replies.size(); --i >= 0;)
        if ((juce::uint32) (now - replies.getReference (i).time) > 5000u)
            replies.remove (i);
}

bool API_Adaptor::isDownloading (const juce::String& path) const
{
    return downloads.isDownloading (path);
}

void API_Adaptor::queueDownload (const juce::URL& url, const juce::String& targetPath)
{
    if (targetPath.isEmpty() || ! juce::File::isAbsolutePath (targetPath))
        return;

    // An empty file is what an interrupted download of an older version left: it counts as missing.
    const juce::File target (targetPath);
    if (target.existsAsFile() && target.getSize() > 0)
        return;

    const auto folder = target.getParentDirectory().createDirectory();
    if (folder.failed())
    {
        juce::Logger::writeToLog ("Download not queued: " + folder.getErrorMessage());
        return;
    }

    enqueueRequest (url, downloadRequest, targetPath);
}

void API_Adaptor::downloadToCache (const juce::URL& url)
{
    if (url.isEmpty())
        return;

    const auto target = localFileForUrl (url);
    if (target != juce::File())
        queueDownload (url, target.getFullPathName());
}

void API_Adaptor::setDownloadLimits (const DownloadSlots::Limits& limits)
{
    downloads.setLimits (limits);
}

void API_Adaptor::downloadFinished (const DownloadSlots::Outcome& outcome)
{
    // A failed download is stored too, marked as an error, so the owner hears of it and skips it.
    auto reply = makeReply (juce::URL (outcome.target), outcome.target.getFullPathName());
    if (outcome.error.isNotEmpty())
        reply.response.setProperty ("error_message", outcome.error, nullptr);

    cacheReply (reply);
    downloadProgress = 0;
    sendChangeMessage();
}

//==============================================================================
API_Adaptor::PostResult API_Adaptor::performPost (const juce::URL& url, int connectionTimeoutMs, WorkerThread::Control* control)
{
    PostResult result;
    if (! isWebAddress (url))
        return result;

    juce::WebInputStream stream (url, true);
    stream.withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (5);

    // A trickling server would otherwise hold the thread for ever.
    TransferDeadline deadline ([&stream] { stream.cancel(); });

    // Set by the abort step, which runs under the control's abort lock; read after the step has
    // been cleared under the same lock.
    bool aborted = false;
    if (control != nullptr && ! control->setAbort ([&stream, &aborted] {
            aborted = true;
            stream.cancel();
        }))
        return result;

    deadline.setDeadline (2 * connectionTimeoutMs);

    bool tooLong = false;
    if (stream.connect (nullptr) && ! stream.isError())
    {
        result.status = stream.getStatusCode();

        juce::MemoryOutputStream text;
        juce::HeapBlock<char> buffer (65536);
        for (;;)
        {
            const auto n = stream.read (buffer, 65536);
            if (n <= 0)
                break;
            if ((juce::int64) text.getDataSize() + n > maxReplyBytes)
            {
                tooLong = true;
                break;
            }
            text.write (buffer, (size_t) n);
        }

        result.complete = ! tooLong && ! stream.isError() && stream.isExhausted();
        if (! tooLong)
            result.text = text.toUTF8();
    }

    if (control != nullptr)
    {
        control->setAbort (nullptr);
        result.complete = result.complete && ! aborted;
    }

    // A reply cut short (by the deadline, the cap or the connection) is a failure, not a
    // shorter reply.
    if (deadline.hasExpired())
        result.complete = false;
    if (! result.complete)
        result.text = {};

    return result;
}

void API_Adaptor::performNextRequest (WorkerThread::Control& control, API_Adaptor* owner)
{
    ApiRequest next;
    bool found = false;
    control.withOwner ([&] {
        const juce::ScopedLock sl (owner->requests.getLock());
        if (! owner->requests.isEmpty())
        {
            next = owner->requests.getReference (0);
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
            const bool isLong = next.type == 4;
            if (isLong)
                control.withOwner ([&] { owner->longRequestRunning = true; });

            const auto result = performPost (next.url, isLong ? 150000 : 6000, &control);

            control.withOwner ([&] {
                if (isLong)
                    owner->longRequestRunning = false;
                if (! control.shouldExit())
                    owner->storeReply (next.url, result.text);
            });
            break;
        }

        case downloadRequest:
            control.withOwner ([&] {
                if (! control.shouldExit())
                    owner->downloads.add (next.url, juce::File::isAbsolutePath (next.tag) ? juce::File (next.tag) : juce::File());
            });
            break;

        case crashLogRequest:
        {
            // Deleted only once the server has it, and only when no newer log has replaced it
            // meanwhile.
            const juce::File log (next.tag);
            const auto stamp = log.getLastModificationTime();
            const auto size = log.getSize();

            const auto result = performPost (next.url, 4000, &control);
            if (result.complete && result.status >= 200 && result.status < 300
                && log.getLastModificationTime() == stamp && log.getSize() == size)
                log.deleteFile();
            break;
        }

        default:
            break;
    }

    control.withOwner ([&] {
        if (! control.shouldExit())
            owner->sendChangeMessage();
    });
}

void API_Adaptor::timerCallback()
{
    if (isThreadRunning())
        return;

    stopTimer();
    handleIdle();
}

void API_Adaptor::handleIdle()
{
    if (requests.size() > 0)
        startThread();

    purgeOldReplies();
}

//==============================================================================
ApiReply API_Adaptor::getPresetByName (const juce::String& presetName, const juce::String& productName, bool wait)
{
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

    return request (url, false);
}

ApiReply API_Adaptor::listPacks (const juce::String& productName)
{
    return request (endpoint ("presets/list_packs/").withParameter ("product", withoutBrand (productName)), false);
}

void API_Adaptor::getPackByName (const juce::String& productName, const juce::String& packName)
{
    enqueueRequest (endpoint ("presets/get_pack/").withParameter ("product_name", productName).withParameter ("pack_name", packName));
}

void API_Adaptor::getPackById (int packId)
{
    enqueueRequest (endpoint ("presets/get_pack/").withParameter ("pack_id", juce::String (packId)));
}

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
    if (preset.isValid())
        preset.setProperty ("product_version", juce::String (productVersion, 2), nullptr);

    auto url = endpoint ("presets/upload_preset/");
    for (int i = 0; i < preset.getNumProperties(); ++i)
    {
        const auto name = preset.getPropertyName (i).toString();
        const auto value = preset.getProperty (name).toString();
        if (name.equalsIgnoreCase ("state") || name.equalsIgnoreCase ("owned") || name.isEmpty() || value.isEmpty())
            continue;
        url = url.withParameter (name, value);
    }

    const auto assetId = (int) preset.getChildWithName ("asset").getProperty ("id", -1);
    if (assetId != -1)
        url = url.withParameter ("audio_clip", juce::String (assetId));

    const auto file = juce::File::isAbsolutePath (presetFilePath) ? juce::File (presetFilePath) : juce::File();
    url = url.withFileToUpload ("preset_file", file, "txt")
              .withParameter ("user_email", userDataHandle.getProperty ("email").toString());

    request (url, false);
}

void API_Adaptor::downloadPreset (const juce::String& presetName, const juce::String& productName)
{
    const auto url = endpoint ("presets/download_preset/")
                         .withParameter ("preset_name", presetName)
                         .withParameter ("product_name", withoutBrand (productName));

    const auto target = localFileForUrl (url);
    if (target != juce::File())
        queueDownload (url, target.getFullPathName());
}

void API_Adaptor::downloadPluginPreset (const juce::String& presetName, InternalPlugin& processor)
{
    downloadPreset (presetName, processor.getName());
}

void API_Adaptor::getClipInfo (int clipId, bool wait, bool ownedOnly)
{
    if (clipId < 0)
        return;

    auto url = endpoint ("audioclip/get_audio_info/").withParameter ("id", juce::String (clipId));
    if (ownedOnly)
        url = url.withParameter ("owned", "1");

    const auto email = userDataHandle.getProperty ("email").toString();
    if (email.isNotEmpty())
        url = url.withParameter ("email", email);

    if (! wait)
    {
        enqueueRequest (url, 1, {});
        return;
    }

    storeReply (url, performPost (url, 3000, nullptr).text);
    sendChangeMessage();
}

void API_Adaptor::getCurrentVersions()
{
    enqueueRequest (endpoint ("updates/get_all_current_versions/").withParameter ("OS", "Windows"));
}

void API_Adaptor::startSession()
{
    if (sessionStarted.exchange (true))
        return;

    const auto email = userDataHandle.getProperty ("email").toString();
    auto region = juce::SystemStats::getUserRegion();
    auto language = juce::SystemStats::getDisplayLanguage();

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
    if (crashLogSent.exchange (true))
        return;

    // Performed by the worker like any request, so no thread waits on the upload.
    const auto file = crashLogFile();
    const auto url = endpoint ("crashlogs/report_crash/")
                         .withParameter ("product_name", getProductName())
                         .withParameter ("version", versionText)
                         .withParameter ("OS", operatingSystem())
                         .withParameter ("user_email", getUserEmail())
                         .withFileToUpload ("crash_file", file, "text/plain");

    enqueueRequest (url, crashLogRequest, file.getFullPathName());
}

//==============================================================================
void API_Adaptor_Deleting::handleIdle()
{
    // Downloads end with the client: it stays while they run.
    if (isDownloading())
    {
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
    juce::MessageManager::callAsync ([weakThis] {
        if (auto* self = dynamic_cast<API_Adaptor_Deleting*> (weakThis.get()))
            delete self;
    });
}
