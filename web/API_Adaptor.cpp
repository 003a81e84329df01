#include "web/API_Adaptor.h"

#include "core/Constants.h"
#include "web/JsonToJuceReader.h"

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

    // Abort the request in flight so the host is not held for a whole network time-out; a
    // worker that still does not return is left to finish alone.
    if (! worker.stopAndDetach (workerStopWaitMs))
        juce::Logger::writeToLog ("API connection: the worker did not stop in time and finishes on its own");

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

    storeReply (url, performPost (url, 5000, nullptr).text);
    sendChangeMessage();
    return replies.getLast();
}

void API_Adaptor::storeReply (const juce::URL& url, const juce::String& text)
{
    if (text.startsWith ("file"))
        return;

    ApiReply reply;
    reply.url = url;
    reply.text = text;
    JsonToJuceReader().parse (text, reply.response);
    reply.time = juce::Time::getMillisecondCounter();

    const auto form = addressForm (url);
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

bool API_Adaptor::isDownloading (const juce::String&) const
{
    return false;
}

//==============================================================================
API_Adaptor::PostResult API_Adaptor::performPost (const juce::URL& url, int connectionTimeoutMs, WorkerThread::Control* control)
{
    PostResult result;
    juce::WebInputStream stream (url, true);
    stream.withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (5);

    // Set by the abort step, which runs under the control's abort lock; read after the step has
    // been cleared under the same lock.
    bool aborted = false;
    if (control != nullptr && ! control->setAbort ([&stream, &aborted] {
            aborted = true;
            stream.cancel();
        }))
        return result;

    if (stream.connect (nullptr) && ! stream.isError())
    {
        result.status = stream.getStatusCode();
        result.text = stream.readEntireStreamAsString();
        result.complete = ! stream.isError() && stream.isExhausted();
    }

    if (control != nullptr)
    {
        control->setAbort (nullptr);
        result.complete = result.complete && ! aborted;
    }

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
