#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

// An HTTP/1.1 server on 127.0.0.1 (a free port) for tests, with one thread per connection so
// that a stalled reply holds up no other. The web service lives under "/api/" and the web site
// under "/web/"; anything else is 404, so a client that drops the base path fails.
//
// Routes are named by their path below "/api/" ("presets/get_preset/") or by a full path
// ("/web/x"). A path below a base without a route of its own answers with the fallback reply
// (200, "{}") when the method fits: POST below "/api/", GET below "/web/"; another method gets
// 405. "presets/download_preset/" is a GET route that serves <product_name>/<preset_name>.fx
// from the download folder the test fills (404 with HTML when missing).
//
// Every request is logged in order with its time, method, path, query, headers, form fields
// and multipart parts.
class LocalHttpServer
{
public:
    using Pairs = std::vector<std::pair<juce::String, juce::String>>;

    struct Part
    {
        juce::String name, fileName, type;
        juce::MemoryBlock bytes;
    };

    struct Request
    {
        double timeMs = 0;               // Time::getMillisecondCounterHiRes when the request was read
        juce::String method, path, query; // path without the query
        juce::String base, endpoint;      // "api" or "web" and the path below it; empty outside both
        juce::String headers;
        juce::MemoryBlock body;
        Pairs fields;                     // query and form fields, decoded, in their order
        std::vector<Part> parts;          // multipart parts in their order

        juce::String bodyText() const { return body.toString(); }
        juce::String field (const juce::String& name) const
        {
            for (const auto& f : fields)
                if (f.first == name)
                    return f.second;
            return {};
        }
    };

    // How one request is answered.
    struct Reply
    {
        int status = 200;
        juce::String contentType { "application/json" };
        juce::MemoryBlock body { "{}", 2 };
        bool fromDownloadFolder = false; // body: <product_name>/<preset_name>.fx of the download folder
        int delayMs = 0;                 // before the reply; lowering it ends a wait under way
        bool stall = false;              // no reply until releaseStalls() (or the server stops)
        int trickleBytesPerSecond = 0;   // 0: the whole body at once
        juce::int64 truncateAfter = -1;  // sends the full Content-Length, then only this many bytes
        bool reset = false;              // the connection is reset without a reply
        juce::String redirectTo;         // redirectStatus to this address
        int redirectStatus = 302;        // a client follows a 302 with a GET

        static Reply text (const juce::String& t, int status = 200, const juce::String& type = "application/json")
        {
            Reply r;
            r.status = status;
            r.contentType = type;
            r.body = juce::MemoryBlock (t.toRawUTF8(), t.getNumBytesAsUTF8());
            return r;
        }

        static Reply bytes (size_t n, char fill = 'x')
        {
            Reply r;
            r.contentType = "application/octet-stream";
            r.body.setSize (n);
            r.body.fillWith ((juce::uint8) fill);
            return r;
        }

        static Reply file (const juce::File& f)
        {
            Reply r;
            r.contentType = "application/octet-stream";
            r.body.reset();
            f.loadFileAsData (r.body);
            return r;
        }
    };

    LocalHttpServer()
    {
        listener.createListener (0, "127.0.0.1");
        Route download;
        download.method = "GET";
        download.reply.fromDownloadFolder = true;
        download.reply.contentType = "application/octet-stream";
        routes["/api/presets/download_preset/"] = download;
        acceptThread = std::thread ([this] { acceptLoop(); });
    }

    ~LocalHttpServer()
    {
        {
            const std::lock_guard<std::mutex> sl (lock);
            stopping = true;
            changed.notify_all();
        }
        acceptThread.join();

        std::list<Connection> left;
        {
            const std::lock_guard<std::mutex> sl (lock);
            for (auto& c : connections)
                ::shutdown (c.socket->getRawSocketHandle(), SHUT_RDWR);
            left.swap (connections);
        }
        for (auto& c : left)
            c.thread.join();
    }

    int getPort() const { return listener.getBoundPort(); }
    juce::String getRootUrl() const { return "http://127.0.0.1:" + juce::String (getPort()) + "/"; }
    juce::String getBaseUrl() const { return getRootUrl() + "api/"; }
    juce::String getWebBaseUrl() const { return getRootUrl() + "web/"; }

    //==============================================================================
    // Routes: path below "/api/" or a full path beginning with "/". An empty method takes the
    // base's default.
    void setRoute (const juce::String& path, const Reply& reply, const juce::String& method = {})
    {
        const std::lock_guard<std::mutex> sl (lock);
        auto& r = routes[fullPath (path)];
        r.reply = reply;
        if (method.isNotEmpty())
            r.method = method;
        changed.notify_all();
    }

    // Changes the route's standing reply (made with the defaults when new).
    void updateRoute (const juce::String& path, const std::function<void (Reply&)>& change)
    {
        const std::lock_guard<std::mutex> sl (lock);
        change (routes[fullPath (path)].reply);
        changed.notify_all();
    }

    // Replies used once each, in order, before the route's standing reply.
    void addOneShot (const juce::String& path, const Reply& reply)
    {
        const std::lock_guard<std::mutex> sl (lock);
        routes[fullPath (path)].oneShots.push_back (reply);
    }

    // The reply for requests whose field `field` has the value `value`.
    void setPickedReply (const juce::String& path, const juce::String& field, const juce::String& value, const Reply& reply)
    {
        const std::lock_guard<std::mutex> sl (lock);
        auto& r = routes[fullPath (path)];
        r.pickField = field;
        r.picked[value] = reply;
    }

    // The reply of API paths without a route of their own.
    void setReply (const juce::String& body, int delayMs = 0, int status = 200)
    {
        auto r = Reply::text (body, status);
        r.delayMs = delayMs;
        const std::lock_guard<std::mutex> sl (lock);
        fallback = r;
        changed.notify_all();
    }

    // Lets every stalled reply go on.
    void releaseStalls()
    {
        const std::lock_guard<std::mutex> sl (lock);
        ++releases;
        changed.notify_all();
    }

    void setDownloadFolder (const juce::File& folder)
    {
        const std::lock_guard<std::mutex> sl (lock);
        downloadFolder = folder;
    }

    //==============================================================================
    std::vector<Request> getRequests() const
    {
        const std::lock_guard<std::mutex> sl (lock);
        return requests;
    }

    // Requests to an API endpoint ("x/"; a leading "/" is ignored).
    int countRequestsTo (const juce::String& endpoint) const
    {
        const auto wanted = endpoint.startsWith ("/") ? endpoint.substring (1) : endpoint;
        int n = 0;
        for (const auto& r : getRequests())
            n += (r.base == "api" && r.endpoint == wanted) ? 1 : 0;
        return n;
    }

    // Waits until n requests have been logged; false on time-out.
    bool waitForRequests (size_t n, int timeoutMs = 5000) const
    {
        std::unique_lock<std::mutex> sl (lock);
        return changed.wait_for (sl, std::chrono::milliseconds (timeoutMs), [&] { return requests.size() >= n; });
    }

private:
    struct Route
    {
        juce::String method;
        Reply reply;
        std::deque<Reply> oneShots;
        juce::String pickField;
        std::map<juce::String, Reply> picked;
    };

    struct Connection
    {
        std::unique_ptr<juce::StreamingSocket> socket;
        std::thread thread;
    };

    static juce::String fullPath (const juce::String& path) { return path.startsWith ("/") ? path : "/api/" + path; }

    void acceptLoop()
    {
        for (;;)
        {
            {
                const std::lock_guard<std::mutex> sl (lock);
                if (stopping)
                    return;
            }
            if (listener.waitUntilReady (true, 50) != 1)
                continue;

            std::unique_ptr<juce::StreamingSocket> socket (listener.waitForNextConnection());
            if (socket == nullptr)
                continue;

            const std::lock_guard<std::mutex> sl (lock);
            auto& c = connections.emplace_back();
            c.socket = std::move (socket);
            c.thread = std::thread ([this, s = c.socket.get()] { serve (*s); });
        }
    }

    bool isStopping() const
    {
        const std::lock_guard<std::mutex> sl (lock);
        return stopping;
    }

    bool readSome (juce::StreamingSocket& s, juce::MemoryBlock& into)
    {
        if (s.waitUntilReady (true, 5000) != 1)
            return false;
        char buffer[8192];
        const int n = s.read (buffer, sizeof (buffer), false);
        if (n <= 0)
            return false;
        into.append (buffer, (size_t) n);
        return true;
    }

    bool sendAll (juce::StreamingSocket& s, const void* data, size_t size)
    {
        const auto* bytes = static_cast<const char*> (data);
        while (size > 0)
        {
            // The client may be gone (an aborted request): no SIGPIPE for that.
            const auto n = ::send (s.getRawSocketHandle(), bytes, size, MSG_NOSIGNAL);
            if (n > 0)
            {
                bytes += n;
                size -= (size_t) n;
            }
            else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            {
                if (isStopping())
                    return false;
                s.waitUntilReady (false, 100);
            }
            else
            {
                return false;
            }
        }
        return true;
    }

    static void addDecodedPairs (const juce::String& text, Pairs& into)
    {
        for (const auto& item : juce::StringArray::fromTokens (text, "&", {}))
        {
            if (item.isEmpty())
                continue;
            into.emplace_back (juce::URL::removeEscapeChars (item.upToFirstOccurrenceOf ("=", false, false)),
                               juce::URL::removeEscapeChars (item.fromFirstOccurrenceOf ("=", false, false)));
        }
    }

    static juce::String headerValue (const juce::StringArray& lines, const juce::String& name)
    {
        for (const auto& line : lines)
            if (line.startsWithIgnoreCase (name + ":"))
                return line.fromFirstOccurrenceOf (":", false, false).trim();
        return {};
    }

    static void parseMultipart (const juce::MemoryBlock& body, const juce::String& boundary, Request& r)
    {
        const std::string data (static_cast<const char*> (body.getData()), body.getSize());
        const std::string marker = "--" + boundary.toStdString();
        auto pos = data.find (marker);
        while (pos != std::string::npos)
        {
            pos += marker.size();
            if (data.compare (pos, 2, "--") == 0)
                break;
            pos += 2; // "\r\n"
            const auto headerEnd = data.find ("\r\n\r\n", pos);
            const auto next = data.find ("\r\n" + marker, pos);
            if (headerEnd == std::string::npos || next == std::string::npos)
                break;

            juce::StringArray lines;
            lines.addLines (juce::String (data.substr (pos, headerEnd - pos)));
            const auto disposition = headerValue (lines, "Content-Disposition");
            Part p;
            p.name = disposition.fromFirstOccurrenceOf ("name=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
            if (disposition.contains ("filename=\""))
                p.fileName = disposition.fromFirstOccurrenceOf ("filename=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
            p.type = headerValue (lines, "Content-Type");
            p.bytes.append (data.data() + headerEnd + 4, next - (headerEnd + 4));
            if (! disposition.contains ("filename=\""))
                r.fields.emplace_back (p.name, p.bytes.toString());
            r.parts.push_back (std::move (p));
            pos = next + 2;
        }
    }

    // The reply for a request, taking a one-shot reply when there is one. Called under the lock.
    Reply pickReply (const Request& r, juce::String& routeKey)
    {
        routeKey = r.path;
        auto found = routes.find (r.path);
        const bool underBase = r.base.isNotEmpty();

        if (found == routes.end())
        {
            if (! underBase)
                return Reply::text ("<html>Not Found</html>", 404, "text/html");
            const auto method = r.base == "api" ? "POST" : "GET";
            if (r.method != method)
                return Reply::text ("<html>Method Not Allowed</html>", 405, "text/html");
            routeKey = {};
            return fallback;
        }

        auto& route = found->second;
        const auto method = route.method.isNotEmpty() ? route.method : juce::String (r.base == "web" ? "GET" : "POST");
        if (r.method != method)
            return Reply::text ("<html>Method Not Allowed</html>", 405, "text/html");

        if (! route.oneShots.empty())
        {
            auto reply = route.oneShots.front();
            route.oneShots.pop_front();
            return reply;
        }

        if (route.pickField.isNotEmpty())
        {
            const auto p = route.picked.find (r.field (route.pickField));
            if (p != route.picked.end())
                return p->second;
        }

        return route.reply;
    }

    int currentDelay (const juce::String& routeKey) const
    {
        if (routeKey.isEmpty())
            return fallback.delayMs;
        const auto found = routes.find (routeKey);
        return found != routes.end() ? found->second.reply.delayMs : 0;
    }

    // Each connection carries one request and is closed after it (a truncated reply included).
    void serve (juce::StreamingSocket& s)
    {
        answer (s);
        const std::lock_guard<std::mutex> sl (lock);
        s.close();
    }

    void answer (juce::StreamingSocket& s)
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
        r.timeMs = juce::Time::getMillisecondCounterHiRes();
        r.headers = juce::String::fromUTF8 (static_cast<const char*> (data.getData()), headerEnd);
        r.method = r.headers.upToFirstOccurrenceOf (" ", false, false);
        const auto target = r.headers.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
        r.path = target.upToFirstOccurrenceOf ("?", false, false);
        r.query = target.fromFirstOccurrenceOf ("?", false, false);
        for (const auto* base : { "api", "web" })
        {
            const auto prefix = "/" + juce::String (base) + "/";
            if (r.path.startsWith (prefix))
            {
                r.base = base;
                r.endpoint = r.path.substring (prefix.length());
            }
        }
        addDecodedPairs (r.query, r.fields);

        juce::StringArray lines;
        lines.addLines (r.headers);
        const auto contentLength = headerValue (lines, "Content-Length").getLargeIntValue();
        if (headerValue (lines, "Expect").containsIgnoreCase ("100-continue"))
            sendAll (s, "HTTP/1.1 100 Continue\r\n\r\n", 25);

        // A GET has no body here, even when a redirected POST left its Content-Length header.
        const auto bodyStart = (size_t) headerEnd + 4;
        while (r.method != "GET" && (juce::int64) (data.getSize() - bodyStart) < contentLength)
            if (! readSome (s, data))
                break;

        r.body = juce::MemoryBlock (static_cast<const char*> (data.getData()) + bodyStart, data.getSize() - bodyStart);

        const auto contentType = headerValue (lines, "Content-Type");
        if (contentType.containsIgnoreCase ("multipart/form-data"))
            parseMultipart (r.body, contentType.fromFirstOccurrenceOf ("boundary=", false, false).trim(), r);
        else if (r.method == "POST")
            addDecodedPairs (r.bodyText(), r.fields);

        Reply reply;
        juce::String routeKey;
        juce::File folder;
        int releaseMark = 0;
        {
            const std::lock_guard<std::mutex> sl (lock);
            requests.push_back (r);
            reply = pickReply (r, routeKey);
            folder = downloadFolder;
            releaseMark = releases;
            changed.notify_all();
        }

        if (reply.fromDownloadFolder)
        {
            const auto file = folder.getChildFile (r.field ("product_name")).getChildFile (r.field ("preset_name") + ".fx");
            reply.body.reset();
            if (folder != juce::File() && file.isAChildOf (folder) && file.existsAsFile())
                file.loadFileAsData (reply.body);
            else
                reply = Reply::text ("<html>No such preset</html>", 404, "text/html");
        }

        {
            // A delay lowered meanwhile (a new standing reply) ends a wait under way.
            std::unique_lock<std::mutex> sl (lock);
            const auto start = juce::Time::getMillisecondCounter();
            const int standing = currentDelay (routeKey);
            for (;;)
            {
                auto delay = reply.delayMs;
                if (currentDelay (routeKey) < standing)
                    delay = juce::jmin (delay, currentDelay (routeKey));
                if (stopping || (int) (juce::Time::getMillisecondCounter() - start) >= delay)
                    break;
                changed.wait_for (sl, std::chrono::milliseconds (10));
            }
            while (reply.stall && ! stopping && releases == releaseMark)
                changed.wait_for (sl, std::chrono::milliseconds (20));
            if (stopping)
                return;
        }

        if (reply.reset)
        {
            const ::linger hard { 1, 0 };
            ::setsockopt (s.getRawSocketHandle(), SOL_SOCKET, SO_LINGER, &hard, sizeof (hard));
            return;
        }

        juce::String head;
        if (reply.redirectTo.isNotEmpty())
        {
            head << "HTTP/1.1 " << reply.redirectStatus << " Redirect\r\nLocation: " << reply.redirectTo << "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            sendAll (s, head.toRawUTF8(), head.getNumBytesAsUTF8());
            return;
        }

        head << "HTTP/1.1 " << reply.status << (reply.status < 300 ? " OK" : " Error") << "\r\nContent-Type: " << reply.contentType
             << "\r\nConnection: close\r\nContent-Length: " << (juce::int64) reply.body.getSize() << "\r\n\r\n";
        if (! sendAll (s, head.toRawUTF8(), head.getNumBytesAsUTF8()))
            return;

        auto toSend = (juce::int64) reply.body.getSize();
        if (reply.truncateAfter >= 0)
            toSend = juce::jmin (toSend, reply.truncateAfter);

        const auto* bytes = static_cast<const char*> (reply.body.getData());
        if (reply.trickleBytesPerSecond <= 0)
        {
            sendAll (s, bytes, (size_t) toSend);
            return;
        }

        const auto chunk = (juce::int64) juce::jmax (1, reply.trickleBytesPerSecond / 20);
        for (juce::int64 sent = 0; sent < toSend && ! isStopping(); sent += chunk)
        {
            if (! sendAll (s, bytes + sent, (size_t) juce::jmin (chunk, toSend - sent)))
                return;
            juce::Thread::sleep (50);
        }
    }

    juce::StreamingSocket listener;
    std::thread acceptThread;

    mutable std::mutex lock;
    mutable std::condition_variable changed;
    bool stopping = false;
    int releases = 0;
    std::list<Connection> connections;
    std::vector<Request> requests;
    std::map<juce::String, Route> routes;
    Reply fallback = Reply::text ("{}");
    juce::File downloadFolder;
};
