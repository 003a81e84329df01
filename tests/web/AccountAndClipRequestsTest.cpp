// Account, clip and error-mail requests: the fields each sends, in order, and what comes back.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WebFixture.h"
#include "core/Constants.h"
#include "core/ShowMessage.h"
#include "web/API_Adaptor.h"
#include "web/LocalFiles.h"

#include <functional>

namespace AccountAndClipRequestsTestCases
{

namespace
{
    using Reply = LocalHttpServer::Reply;
    using Pairs = LocalHttpServer::Pairs;
    using Requests = qvtest::ServerFixture;

    // The non-file fields of the last request to an endpoint, in order; empty when none came.
    Pairs lastFields (const LocalHttpServer& server, const juce::String& endpoint)
    {
        Pairs fields;
        for (const auto& r : server.getRequests())
            if (r.endpoint == endpoint)
                fields = r.fields;
        return fields;
    }

    juce::String describe (const Pairs& pairs)
    {
        juce::StringArray items;
        for (const auto& [k, v] : pairs)
            items.add (k + "=" + v);
        return items.joinIntoString ("&");
    }

    // "email" of the shared user tree: absent (nullptr), empty or an address.
    void setEmail (const char* email)
    {
        if (email == nullptr)
            userDataHandle.removeProperty ("email", nullptr);
        else
            userDataHandle.setProperty ("email", email, nullptr);
    }
} // namespace

// Each request's fields, in order, or that nothing is sent.
TEST_F (Requests, FieldsOfAccountAndClipRequests)
{
    // The file's text is not a real JPEG; the later check looks only at the file part's name and
    // content type.
    qvtest::TempFolder temp;
    const auto image = temp.folder.getChildFile ("me.jpg");
    image.replaceWithText ("jpeg");

    // Holds one empty property between two filled ones. The "user info" case expects name and age
    // but no "empty", and the int 40 goes out as the text "40".
    juce::ValueTree user ("user");
    user.setProperty ("name", "Ann", nullptr);
    user.setProperty ("empty", "", nullptr);
    user.setProperty ("age", 40, nullptr);

    struct Case
    {
        const char* what;
        const char* email; // the signed-in e-mail (nullptr: nobody)
        // Each case gets a fresh client. Static calls ignore it, and the client is still built and
        // pumped so queued work can finish.
        std::function<void (API_Adaptor&)> call;
        const char* endpoint;
        Pairs fields;      // expected in this order; empty: nothing sent
    };

    // The cases fix several rules. A user id of 0 or below sends nothing, while clip id 0 is sent
    // and clip -1 is not. getClipInfo leaves out an empty e-mail, but getClipInfoByFile and
    // fetchClipLinks send it as "". With nobody signed in the profile upload sends "none". A pack
    // field is left out when the pack is empty.
    const Case cases[] = {
        { "register", nullptr, [] (API_Adaptor&) { API_Adaptor::registerCustomer ("a@b.c", "pw", "Ann"); },
          "customer/register/", { { "email", "a@b.c" }, { "password", "pw" }, { "user_name", "Ann" } } },
        { "login", nullptr, [] (API_Adaptor&) { API_Adaptor::login ("a@b.c", "pw"); },
          "customer/login/", { { "email", "a@b.c" }, { "password", "pw" } } },
        { "user by e-mail, waiting", nullptr, [] (API_Adaptor& c) { c.getUserInfoByEmail ("a@b.c", true); },
          "registration/get_user_info/", { { "user_email", "a@b.c" } } },
        { "user by e-mail, queued", nullptr, [] (API_Adaptor& c) { EXPECT_FALSE (c.getUserInfoByEmail ("a@b.c", false).isValid()); },
          "registration/get_user_info/", { { "user_email", "a@b.c" } } },
        { "user by id", nullptr, [] (API_Adaptor& c) { EXPECT_FALSE (c.getUserInfoById (5).isValid()); },
          "registration/get_user_info/", { { "user_id", "5" } } },
        { "user by id 0 sends nothing", nullptr, [] (API_Adaptor& c) { EXPECT_FALSE (c.getUserInfoById (0).isValid()); },
          "registration/get_user_info/", {} },
        { "user by id -3 sends nothing", nullptr, [] (API_Adaptor& c) { c.getUserInfoById (-3); }, "registration/get_user_info/", {} },
        { "user info leaves out empty properties", "u@x.y", [&] (API_Adaptor&) { API_Adaptor::setUserInfo (user); },
          "registration/set_user_info/", { { "user_email", "u@x.y" }, { "name", "Ann" }, { "age", "40" } } },
        { "profile image, nobody signed in", nullptr, [&] (API_Adaptor&) { API_Adaptor::uploadProfileImage (image.getFullPathName()); },
          "registration/upload_profile_image/", { { "user_email", "none" } } },
        { "error mail with empty texts", nullptr, [] (API_Adaptor&) { API_Adaptor::sendErrorEmail ({}, {}); },
          "send_error_email/", { { "subject", "" }, { "message", "" } } },
        { "clip -1 sends nothing", "u@x.y", [] (API_Adaptor& c) { c.getClipInfo (-1, true); }, "audioclip/get_audio_info/", {} },
        { "clip 0", nullptr, [] (API_Adaptor& c) { c.getClipInfo (0, true); }, "audioclip/get_audio_info/", { { "id", "0" } } },
        { "clip, owned, signed in", "u@x.y", [] (API_Adaptor& c) { c.getClipInfo (4, true, true); },
          "audioclip/get_audio_info/", { { "id", "4" }, { "owned", "1" }, { "email", "u@x.y" } } },
        { "clip with an empty e-mail leaves it out", "", [] (API_Adaptor& c) { c.getClipInfo (4, true); },
          "audioclip/get_audio_info/", { { "id", "4" } } },
        { "clip by file with an empty e-mail sends it", "", [] (API_Adaptor& c) { c.getClipInfoByFile ("a_sample.flac", "Pack"); },
          "audioclip/get_audio_info/", { { "pack", "Pack" }, { "email", "" }, { "filename", "a_sample.flac" } } },
        { "clip by file, nobody, no pack", nullptr, [] (API_Adaptor& c) { c.getClipInfoByFile ("a_sample.flac", {}); },
          "audioclip/get_audio_info/", { { "filename", "a_sample.flac" } } },
        { "clip by an empty file name sends nothing", "u@x.y", [] (API_Adaptor& c) { EXPECT_FALSE (c.getClipInfoByFile ({}, "P").isValid()); },
          "audioclip/get_audio_info/", {} },
        { "clip links with an empty e-mail send it", "", [] (API_Adaptor& c) { c.fetchClipLinks (9, "Pack"); },
          "audioclip/get_audio_info/", { { "id", "9" }, { "email", "" }, { "pack", "Pack" } } },
        { "clip pack by name", nullptr, [] (API_Adaptor& c) { c.getPackInfoByName ("Drums"); }, "pack/get_pack_info/", { { "name", "Drums" } } },
        { "clip pack by id", nullptr, [] (API_Adaptor& c) { c.getPackInfoById (12); }, "pack/get_pack_info/", { { "id", "12" } } },
    };

    // Requests from every case pile up in the fixture's one server, so each case is judged by
    // counts taken before and after it.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Set before the client is built and called, so the request reads this case's e-mail from
        // the shared user tree.
        setEmail (c.email);
        const auto before = server.countRequestsTo (c.endpoint);
        {
            API_Adaptor client;
            c.call (client);
            // The client stays in scope until its worker has stopped and its queue is empty, or
            // 5000 ms have passed. Destroying it at the brace then cannot cut off a request that
            // is still queued.
            qvtest::pumpUntil ([&] { return ! client.isThreadRunning() && client.requests.isEmpty(); }, 5000);
        }
        if (c.fields.empty())
        {
            // A case that expects no fields must leave the endpoint's count where it was.
            EXPECT_EQ (server.countRequestsTo (c.endpoint), before);
            continue;
        }
        // ASSERT leaves the test at the first case that did not send exactly one request, so the
        // field check below never reads another case's request.
        ASSERT_EQ (server.countRequestsTo (c.endpoint), before + 1);
        // Both sides go through describe, so the names, the values and their order must all match.
        // For example, "id=4&owned=1&email=..." differs from the same pairs in another order.
        EXPECT_EQ (describe (lastFields (server, c.endpoint)), describe (c.fields));
    }
    // Leaves the shared user tree signed out for the tests that follow.
    setEmail (nullptr);

    // The profile image went as a JPEG part named after the file.
    for (const auto& r : server.getRequests())
    {
        if (r.endpoint != "registration/upload_profile_image/")
            continue;
        // Two parts: the image and the e-mail field. Their order is not fixed, so the image part
        // is picked by its name.
        ASSERT_EQ (r.parts.size(), 2u);
        const auto& file = r.parts[0].name == "profile_image" ? r.parts[0] : r.parts[1];
        EXPECT_EQ (file.fileName, "me.jpg");
        EXPECT_EQ (file.type, "image/jpeg");
    }
}

// Replies: parsed trees, the caller's own reply, and what the profile upload tells.
TEST_F (Requests, RepliesOfAccountAndClipRequests)
{
    server.setRoute ("customer/login/", Reply::text (R"({"id": 7, "email": "a@b.c"})"));
    const auto loggedIn = API_Adaptor::login ("a@b.c", "pw");
    // A waiting static login hands back the parsed tree, typed "response", not a reply record.
    EXPECT_EQ (loggedIn.getType().toString(), "response");
    EXPECT_EQ ((int) loggedIn["id"], 7);

    // A 503 with an HTML body still yields a "response" tree, but one with no properties and no
    // children.
    server.setRoute ("customer/register/", Reply::text ("<html>busy</html>", 503, "text/html"));
    const auto registered = API_Adaptor::registerCustomer ("a@b.c", "pw", "A");
    EXPECT_EQ (registered.getType().toString(), "response");
    EXPECT_EQ (registered.getNumProperties() + registered.getNumChildren(), 0);

    // A record in a refusal is no account; the user's record in one is no user.
    server.setRoute ("customer/register/", Reply::text (R"({"id": 7, "email": "a@b.c", "error_message": "Taken"})", 409));
    const auto refused = API_Adaptor::registerCustomer ("a@b.c", "pw", "A");
    // Of a 409 body holding a full record, only the server's error_message is kept. The id and the
    // e-mail are dropped.
    EXPECT_EQ (refused.getNumProperties(), 1);
    EXPECT_EQ (refused["error_message"].toString(), "Taken");

    // One client serves all the user-info and clip calls below, so they share its reply cache.
    API_Adaptor client;
    server.setRoute ("registration/get_user_info/", Reply::text (R"({"userId": 3, "balance": 10})"));
    const auto user = client.getUserInfoByEmail ("a@b.c", true);
    EXPECT_EQ (user.getType().toString(), "userData");
    EXPECT_EQ ((int) user["userId"], 3);
    server.setRoute ("registration/get_user_info/", Reply::text (R"({"userId": 3, "balance": 10})", 404));
    const auto noUser = client.getUserInfoByEmail ("a@b.c", true);
    // A 404 carrying a valid-looking user still gives a "userData" tree, and an empty one.
    EXPECT_EQ (noUser.getType().toString(), "userData");
    EXPECT_EQ (noUser.getNumProperties() + noUser.getNumChildren(), 0);

    // Two waiting clip requests: the newer reply is the one kept; each call merges its own.
    server.setPickedReply ("audioclip/get_audio_info/", "id", "1", Reply::text (R"({"id": 1})"));
    server.setPickedReply ("audioclip/get_audio_info/", "id", "2", Reply::text (R"({"id": 2})"));
    EXPECT_EQ ((int) client.getClipInfo (1, true).response["id"], 1);
    EXPECT_EQ ((int) client.getClipInfo (2, true).response["id"], 2);
    // The cache keeps one entry per address, whatever the parameters. The second reply, id 2, has
    // replaced the first.
    EXPECT_EQ (client.replies.size(), 1);
    EXPECT_EQ ((int) client.replies[0].response["id"], 2);

    server.setPickedReply ("audioclip/get_audio_info/", "filename", "x_sample.flac", Reply::text (R"({"id": 33, "name": "x"})"));
    // getClipInfoByFile returns the response tree itself, so it is indexed directly; getClipInfo
    // returns a reply whose tree sits in .response.
    EXPECT_EQ ((int) client.getClipInfoByFile ("x_sample.flac", {})["id"], 33);

    // Profile image: success, an error the server names, a reply that is no JSON; a refusal is
    // no success whatever its body, and its own words are shown.
    qvtest::TempFolder temp;
    const auto image = temp.folder.getChildFile ("me.jpg");
    image.replaceWithText ("jpeg");
    juce::StringArray shown;
    // Collects every message shown, so a case can check both its text and that only one appeared.
    // The observer is removed at the end.
    setShowMessageObserver ([&] (const juce::String& m) { shown.add (m); });

    // The status defaults to 200. The last two rows show that the status rules, not the body: a
    // 500 with "ok" is a connection error, and a 413 still shows the server's errorMessage.
    const struct
    {
        const char* reply;
        const char* shown;
        const char* mailed; // "" when no mail
        int status = 200;
    } uploads[] = {
        { "{\"ok\": 1}", "Profile Updated", "" },
        { "{\"errorMessage\": \"too big\"}", "too big", "connection error too big" },
        { "<html>oops</html>", "connection error", "connection error trying to upload preset" },
        { "", "connection error", "connection error trying to upload preset" },
        { "{\"ok\": 1}", "connection error", "connection error trying to upload preset", 500 },
        { "{\"ok\": 1, \"errorMessage\": \"too big\"}", "too big", "connection error too big", 413 },
    };

    for (const auto& u : uploads)
    {
        SCOPED_TRACE (u.reply);
        shown.clear();
        server.setRoute ("registration/upload_profile_image/", Reply::text (u.reply, u.status));
        // The request log is never cleared, so the mail check compares with this count.
        const auto mails = server.countRequestsTo ("send_error_email/");
        API_Adaptor::uploadProfileImage (image.getFullPathName());
        // The upload ends by showing exactly one message. Waiting for it also means any error mail
        // has been sent before the count is read.
        ASSERT_TRUE (qvtest::pumpUntil ([&] { return shown.size() == 1; }, 2000));
        EXPECT_EQ (shown[0], u.shown);
        const bool mailed = juce::String (u.mailed).isNotEmpty();
        ASSERT_EQ (server.countRequestsTo ("send_error_email/"), mails + (mailed ? 1 : 0));
        if (mailed)
        {
            const auto fields = lastFields (server, "send_error_email/");
            // The error mail's subject is always ERROR; the message is the text given for the row.
            EXPECT_EQ (describe (fields), "subject=ERROR&message=" + juce::String (u.mailed));
        }
    }
    setShowMessageObserver (nullptr);
}

// Which of a clip's links is fetched into the cache.
TEST_F (Requests, ClipLinksFetchTheDownloadElseThePreview)
{
    const auto full = server.getWebBaseUrl() + "clips/full.wav";
    const auto preview = server.getWebBaseUrl() + "clips/preview.mp3";
    // Both files are served only to GET, with 10 bytes each, under the server's "web" base.
    server.setRoute ("/web/clips/full.wav", Reply::bytes (10), "GET");
    server.setRoute ("/web/clips/preview.mp3", Reply::bytes (10), "GET");

    // The download link wins over the preview. The preview is used only when the download key is
    // missing altogether: an empty download link fetches nothing. A reply that is not JSON fetches
    // nothing.
    const struct
    {
        const char* what;
        juce::String record;
        juce::String fetched; // "" for nothing
    } cases[] = {
        { "both links: the download", "{\"download_link\": \"" + full + "\", \"preview_link\": \"" + preview + "\"}", full },
        { "only a preview", "{\"preview_link\": \"" + preview + "\"}", preview },
        { "an empty download link and a preview: nothing", "{\"download_link\": \"\", \"preview_link\": \"" + preview + "\"}", {} },
        { "no JSON: nothing", "<html/>", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Clears the cache so the file-exists check at the end reflects this case alone.
        downloadsFolder.deleteRecursively();
        server.setRoute ("audioclip/get_audio_info/", Reply::text (c.record));
        // Index into the growing request log; only requests made after this point are examined.
        const auto before = server.getRequests().size();
        {
            API_Adaptor client;
            client.fetchClipLinks (3, {});
            qvtest::pumpUntil ([&] { return ! client.isDownloadPending(); }, 5000);
            EXPECT_EQ (client.replies.size(), c.fetched.isEmpty() ? 0 : 1); // only the download's
        }
        juce::StringArray fetched;
        const auto requests = server.getRequests();
        // Requests on the "web" base are the file fetches. Each URL is rebuilt from the root URL
        // and the logged path minus its leading slash, so it can be compared with the links given.
        for (size_t i = before; i < requests.size(); ++i)
            if (requests[i].base == "web")
                fetched.add (server.getRootUrl() + requests[i].path.substring (1));
        EXPECT_EQ (fetched, c.fetched.isEmpty() ? juce::StringArray() : juce::StringArray (c.fetched));
        if (c.fetched.isNotEmpty())
            EXPECT_TRUE (localFileForUrl (juce::URL (c.fetched)).existsAsFile());
    }
}

// A synchronous request fails fast on a closed port and within its deadline on a silent one.
TEST (AccountRequests, LoginGivesAnEmptyTreeWhenTheServerIsAwayOrSilent)
{
    // The base URL is static and shared with later tests, so it is saved here and restored at the
    // end.
    const auto previous = API_Adaptor::getBaseUrl();

    const int closedPort = qvtest::closedLocalPort();
    // closedLocalPort gives 0 when it could not find a port.
    ASSERT_NE (closedPort, 0);
    API_Adaptor::setBaseUrl ("http://127.0.0.1:" + juce::String (closedPort) + "/api/");
    auto start = juce::Time::getMillisecondCounter();
    auto reply = API_Adaptor::login ("a@b.c", "pw");
    // A refused connection must come back well under the deadline, here within 2000 ms.
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, 2000u);
    EXPECT_EQ (reply.getType().toString(), "response");
    EXPECT_EQ (reply.getNumProperties(), 0);

    // A socket that takes the connection and never answers.
    juce::StreamingSocket silent;
    // Port 0 lets the system choose a port. The listener is never read from, so connections are
    // accepted and never answered.
    ASSERT_TRUE (silent.createListener (0, "127.0.0.1"));
    API_Adaptor::setBaseUrl ("http://127.0.0.1:" + juce::String (silent.getBoundPort()) + "/api/");
    start = juce::Time::getMillisecondCounter();
    reply = API_Adaptor::login ("a@b.c", "pw");
    const auto took = juce::Time::getMillisecondCounter() - start;
    // The bound allows up to two 8000 ms waits plus 1500 ms of slack, 17500 ms in all. Even a
    // silent server gives an empty "response" tree.
    EXPECT_LE (took, 2u * 8000u + 1500u);
    EXPECT_EQ (reply.getType().toString(), "response");
    EXPECT_EQ (reply.getNumProperties(), 0);

    API_Adaptor::setBaseUrl (previous);
}

} // namespace AccountAndClipRequestsTestCases
