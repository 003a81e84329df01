#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <sys/socket.h>
#include <vector>

// A tiny HTTP/1.1 server on 127.0.0.1 for tests: it records every request and answers each
// with `replyBody` and `replyStatus` (after `replyDelayMs`, which lets a test keep a request in
// flight).
class LocalHttpServer : private juce::Thread
{
public:
    struct Request
    {
        juce::String method, path, headers;
        juce::MemoryBlock body;
        juce::String bodyText() const { return body.toString(); }
    };

    LocalHttpServer() : juce::Thread ("test http server")
    {
        listener.createListener (0, "127.0.0.1");
        startThread();
    }

    ~LocalHttpServer() override
    {
        signalThreadShouldExit();
        waitForThreadToExit (-1);
    }

    int getPort() const { return listener.getBoundPort(); }
    juce::String getBaseUrl() const { return "http://127.0.0.1:" + juce::String (getPort()) + "/"; }

    std::vector<Request> getRequests() const
    {
        const juce::ScopedLock sl (lock);
        return requests;
    }

    int countRequestsTo (const juce::String& path) const
    {
        int n = 0;
        for (const auto& r : getRequests())
            n += r.path == path ? 1 : 0;
        return n;
    }

    void setReply (const juce::String& body, int delayMs = 0, int status = 200)
    {
        const juce::ScopedLock sl (lock);
        replyBody = body;
        replyDelayMs = delayMs;
        replyStatus = status;
    }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            if (listener.waitUntilReady (true, 50) != 1)
                continue;

            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());
            if (connection != nullptr)
                serve (*connection);
        }
    }

    bool readSome (juce::StreamingSocket& s, juce::MemoryBlock& into)
    {
        if (s.waitUntilReady (true, 2000) != 1)
            return false;
        char buffer[4096];
        const int n = s.read (buffer, sizeof (buffer), false);
        if (n <= 0)
            return false;
        into.append (buffer, (size_t) n);
        return true;
    }

    void serve (juce::StreamingSocket& s)
    {
        juce::MemoryBlock data;
        int headerEnd = -1;
        while (headerEnd < 0)
        {
            if (! readSome (s, data))
                return;
            headerEnd = data.toString().indexOf ("\r\n\r\n");
        }

        Request r;
        const auto text = data.toString();
        r.headers = text.substring (0, headerEnd);
        r.method = r.headers.upToFirstOccurrenceOf (" ", false, false);
        r.path = r.headers.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);

        juce::StringArray lines;
        lines.addLines (r.headers);
        juce::int64 contentLength = 0;
        for (const auto& line : lines)
        {
            if (line.startsWithIgnoreCase ("content-length:"))
                contentLength = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
            if (line.startsWithIgnoreCase ("expect:") && line.containsIgnoreCase ("100-continue"))
                s.write ("HTTP/1.1 100 Continue\r\n\r\n", 25);
        }

        const auto bodyStart = (size_t) headerEnd + 4;
        while ((juce::int64) (data.getSize() - bodyStart) < contentLength)
            if (! readSome (s, data))
                break;

        r.body = juce::MemoryBlock (static_cast<const char*> (data.getData()) + bodyStart, data.getSize() - bodyStart);

        juce::String body;
        int delay = 0, status = 200;
        {
            const juce::ScopedLock sl (lock);
            requests.push_back (r);
            body = replyBody;
            delay = replyDelayMs;
            status = replyStatus;
        }

        // A later setReply with a shorter delay also ends a wait already under way.
        for (int waited = 0; waited < delay && ! threadShouldExit(); waited += 10)
        {
            juce::Thread::sleep (10);
            const juce::ScopedLock sl (lock);
            delay = replyDelayMs;
        }

        const auto utf8 = body.toStdString();
        const auto reply = "HTTP/1.1 " + std::to_string (status) + (status == 200 ? " OK" : " Error") + "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                           + std::to_string (utf8.size()) + "\r\n\r\n" + utf8;
        // The client may be gone (an aborted request): no SIGPIPE for that.
        ::send (s.getRawSocketHandle(), reply.data(), reply.size(), MSG_NOSIGNAL);
    }

    juce::StreamingSocket listener;
    juce::CriticalSection lock;
    std::vector<Request> requests;
    juce::String replyBody { "{}" };
    int replyDelayMs = 0;
    int replyStatus = 200;
};
