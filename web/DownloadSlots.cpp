/*
 * Runs downloads on worker threads around a shared State that each job holds through its own
 * shared_ptr copy, so a job can outlive this object. add queues under the state's lock, and
 * startWaiting turns queued entries into slots; each job runs download, reports through its
 * worker's owner, marks its slot done by id and then starts the next waiting entry. signalStopAll
 * only signals, while stopAll takes the slots out, waits for them against one shared deadline and
 * detaches them. download writes into a ".part" sibling and renames it over the target only on
 * success.
 */
#include "web/DownloadSlots.h"

#include "web/TransferDeadline.h"

#include <cstdio>

DownloadSlots::DownloadSlots (ProgressCallback onProgress, FinishedCallback onFinished)
    : state (std::make_shared<State>())
{
    state->progressCallback = std::move (onProgress);
    state->finishedCallback = std::move (onFinished);
}

DownloadSlots::~DownloadSlots()
{
    // With a timeout of 0 each worker is asked to stop and detached at once; running jobs may
    // still finish their transfer, but report nothing.
    stopAll (0);
}

void DownloadSlots::setLimits (const Limits& newLimits)
{
    const std::lock_guard<std::mutex> sl (state->lock);
    state->limits = newLimits;
}

void DownloadSlots::add (const juce::URL& url, const juce::File& target)
{
    const std::lock_guard<std::mutex> sl (state->lock);
    // After either stop call, new downloads are dropped silently rather than queued.
    if (state->stopped)
        return;

    state->waiting.emplace_back (url, target);
    startWaiting (state);
}

bool DownloadSlots::isDownloading (const juce::String& path) const
{
    const std::lock_guard<std::mutex> sl (state->lock);

    for (const auto& slot : state->slots)
        if (! slot.done && (path.isEmpty() || slot.target.getFullPathName() == path))
            return true;

    // A waiting entry counts too, so a path queued but not yet started already reports true.
    for (const auto& w : state->waiting)
        if (path.isEmpty() || w.second.getFullPathName() == path)
            return true;

    return false;
}

void DownloadSlots::startWaiting (const std::shared_ptr<State>& state)
{
    auto& st = *state;
    int running = 0;
    for (auto i = st.slots.begin(); i != st.slots.end();)
    {
        // A done slot is kept until its worker has left the job, so a slot is removed only by a
        // later pass than the one its own job runs.
        if (i->done && ! i->worker->isRunning())
        {
            i = st.slots.erase (i);
            continue;
        }
        running += i->done ? 0 : 1;
        ++i;
    }

    while (! st.stopped && running < maxRunning && ! st.waiting.empty())
    {
        auto& slot = st.slots.emplace_back();
        slot.id = ++st.lastId;
        slot.url = st.waiting.front().first;
        slot.target = st.waiting.front().second;
        slot.worker = std::make_unique<WorkerThread> ("API download");
        st.waiting.pop_front();

        // The lambda copies the shared state, the slot's id, address and target, and the limits as
        // they are now, so a later setLimits does not affect this download.
        const bool started = slot.worker->start ([state, id = slot.id, url = slot.url, target = slot.target, bounds = st.limits] (WorkerThread::Control& control) {
            runDownload (state, id, url, target, bounds, control);
        });

        if (! started)
        {
            // No thread to be had: it is reported as failed rather than lost.
            const Outcome failed { slot.url, slot.target, "no thread for the download" };
            st.slots.pop_back();
            st.finishedCallback (failed);
            continue;
        }

        // Only started workers count toward maxRunning; with 10 running, further entries stay in
        // waiting until a job calls startWaiting.
        ++running;
    }
}

void DownloadSlots::runDownload (const std::shared_ptr<State>& state, juce::uint64 id, const juce::URL& url,
                                 const juce::File& target, const Limits& bounds, WorkerThread::Control& control)
{
    // Every progress report goes through withOwner, so it reaches the callback only while the
    // worker still has an owner.
    const auto progress = [&state, &control] (int percent) {
        control.withOwner ([&] { state->progressCallback (percent); });
    };

    const auto error = download (url, target, bounds, control, progress);

    control.withOwner ([&] {
        // A stopped download is not reported, which is why stopAll can promise that nothing
        // reports afterwards.
        if (! control.shouldExit())
            state->finishedCallback ({ url, target, error });
    });

    // Only now, outside the owner lock: starting the next download takes the lock of the new
    // worker's owner under `lock`, and so does a caller of add.
    const std::lock_guard<std::mutex> sl (state->lock);

    // Found by id: once stopAll has taken the slots, this job's slot is gone.
    for (auto& slot : state->slots)
        if (slot.id == id)
            slot.done = true;

    startWaiting (state);
}

void DownloadSlots::signalStopAll()
{
    // Nothing new starts: a download that ends meanwhile must not start a waiting one.
    const std::lock_guard<std::mutex> sl (state->lock);
    // Unlike stopAll, the slots and their workers stay in place; only the signal goes out.
    state->stopped = true;
    state->waiting.clear();
    for (auto& slot : state->slots)
        slot.worker->signalStop();
}

bool DownloadSlots::stopAll (int timeoutMs)
{
    std::list<Slot> taken;
    {
        const std::lock_guard<std::mutex> sl (state->lock);
        state->stopped = true;
        state->waiting.clear();
        // Taking the slots out under the lock and waiting outside it lets a finishing job take the
        // lock in runDownload without blocking against this wait.
        taken.swap (state->slots);
    }

    for (auto& slot : taken)
        slot.worker->signalStop();

    // One deadline for all workers: with 1000 ms and a first worker that needs 700, the second
    // gets at most 300, and once the time is past each later worker gets 0.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, timeoutMs);
    bool allEnded = true;
    for (auto& slot : taken)
    {
        const auto left = (int) (end - juce::Time::getMillisecondCounter());
        // stopAndDetach is called before the && so every worker is stopped even after one has
        // failed to end in time.
        allEnded = slot.worker->stopAndDetach (juce::jmax (0, left)) && allEnded;
    }

    // Detached: a job still running reaches neither the owner nor these slots; what it shares
    // with them (the state) it holds itself.
    for (auto& slot : taken)
        slot.worker.reset();

    return allEnded;
}

//==============================================================================
juce::String DownloadSlots::download (const juce::URL& url, const juce::File& target, const Limits& limits,
                                      WorkerThread::Control& control, const ProgressCallback& onProgress)
{
    if (! isWebAddress (url))
        return "not a web address: " + url.toString (false);

    // An empty target or an existing folder of that name is refused before anything is created.
    if (target == juce::File() || target.isDirectory())
        return "no file to download into";

    const auto folder = target.getParentDirectory().createDirectory();
    if (folder.failed())
        return folder.getErrorMessage();

    // The partial file sits beside the target, in the same folder, so the final rename stays in
    // one folder.
    const auto part = target.getSiblingFile (target.getFileName() + ".part");
    juce::String error;
    {
        juce::WebInputStream stream (url, false); // GET: the parameters travel in the query
        stream.withConnectionTimeout (limits.connectMs).withNumRedirectsToFollow (5);

        // Set by the abort step under the control's abort lock; read after it was cleared.
        bool aborted = false;
        // The stream is cancelled when no data arrives before the deadline; setDeadline re-arms it
        // before the connection and after each block read.
        TransferDeadline idle ([&stream] { stream.cancel(); });

        // A false return means the control was already stopped, and the download ends before
        // connecting.
        if (! control.setAbort ([&stream, &aborted] {
                aborted = true;
                stream.cancel();
            }))
            return "stopped";

        idle.setDeadline (limits.idleMs);

        if (! stream.connect (nullptr) || stream.isError())
        {
            error = "no connection";
        }
        else if (const auto status = stream.getStatusCode(); status < 200 || status >= 300)
        {
            error = "HTTP status " + juce::String (status);
        }
        else if (const auto total = stream.getTotalLength(); total > limits.maxBytes)
        {
            error = "too large";
        }
        else
        {
            part.deleteFile();
            std::unique_ptr<juce::FileOutputStream> out (part.createOutputStream());
            if (out == nullptr || out->failedToOpen())
            {
                error = "cannot write " + part.getFullPathName();
            }
            else
            {
                juce::HeapBlock<char> buffer (2048);
                juce::int64 received = 0;
                int lastPercent = -1;

                for (;;)
                {
                    const auto n = stream.read (buffer, 2048);
                    if (n <= 0)
                        break;

                    idle.setDeadline (limits.idleMs);
                    received += n;
                    if (received > limits.maxBytes)
                    {
                        error = "too large";
                        break;
                    }
                    if (! out->write (buffer, (size_t) n))
                    {
                        error = "cannot write " + part.getFullPathName();
                        break;
                    }

                    // An unknown length reports 100 after each block; otherwise 512 of 2048 bytes
                    // gives 25, and a value is passed on only when it changes.
                    const auto percent = total > 0 ? (int) juce::jlimit ((juce::int64) 0, (juce::int64) 100, received * 100 / total) : 100;
                    if (percent != lastPercent)
                        onProgress (lastPercent = percent);
                }

                out->flush();
                if (error.isEmpty() && out->getStatus().failed())
                    error = out->getStatus().getErrorMessage();
                out.reset();

                // A read loop that ended early, or a byte count that differs from the announced
                // length, fails the download even when every write succeeded.
                if (error.isEmpty() && (stream.isError() || ! stream.isExhausted() || (total >= 0 && received != total)))
                    error = "incomplete transfer";
            }
        }

        control.setAbort (nullptr);
        // An abort or an expired idle deadline replaces whatever error the cancelled stream
        // produced, so the text names the real cause.
        if (aborted)
            error = "stopped";
        else if (idle.hasExpired())
            error = "no data for " + juce::String (limits.idleMs) + " ms";
    }

    // One rename, so the target is never seen half written.
    if (error.isEmpty() && std::rename (part.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        error = "cannot move the download to " + target.getFullPathName();

    // Any failure removes the partial file and leaves an existing target untouched.
    if (error.isNotEmpty())
        part.deleteFile();

    return error;
}
