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

    // How long the destructor waits for the worker once its request has been aborted.
    constexpr int workerStopWaitMs = 2000;

    juce::String fullForm (const juce::URL& url) { return url.toString (true); }
    juce::String addressForm (const juce::URL& url) { return url.toString (false); }

    juce::String operatingSystem() { return juce::SystemStats::getOperatingSystemName() + " (64)"; }
    const juce::String versionText { "8.28" };

    juce::File crashLogFile() { return userDataFolder.getChildFile ("crashLog"); }
} // namespace

//==============================================================================
API_Adaptor::API_Adaptor()
    : juce::Thread ("API connection")
{
    if (crashLogFile().existsAsFile())
        sendCrashLog();
}

API_Adaptor::~API_Adaptor()
{
    stopTimer();

    // Abort the request in flight so the host is not held for a whole network time-out.
    signalThreadShouldExit();
    {
        const juce::ScopedLock sl (inFlightLock);
        if (inFlight != nullptr)
            inFlight->cancel();
    }

    if (! waitForThreadToExit (workerStopWaitMs))
    {
        // The aborted transfer ends at its next step; the worker is never killed.
        waitForThreadToExit (-1);
    }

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

ApiReply API_Adaptor::request (const juce::URL& url, bool wait)
{
    if (getBaseUrl().isEmpty())
        return {};

    if (! wait)
    {
        enqueueRequest (url, 1, {});
        return {};
    }

    storeReply (url, performPost (url, 5000, false));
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
juce::String API_Adaptor::performPost (const juce::URL& url, int connectionTimeoutMs, bool abortable)
{
    juce::WebInputStream stream (url, true);
    stream.withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (5);

    if (abortable)
    {
        const juce::ScopedLock sl (inFlightLock);
        if (threadShouldExit())
            return {};
        inFlight = &stream;
    }

    juce::String text;
    if (stream.connect (nullptr) && ! stream.isError())
        text = stream.readEntireStreamAsString();

    if (abortable)
    {
        const juce::ScopedLock sl (inFlightLock);
        inFlight = nullptr;
    }

    return text;
}

void API_Adaptor::run()
{
    if (! isTimerRunning())
        startTimer (100);

    ApiRequest next;
    {
        const juce::ScopedLock sl (requests.getLock());
        if (requests.isEmpty())
            return;
        next = requests.getReference (0);
        requests.remove (0);
    }

    switch (next.type)
    {
        case 1:
        {
            const auto text = performPost (next.url, 6000, true);
            if (threadShouldExit())
                return;
            storeReply (next.url, text);
            break;
        }

        case 4:
        {
            longRequestRunning = true;
            const auto text = performPost (next.url, 150000, true);
            longRequestRunning = false;
            if (threadShouldExit())
                return;
            storeReply (next.url, text);
            break;
        }

        default:
            break;
    }

    sendChangeMessage();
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

    storeReply (url, performPost (url, 3000, false));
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

    const auto url = endpoint ("crashlogs/report_crash/")
                         .withParameter ("product_name", getProductName())
                         .withParameter ("version", versionText)
                         .withParameter ("OS", operatingSystem())
                         .withParameter ("user_email", getUserEmail());

    juce::WeakReference<API_Adaptor> weakThis (this);
    juce::MessageManager::callAsync ([weakThis, url] {
        if (weakThis == nullptr)
            return; // the log stays for a later process

        const auto file = crashLogFile();
        const auto upload = url.withFileToUpload ("crash_file", file, "text/plain");

        if (auto stream = upload.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inPostData)
                                                        .withConnectionTimeoutMs (4000)
                                                        .withNumRedirectsToFollow (5)))
            stream->readEntireStreamAsString();

        file.deleteFile();
    });
}

//==============================================================================
void API_Adaptor_Deleting::handleIdle()
{
    // Deleted from a fresh message-loop call rather than inside our own timer callback.
    juce::WeakReference<API_Adaptor> weakThis (this);
    juce::MessageManager::callAsync ([weakThis] {
        if (auto* self = dynamic_cast<API_Adaptor_Deleting*> (weakThis.get()))
            delete self;
    });
}
