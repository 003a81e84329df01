/*
 * Checks the web site for a newer build on the updater's worker thread and, when one is found,
 * downloads its installer. runCheck posts the product name, reads the reply within a connection
 * time-out, a total deadline and API_Adaptor::maxReplyBytes, and parses it into a "response" tree.
 * An "update" child dated later than the running module's modification time adds the installer to
 * downloads as updateFile. The check reaches the updater only through Control::withOwner, where it
 * also counts checksEnded and downloadsStarted.
 */
#include "web/AutoUpdater.h"

#include "core/Constants.h"
#include "core/MySharedData.h"
#include "platform/PlatformShell.h"
#include "web/API_Adaptor.h"
#include "web/JsonToJuceReader.h"
#include "core/ReplyValues.h"
#include "web/TransferDeadline.h"

namespace
{
    // The cache lines ask any cache on the way not to serve a stored reply, so each check sees the
    // current answer.
    const char* const checkHeaders =
        "User-Agent: Mozilla/5.0 (Macintosh; Intel Mac OS X 10_10_5) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/45.0.2454.101 Safari/537.36\r\n"
        "Cache-Control: no-cache, no-store, must-revalidate\r\n"
        "Pragma: no-cache\r\n";

    // The whole reply of the check, empty when it failed, was refused (a status outside 2xx), was
    // cut short or was aborted.
    juce::String fetchCheckReply (const juce::URL& url, WorkerThread::Control& control)
    {
        // Any scheme other than http or https gives an empty reply without opening a connection.
        const auto scheme = url.getScheme();
        if (scheme != "http" && scheme != "https")
            return {};

        juce::WebInputStream stream (url, true);
        stream.withExtraHeaders (checkHeaders)
            .withConnectionTimeout (AutoUpdater::connectionTimeoutMs)
            .withNumRedirectsToFollow (5);

        // The deadline cancels the stream at twice the connection time-out, bounding a stalled
        // read. A stop of control cancels it the same way, and when setAbort refuses, nothing is
        // sent.
        TransferDeadline deadline ([&stream] { stream.cancel(); });
        if (! control.setAbort ([&stream] { stream.cancel(); }))
            return {};
        deadline.setDeadline (2 * AutoUpdater::connectionTimeoutMs);

        juce::MemoryOutputStream text;
        bool complete = false;
        if (stream.connect (nullptr) && ! stream.isError())
        {
            juce::HeapBlock<char> buffer (16384);
            bool tooLong = false;
            for (;;)
            {
                const auto n = stream.read (buffer, 16384);
                if (n <= 0)
                    break;
                // The size is checked before writing, so a reply longer than maxReplyBytes is
                // dropped whole rather than kept cut short.
                if ((juce::int64) text.getDataSize() + n > API_Adaptor::maxReplyBytes)
                {
                    tooLong = true;
                    break;
                }
                text.write (buffer, (size_t) n);
            }
            // A refusal's body is no answer, whatever it holds.
            const auto status = stream.getStatusCode();
            // For example, a 404 whose body is JSON still gives empty text.
            complete = ! tooLong && ! stream.isError() && stream.isExhausted() && ApiReply::isSuccessStatus (status);
        }

        // Clears the abort before the local stream goes, so a later stop cannot cancel a destroyed
        // stream.
        control.setAbort (nullptr);
        // A complete reply is still dropped when the deadline fired or a stop came during the
        // read.
        if (! complete || deadline.hasExpired() || control.shouldExit())
            return {};
        return text.toUTF8();
    }
} // namespace

AutoUpdater::AutoUpdater() = default;

AutoUpdater::~AutoUpdater()
{
    // Downloads are signalled first, so they wind down while the check is awaited.
    downloads.signalStopAll();
    if (! worker.stopAndDetach (stopWaitMs))
        juce::Logger::writeToLog ("AutoUpdater: the check did not stop in time and finishes on its own");

    if (! downloads.stopAll (1000))
        juce::Logger::writeToLog ("AutoUpdater: the installer download did not stop in time");
}

juce::File AutoUpdater::getUpdateFile() const
{
    // For example, "QV Moravel" gives "QV_Moravel.exe".
    return updatesFolder.getChildFile ((productName + ".exe").replace (" ", "_"));
}

bool AutoUpdater::startThread()
{
    const auto name = productName;
    const auto file = getUpdateFile();
    return worker.start ([this, name, file] (WorkerThread::Control& control) { runCheck (control, this, name, file); });
}

void AutoUpdater::runCheck (WorkerThread::Control& control, AutoUpdater* owner, juce::String productName, juce::File updateFile)
{
    const auto site = MySharedData::getWebSiteUrl();
    bool downloading = false;

    // The URL takes the query apart into its parameters, which go in the body of the POST.
    const juce::URL url (site + "?action=checkUpdate&product=" + juce::URL::addEscapeChars (productName, true) + "&os=winPlug");

    // An empty site address sends nothing, so the response stays empty and no update is found.
    const auto text = site.isEmpty() ? juce::String() : fetchCheckReply (url, control);

    juce::ValueTree response ("response");
    if (text.isNotEmpty())
        JsonToJuceReader().parse (text, response);

    const auto update = response.getChildWithName ("update");
    if (update.isValid() && ! control.shouldExit())
    {
        // Seconds since 1970, held where its milliseconds still fit; a decimal or a text goes
        // through replyInt, as converting one beyond int64's range is undefined.
        constexpr auto latest = std::numeric_limits<juce::int64>::max() / 1000;
        const auto dateValue = update.getProperty ("date", 0);
        // Clamping keeps date * 1000 within int64. For example, a text "1700000000" goes through
        // replyInt, and a missing date gives 0.
        const auto date = dateValue.isInt64() ? juce::jlimit (-latest, latest, (juce::int64) dateValue)
                                              : (juce::int64) replyInt (dateValue, 0);
        updatesFolder.createDirectory();
        const auto path = update.getProperty ("path").toString();

        const auto module = platform::runningModuleFile();
        const auto moduleTime = module.exists() ? module.getLastModificationTime().toMilliseconds() : (juce::int64) 0;

        // A missing module counts as time 0, so any positive date starts a download.
        if (moduleTime < date * 1000)
        {
            const juce::URL installer (site + path.replace (" ", "%20"));
            control.withOwner ([&] {
                owner->downloads.add (installer, updateFile);
                downloading = true;
            });
        }
    }

    // Runs even after a stop, so every check that reaches this point is counted while its updater
    // lives.
    control.withOwner ([&] {
        if (downloading)
            ++owner->downloadsStarted;
        ++owner->checksEnded;
    });
}
