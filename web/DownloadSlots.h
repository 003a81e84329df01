#pragma once

#include <juce_core/juce_core.h>

#include "core/WorkerThread.h"

#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

// The file downloads of one web client: each runs as a WorkerThread job ("API download") of
// its own, at most maxRunning at once; further ones wait for a slot. A download is a GET of the
// address into "<target>.part", renamed to the target only after a 2xx status and the whole
// announced length; anything else deletes the part file and leaves the target as it was.
class DownloadSlots
{
public:
    struct Limits
    {
        int connectMs = 10000;                 // to reach the server
        int idleMs = 30000;                    // without a byte: failure
        juce::int64 maxBytes = (juce::int64) 1 << 30;
    };

    // Outcome of one download; error empty on success.
    struct Outcome
    {
        juce::URL url;
        juce::File target;
        juce::String error;
    };

    // Called on the download's thread while the owner of these slots is alive: progress in
    // percent (0 to 100) and the outcome of every download that was not stopped.
    using ProgressCallback = std::function<void (int percent)>;
    using FinishedCallback = std::function<void (const Outcome&)>;

    DownloadSlots (ProgressCallback onProgress, FinishedCallback onFinished);

    // Stops every download without waiting; see stopAll.
    ~DownloadSlots();

    static constexpr int maxRunning = 10;

    // Starts the download of url into target, or lets it wait for a free slot. Any thread.
    void add (const juce::URL& url, const juce::File& target);

    // True while a download into path (any download when path is empty) runs or waits. Any thread.
    bool isDownloading (const juce::String& path) const;

    // Drops the waiting downloads, asks every running one to stop and aborts its transfer;
    // nothing starts any more. Any thread.
    void signalStopAll();

    // Drops the waiting downloads, stops the running ones and waits up to timeoutMs for them;
    // none reports anything afterwards. True when all had ended. The owner's destructor.
    bool stopAll (int timeoutMs);

    // Bounds for downloads started from now on. Any thread.
    void setLimits (const Limits& newLimits);

    // Performs one download on the calling thread (see the class comment). A stop of control
    // aborts it. The error text is empty on success.
    static juce::String download (const juce::URL& url, const juce::File& target, const Limits& limits,
                                  WorkerThread::Control& control, const ProgressCallback& onProgress);

private:
    struct Slot
    {
        juce::uint64 id = 0;
        juce::URL url;
        juce::File target;
        bool done = false;
        std::unique_ptr<WorkerThread> worker;
    };

    // What these slots share with their download jobs, which may outlive them. Lock order:
    // `lock` before any worker's owner lock (starting or forgetting a worker takes it). A job
    // reports through its worker's Control::withOwner and takes `lock` only after leaving it.
    struct State
    {
        ProgressCallback progressCallback;
        FinishedCallback finishedCallback;

        mutable std::mutex lock;
        std::list<Slot> slots;
        std::deque<std::pair<juce::URL, juce::File>> waiting;
        Limits limits;
        bool stopped = false;
        juce::uint64 lastId = 0;
    };

    // Under the lock: forgets slots whose job has left, starts waiting downloads.
    static void startWaiting (const std::shared_ptr<State>& state);

    // A started download's job: the transfer, its report, then the next waiting download.
    static void runDownload (const std::shared_ptr<State>& state, juce::uint64 id, const juce::URL& url,
                             const juce::File& target, const Limits& bounds, WorkerThread::Control& control);

    const std::shared_ptr<State> state;

    JUCE_DECLARE_NON_COPYABLE (DownloadSlots)
};
