#pragma once

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

#include "web/WorkerThread.h"

#include <atomic>
#include <memory>

// One queued request.
struct ApiRequest
{
    juce::URL url;
    int type = 1; // 1 request, 3 download, 4 long request, 5 crash-log upload (tag: the log's path)
    juce::String tag;
};

// One stored reply: the raw text, the text converted from JSON (type "response"), the time it
// was stored (Time::getMillisecondCounter) and the URL that was asked for.
struct ApiReply
{
    juce::String text;
    juce::ValueTree response { "response" };
    juce::uint32 time = 0;
    juce::URL url;
};

// Locked arrays; operator[] gives a copy (an empty element when out of range).
using ApiReplyList = juce::Array<ApiReply, juce::CriticalSection>;
using ApiRequestList = juce::Array<ApiRequest, juce::CriticalSection>;

// Client of the web service. Requests are queued and performed one at a time on the thread
// "API connection"; each reply is stored in `replies` (one per address, the newest) and the
// owner is told by a change message on the message thread. Neither the thread nor the timer
// runs until something is queued.
class API_Adaptor : public juce::ChangeBroadcaster,
                    public juce::ChangeListener,
                    public juce::Timer
{
public:
    // Queues the upload of a crash log left by an earlier run, once per process.
    API_Adaptor();
    // Aborts the request in flight and waits at most workerStopWaitMs for the worker. A worker
    // that is still inside a system call then finishes on its own without touching this client.
    ~API_Adaptor() override;

    static constexpr int workerStopWaitMs = 2000;
    static constexpr int crashLogRequest = 5;

    // The web service's base address (ends in "/"); a deployment setting, process-wide.
    static void setBaseUrl (const juce::String& address);
    static juce::String getBaseUrl();

    // Base address + endpoint path.
    static juce::URL endpoint (const juce::String& path);

    //==============================================================================
    // Queues a request unless an equal one (address and parameters) already waits. Any thread.
    void enqueueRequest (const juce::URL& url, int type = 1, const juce::String& tag = {});

    // wait false: queues the request and returns an empty reply. wait true: performs it on the
    // caller's thread and returns the newest stored reply.
    ApiReply request (const juce::URL& url, bool wait);

    // Converts and caches a reply (one per address); replies beginning with "file" are not kept.
    void storeReply (const juce::URL& url, const juce::String& text);

    // The newest reply for the URL's address (parameters ignored); empty when none.
    ApiReply getCachedReply (const juce::URL& url) const;

    // Removes every reply whose address and parameters equal those of the given reply.
    void removeReply (const ApiReply& reply);

    // Removes replies stored more than 5000 ms ago.
    void purgeOldReplies();

    // Called on the message thread when the worker is idle: restarts it when requests wait,
    // then purges old replies.
    virtual void handleIdle();

    // True while a download into path (any download when empty) is unfinished. This client
    // runs no downloads yet.
    bool isDownloading (const juce::String& path = {}) const;

    //==============================================================================
    // Asks for a preset's server record ("presets/get_preset/"); the reply arrives in the
    // cache. With wait true the request runs on the caller's thread and the reply is returned.
    ApiReply getPresetByName (const juce::String& presetName, const juce::String& productName, bool wait = false);

    // Asks for an audio clip's record ("audioclip/get_audio_info/"); nothing for a negative id.
    // wait true runs it on the caller's thread (3000 ms connection time-out).
    void getClipInfo (int clipId, bool wait = false, bool ownedOnly = false);

    // Once per process: reports a usage session ("usage/start_session/").
    void startSession();

    // Once per process, when a crash log exists: queues its upload. The worker deletes the log
    // once the server has taken it (a 2xx status); otherwise it stays for a later process.
    void sendCrashLog();

    // The signed-in user's e-mail from userDataHandle, or anonymousEmail.
    static juce::String getUserEmail();

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

    ApiRequestList requests;
    ApiReplyList replies;
    std::atomic<bool> longRequestRunning { false };
    std::atomic<int> downloadProgress { 0 };

    // The worker "API connection": performs one queued request per start.
    void startThread();
    bool isThreadRunning() const;
    // Asks the worker to return, aborting its request, and waits up to timeoutMs (negative:
    // without limit). A request aborted this way stores nothing and sends no change message;
    // the rest of the queue stays. True when the worker has ended.
    bool stopThread (int timeoutMs);

    void timerCallback() override;

private:
    struct PostResult
    {
        juce::String text;
        int status = 0;
        bool complete = false; // connected and read to the end, not aborted
    };

    // Opens url as a POST and reads the whole reply. With a control, a stop aborts the transfer.
    static PostResult performPost (const juce::URL& url, int connectionTimeoutMs, WorkerThread::Control* control);

    // The worker's job. It reaches the client only through control.withOwner.
    static void performNextRequest (WorkerThread::Control& control, API_Adaptor* owner);

    WorkerThread worker { "API connection" };

    JUCE_DECLARE_WEAK_REFERENCEABLE (API_Adaptor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (API_Adaptor)
};

// A client nobody keeps: it deletes itself once its worker has finished the queued requests,
// or at JUCE's shutdown when still alive.
class API_Adaptor_Deleting : public API_Adaptor,
                             public juce::DeletedAtShutdown
{
public:
    API_Adaptor_Deleting() = default;

    void handleIdle() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (API_Adaptor_Deleting)
};
