#pragma once

#include <juce_events/juce_events.h>
#include <juce_data_structures/juce_data_structures.h>

#include "web/DownloadSlots.h"
#include "web/SearchParams.h"
#include "core/WorkerThread.h"

#include <atomic>
#include <memory>

class InternalPlugin;

// One queued request.
struct ApiRequest
{
    juce::URL url;
    int type = 1; // 1 request, 3 download (tag: the target's path), 4 long request, 5 crash-log upload (tag: the log's path)
    juce::String tag;
};

// One stored reply: the raw text, the text converted from JSON (type "response"), the time it
// was stored (Time::getMillisecondCounter) and the URL that was asked for.
//
// A reply whose status is not 2xx is a failed request: not parsed, and its response holds
// nothing but the server's own error text ("error_message", "errorMessage"), so no body of a
// refusal can pass for a record (text keeps the body as it came).
struct ApiReply
{
    juce::String text;
    juce::ValueTree response { "response" };
    juce::uint32 time = 0;
    juce::URL url;
    bool parsed = false; // the text was read as JSON: a failed request, or a page that is no reply, was not
    int status = 0;      // HTTP status of a complete reply; 0 when none came; 200 for a finished download

    // A complete reply with a 2xx status.
    bool succeeded() const { return isSuccessStatus (status); }
    static bool isSuccessStatus (int s) { return s >= 200 && s < 300; }
};

// Locked arrays; operator[] gives a copy (an empty element when out of range).
using ApiReplyList = juce::Array<ApiReply, juce::CriticalSection>;
using ApiRequestList = juce::Array<ApiRequest, juce::CriticalSection>;

// Client of the web service. Requests are queued and performed one at a time on the thread
// "API connection"; each reply is stored in `replies` (one per address, the newest) and the
// owner is told by a change message on the message thread. Neither the thread nor the timer
// runs until something is queued. Downloads run on threads of their own (DownloadSlots); a
// finished one is stored as a reply whose url is the target's file URL and whose text is the
// target's path, with "error_message" in its response when it failed.
//
// Bounds: a request has a total deadline of twice its connection time-out and a reply cap of
// maxReplyBytes (a longer reply counts as failed: empty text). Only http and https addresses
// are fetched; with an empty base address nothing is sent or downloaded.
class API_Adaptor : public juce::ChangeBroadcaster,
                    public juce::ChangeListener,
                    public juce::Timer
{
public:
    // Starts the upload of a crash log left by an earlier run (sendCrashLog).
    API_Adaptor();
    // Aborts the request in flight and waits at most workerStopWaitMs for the worker. A worker
    // that is still inside a system call then finishes on its own without touching this client.
    ~API_Adaptor() override;

    static constexpr int workerStopWaitMs = 2000;
    // How long a client lives before its crash-log upload starts.
    static constexpr int crashLogDelayMs = 1000;
    static constexpr int downloadRequest = 3;
    static constexpr int maxReplyBytes = 8 << 20;

    // The web service's base address (ends in "/"); a deployment setting, process-wide.
    static void setBaseUrl (const juce::String& address);
    static juce::String getBaseUrl();

    // address trimmed, with a final "/" added, when it is an absolute http or https address
    // without query or fragment; empty otherwise. For deployment settings.
    static juce::String usableBaseAddress (const juce::String& address);

    // Base address + endpoint path.
    static juce::URL endpoint (const juce::String& path);

    //==============================================================================
    // Queues a request unless an equal one (address and parameters) already waits. Any thread.
    void enqueueRequest (const juce::URL& url, int type = 1, const juce::String& tag = {});

    // wait false: queues the request and returns an empty reply. wait true: performs it on the
    // caller's thread, stores the reply and returns the one made from this request's own text.
    ApiReply request (const juce::URL& url, bool wait);

    // Performs the request on the caller's thread (a job of its own), where a stop of control
    // aborts it at once; stores the reply unless aborted and returns the one made from its text.
    ApiReply request (const juce::URL& url, WorkerThread::Control& control);

    // Converts and caches a reply (one per address) that came with the given HTTP status (no
    // default: a forgotten status would turn a refusal into a record); replies beginning with
    // "file" are not kept.
    void storeReply (const juce::URL& url, const juce::String& text, int status);

    // A reply made from text that came with the given HTTP status (converted unless it begins
    // with "file" or nests too deeply; outside 2xx a failed request, see ApiReply).
    static ApiReply makeReply (const juce::URL& url, const juce::String& text, int status);

    // Posts url on the calling thread within the client's bounds (http and https only, the
    // transfer deadline, maxReplyBytes) and returns the reply made from it; caches nothing.
    static ApiReply fetchReply (const juce::URL& url);

    // The newest reply for the URL's address (parameters ignored); empty when none.
    ApiReply getCachedReply (const juce::URL& url) const;

    // Removes every reply whose address and parameters equal those of the given reply.
    void removeReply (const ApiReply& reply);

    // Removes replies stored more than 5000 ms ago.
    void purgeOldReplies();

    // A copy of the stored replies for a panel to scan; with 10 or more stored, those older than
    // 5000 ms are dropped first.
    juce::Array<ApiReply> snapshotReplies();

    // Called on the message thread when the worker is idle: restarts it when requests wait,
    // then purges old replies.
    virtual void handleIdle();

    // True while a download into path (any download when empty) runs or waits for a slot.
    bool isDownloading (const juce::String& path = {}) const;

    // True while a download into path (any download when empty) is queued, runs or waits for a
    // slot.
    bool isDownloadPending (const juce::String& path = {}) const;

    // Queues the download of url into targetPath unless a non-empty file is there already;
    // makes the target's folder. Nothing for an empty path. Any thread.
    void queueDownload (const juce::URL& url, const juce::String& targetPath);

    // Queues the download of url into its local file (localFileForUrl); nothing when the
    // address names none.
    void downloadToCache (const juce::URL& url);

    // Bounds of downloads queued from now on.
    void setDownloadLimits (const DownloadSlots::Limits& limits);

    //==============================================================================
    // Asks for a preset's server record ("presets/get_preset/"); the reply arrives in the
    // cache. With wait true the request runs on the caller's thread and the reply is returned.
    ApiReply getPresetByName (const juce::String& presetName, const juce::String& productName, bool wait = false);

    // The product's packs ("presets/list_packs/", "product": the name without "QV "); queued.
    ApiReply listPacks (const juce::String& productName);

    // One pack's record ("presets/get_pack/"); queued.
    void getPackByName (const juce::String& productName, const juce::String& packName);
    void getPackById (int packId);

    // A preset's record by id ("presets/get_preset/"); queued.
    ApiReply getPresetById (int presetId);

    // Adds a preset to a pack; a synchronous POST (4000 ms) whose outcome is ignored.
    void addPresetToPack (int presetId, int packId);

    // Uploads a preset file with the tree's properties ("presets/upload_preset/", multipart).
    // Sets "product_version" on the caller's tree.
    void uploadPreset (juce::ValueTree preset, const juce::String& presetFilePath);

    // Queues the download of a preset file into its local place (localFileForUrl); nothing
    // when that file is there already or the names make no file.
    void downloadPreset (const juce::String& presetName, const juce::String& productName);
    void downloadPluginPreset (const juce::String& presetName, InternalPlugin& processor);

    // Asks for an audio clip's record ("audioclip/get_audio_info/"); nothing for a negative id.
    // wait true runs it on the caller's thread (3000 ms connection time-out), stores the reply
    // and returns the one made from this request's own text; wait false queues it.
    ApiReply getClipInfo (int clipId, bool wait = false, bool ownedOnly = false);

    // A clip's record found by its file name, on the caller's thread (3000 ms): this request's
    // own "response" tree, also stored and announced; invalid for an empty file name.
    juce::ValueTree getClipInfoByFile (const juce::String& fileName, const juce::String& packName);

    // Asks for a clip's links on the caller's thread (10000 ms) and queues the download of its
    // "download_link", else its "preview_link", into the local cache. Nothing is stored.
    void fetchClipLinks (int clipId, const juce::String& packName);

    // A clip pack's record ("pack/get_pack_info/"); queued.
    void getPackInfoByName (const juce::String& packName);
    void getPackInfoById (int packId);

    //==============================================================================
    // Account requests. The static ones run on the caller's thread and store nothing; a
    // failure gives an empty tree of the named type.

    // "customer/register/" (6000 ms); the reply as a "response" tree.
    static juce::ValueTree registerCustomer (const juce::String& email, const juce::String& password, const juce::String& userName);

    // "customer/login/" (8000 ms); the reply as a "response" tree.
    static juce::ValueTree login (const juce::String& email, const juce::String& password);

    // "registration/set_user_info/" (3000 ms) with the signed-in e-mail and every property of
    // user whose text is not empty; the reply is ignored.
    static void setUserInfo (const juce::ValueTree& user);

    // Uploads a JPEG as the user's picture (10000 ms) and tells the user how it went; a failure
    // is also mailed to the vendor.
    static void uploadProfileImage (const juce::String& imagePath);

    // "registration/get_user_info/" by e-mail: wait true on the caller's thread (6000 ms), the
    // reply as a "userData" tree; wait false queued, returning an invalid tree.
    juce::ValueTree getUserInfoByEmail (const juce::String& email, bool wait);

    // The same by store id; queued only for an id above 0. Returns an invalid tree.
    juce::ValueTree getUserInfoById (int userId);

    // Mails an error report to the vendor ("send_error_email/", 5000 ms) on the caller's
    // thread; its own failures are ignored.
    static void sendErrorEmail (const juce::String& subject, const juce::String& message);

    // The address of a preset's download.
    static juce::URL presetDownloadUrl (const juce::String& presetName, const juce::String& productName);

    //==============================================================================
    // Purchases for the signed-in user ("id" of userDataHandle). Each runs on the caller's
    // thread (the message thread), bounded by purchaseTimeoutMs, stores the reply, tells the user
    // the outcome in a popup and returns whether the item may now be used. On success the
    // "Tessmark" balance of userDataHandle is updated and a change message is sent. A clip or
    // preset answered "Already Owned" may be used, only in a 2xx reply.
    static constexpr int purchaseTimeoutMs = 20000;
    bool purchaseClip (int clipId);     // "clips/purchase", a GET with the fields in the query
    bool purchasePreset (int presetId); // "presets/purchase/"
    bool purchasePack (int packId);     // "presets/purchase_pack/"; "Already Owned" is a refusal

    // Tells the store that a marketplace asset was bought ("presets/TM_asset_purchased/"); queued.
    // Message thread (reads userDataHandle).
    void notifyAssetPurchased (int assetId);

    //==============================================================================
    // Paged searches. Message thread; each overwrites searchParams and queues its request.
    // Runs the search of the block's mode (SearchParams::Mode); another mode sends nothing.
    void searchPage (SearchParams params);
    // The next page of searchParams while its page is below its page count.
    void nextSearchPage();
    void searchClips (SearchParams params);       // "audioclip/search_audio/"; a pack-bound block asks for that pack's clips
    void searchClipPacks (SearchParams params);   // "pack/search/"; stops the request in flight first
    void listPresets (SearchParams params);       // "presets/get_presets/"
    void searchPresetPacks (SearchParams params); // "presets/search_packs/"
    // One pack's clips at a page / its presets (page 1); both stop the request in flight first
    // and reset searchParams to page 0 of 1 with an empty query.
    void searchPackClips (int packId, int page);
    void getPackPresets (int packId);

    // How long a search waits for the request in flight to stop before it queues its own.
    static constexpr int searchStopWaitMs = 2000;

    // The current search of the panels that share this client. Message thread only.
    SearchParams searchParams;

    // The maker's products with their current versions ("updates/get_all_current_versions/",
    // "OS" = "Windows"); queued, the reply arrives as a change message.
    void getCurrentVersions();

    // Once per process: reports a usage session ("usage/start_session/").
    void startSession();

    // Once per process, when a crash log exists: uploads it on a thread of its own ("API crash
    // log") after crashLogDelayMs. The log is deleted once the server has taken it (a 2xx
    // status); otherwise it stays for a later process. An upload stopped before it ended (its
    // client went) leaves the turn to the next client of the process.
    void sendCrashLog();
    bool isSendingCrashLog() const { return crashLogWorker.isRunning(); }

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

    // Opens url as a POST (as a GET with the parameters in its query when post is false) and
    // reads the whole reply. With a control, a stop aborts the transfer.
    static PostResult performPost (const juce::URL& url, int connectionTimeoutMs, WorkerThread::Control* control, bool post = true);

    // Performs a purchase request and reports its outcome (see purchaseClip).
    bool purchase (const juce::URL& url, bool post, bool alreadyOwnedIsSuccess);

    // Stops the request in flight (searchStopWaitMs at most), so a new search is not kept waiting.
    void stopWorkerForSearch();

    // Sends url at once and converts the reply into a new tree of the given type (left empty
    // when nothing or no JSON came back); parsed tells which.
    static juce::ValueTree postAndParse (const juce::URL& url, int connectionTimeoutMs, const juce::Identifier& type, bool* parsed = nullptr);

    // The worker's job. It reaches the client only through control.withOwner.
    static void performNextRequest (WorkerThread::Control& control, API_Adaptor* owner);
    // The crash-log upload's job; it never reaches the client.
    static void uploadCrashLog (WorkerThread::Control& control, const juce::URL& url, const juce::File& log);

    void cacheReply (const ApiReply& reply);
    void downloadFinished (const DownloadSlots::Outcome& outcome);

    WorkerThread worker { "API connection" };
    WorkerThread crashLogWorker { "API crash log" };
    DownloadSlots downloads { [this] (int percent) { downloadProgress = percent; },
                              [this] (const DownloadSlots::Outcome& outcome) { downloadFinished (outcome); } };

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
