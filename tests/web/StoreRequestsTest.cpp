/*
 * Tests the store requests that API_Adaptor sends to a local HTTP server: purchases, searches and
 * paging. The Store fixture swaps the process-wide userDataHandle for an empty "userData" tree, so
 * every test starts signed out. It also records each popup through the show-message observer, and
 * TearDown puts both back. Each test sets server routes, drives a fresh API_Adaptor and pumps the
 * message loop so replies and popups land. It then checks the server's recorded requests
 * (endpoint, method, field order), the cached replies, the user tree and the change-listener
 * count. Case tables use SCOPED_TRACE so a failure names its case.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "WebFixture.h"
#include "core/Constants.h"
#include "core/ShowMessage.h"
#include "web/API_Adaptor.h"

#include <functional>
#include <limits>

namespace StoreRequestsTestCases
{

namespace
{
    using Pairs = LocalHttpServer::Pairs;

    // A signed-in or signed-out user in the process's user tree, the popups shown, and the
    // user tree put back afterwards.
    struct Store : qvtest::ServerFixture
    {
        // Runs the base fixture's setup first, then saves the shared user tree before replacing
        // it. Because the new tree has no "id", every test begins signed out, and TearDown can
        // hand the original tree back.
        void SetUp() override
        {
            ServerFixture::SetUp();
            previousUser = userDataHandle;
            userDataHandle = juce::ValueTree ("userData");
            // The observer captures this, so it must be cleared before the fixture dies; otherwise
            // a later popup would append to a destroyed StringArray.
            setShowMessageObserver ([this] (const juce::String& text) { shown.add (text); });
        }

        // Undoes SetUp in reverse order: observer off, user tree restored, then the base fixture
        // torn down.
        void TearDown() override
        {
            setShowMessageObserver (nullptr);
            userDataHandle = previousUser;
            ServerFixture::TearDown();
        }

        // Static because userDataHandle is process-wide. The adaptor puts this id in purchase
        // fields as "user_id" and sends this email in signed-in searches, as the checks below
        // show.
        static void signIn (int id, const juce::String& email = "buyer@example.com")
        {
            userDataHandle.setProperty ("id", id, nullptr);
            userDataHandle.setProperty ("email", email, nullptr);
        }

        // The fields of the last request, in their order.
        Pairs lastFields() const { return server.getRequests().back().fields; }

        // The user tree that was in place before SetUp, restored in TearDown.
        juce::ValueTree previousUser;
        // Every popup text in arrival order; tests clear it before each attempt.
        juce::StringArray shown;
    };

    // Picks which purchase call the table-driven tests make.
    enum class Buy { clip, preset, pack };

    // Dispatches to the matching purchase method and returns its verdict; the trailing false is
    // reached only for a value outside the enum.
    bool buy (API_Adaptor& client, Buy what, int id)
    {
        switch (what)
        {
            case Buy::clip:   return client.purchaseClip (id);
            case Buy::preset: return client.purchasePreset (id);
            case Buy::pack:   return client.purchasePack (id);
        }
        return false;
    }

    // Route path per item, used both to set server routes and to look up cached replies. The clip
    // path has no trailing slash while the other two do, so the strings must stay exactly as
    // written.
    const char* pathOf (Buy what)
    {
        switch (what)
        {
            case Buy::clip:   return "clips/purchase";
            case Buy::preset: return "presets/purchase/";
            case Buy::pack:   return "presets/purchase_pack/";
        }
        return "";
    }

    // Formats pairs as "key=value " for failure messages, e.g. {{"page","1"},{"search","x"}} gives
    // "page=1 search=x ".
    std::string describe (const Pairs& pairs)
    {
        juce::String text;
        for (const auto& p : pairs)
            text << p.first << "=" << p.second << " ";
        return text.toStdString();
    }
} // namespace

//==============================================================================
// What each purchase answers and shows for the store's replies; the reply is cached every
// time, the owners are told only of a success.
TEST_F (Store, PurchasesAnswerAndShowTheStoresVerdict)
{
    // Registers the clip route for GET, since clip purchases go out as GET with a query string
    // (checked below); each case then only swaps the reply through updateRoute.
    server.setRoute ("clips/purchase", LocalHttpServer::Reply::text ("{}"), "GET");

    // One purchase scenario: the item, the server's reply, the expected return value and the
    // single expected popup.
    struct Case
    {
        const char* what;
        Buy item;
        LocalHttpServer::Reply reply;
        bool result;
        const char* popup; // nullptr: none
    };

    using R = LocalHttpServer::Reply;
    // A 502 whose body is HTML rather than JSON, so no balance or error message can be read from
    // it.
    auto html = R::text ("<html><body>Bad Gateway</body></html>", 502, "text/html");
    // A reply flagged reset, so the client gets no reply at all; its cached text is expected
    // empty.
    auto reset = R::text ("");
    reset.reset = true;

    // Rules the table pins: a 2xx reply with "balance" succeeds even alongside "error_message";
    // "Already Owned" in a 2xx reply is a silent success for clips and presets but a refusal for
    // packs; any non-2xx status fails. On failure, the store's error_message is shown if present,
    // else "Purchase Failed!" (e.g. 402 with "Card declined" shows "Card declined").
    const Case cases[] = {
        { "clip bought", Buy::clip, R::text (R"({"balance": 12.5})"), true, "Purchase Complete!" },
        { "preset bought", Buy::preset, R::text (R"({"balance": 12.5})"), true, "Purchase Complete!" },
        { "pack bought", Buy::pack, R::text (R"({"balance": 12.5})"), true, "Purchase Complete!" },
        { "clip owned already", Buy::clip, R::text (R"({"error_message": "Already Owned"})"), true, nullptr },
        { "preset owned already", Buy::preset, R::text (R"({"error_message": "Already Owned"})"), true, nullptr },
        { "pack owned already is a refusal", Buy::pack, R::text (R"({"error_message": "Already Owned"})"), false, "Already Owned" },
        { "clip refused", Buy::clip, R::text ("{\"error_message\": \"Not enough Tessmarks (12 < 15)\"}"), false, "Not enough Tessmarks (12 < 15)" },
        { "preset refused", Buy::preset, R::text (R"({"error_message": "already owned"})"), false, "already owned" },
        { "pack refused", Buy::pack, R::text (R"({"error_message": "Sold out"})"), false, "Sold out" },
        { "both keys count as success", Buy::preset, R::text (R"({"balance": 12.5, "error_message": "x"})"), true, "Purchase Complete!" },
        { "an HTML error page", Buy::clip, html, false, "Purchase Failed!" },
        { "an empty body", Buy::preset, R::text (""), false, "Purchase Failed!" },
        { "neither key", Buy::pack, R::text (R"({"ok": true})"), false, "Purchase Failed!" },
        { "no reply at all", Buy::pack, reset, false, "Purchase Failed!" },
        // A status outside 2xx is a refusal whatever the body holds; the store's own words are shown.
        { "a balance in a server error", Buy::preset, R::text (R"({"balance": 12.5})", 500), false, "Purchase Failed!" },
        { "a balance in a not-found page", Buy::clip, R::text (R"({"balance": 12.5})", 404), false, "Purchase Failed!" },
        { "a refusal in the store's words", Buy::pack, R::text (R"({"balance": 12.5, "error_message": "Card declined"})", 402), false, "Card declined" },
        { "owned already in a server error", Buy::preset, R::text (R"({"error_message": "Already Owned"})", 500), false, "Already Owned" },
        { "owned already in a conflict", Buy::clip, R::text (R"({"error_message": "Already Owned"})", 409), false, "Already Owned" },
    };

    // Each case signs in again and removes the user tree's children, so a "Tessmark" child left by
    // an earlier success cannot satisfy or break this case's balance check.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        signIn (42);
        userDataHandle.removeAllChildren (nullptr);
        shown.clear();
        // The lambda captures c by reference; it stays valid because the route is replaced at the
        // start of the next iteration, before c changes.
        server.updateRoute (pathOf (c.item), [&] (LocalHttpServer::Reply& r) { r = c.reply; });

        // A fresh client per case, so its reply cache holds only this purchase's entry.
        qvtest::ChangeCounter listener;
        API_Adaptor client;
        client.addChangeListener (&listener);

        // Item id 9 appears below as the "9" in the request fields.
        EXPECT_EQ (buy (client, c.item, 9), c.result);
        // Pumps the message loop so a popup posted through it reaches the observer before the
        // check.
        qvtest::pump (50);

        EXPECT_EQ (shown, c.popup != nullptr ? juce::StringArray (c.popup) : juce::StringArray());
        // Only the "Purchase Complete!" cases count as success: they store the balance and notify
        // listeners exactly once; every other case leaves no "Tessmark" child.
        const bool success = juce::String (c.popup) == "Purchase Complete!";
        EXPECT_EQ (listener.count, success ? 1 : 0);
        if (success)
            EXPECT_EQ ((double) userDataHandle.getChildWithName ("Tessmark").getProperty ("balance"), 12.5);
        else
            EXPECT_FALSE (userDataHandle.getChildWithName ("Tessmark").isValid());

        // Cached whatever came back (an empty text when nothing did).
        const auto cached = client.getCachedReply (API_Adaptor::endpoint (pathOf (c.item)));
        // Exactly one cached reply, even for refusals and for a reset connection.
        EXPECT_EQ (client.replies.size(), 1);
        // A reset connection caches an empty text; otherwise the raw body is cached whatever its
        // status.
        EXPECT_EQ (cached.text, c.reply.reset ? juce::String() : c.reply.body.toString());
        client.removeChangeListener (&listener);
    }

    // Each purchase went out once, with the user and the item in its fields.
    const auto requests = server.getRequests();
    // One request per case, so request i belongs to case i.
    ASSERT_EQ (requests.size(), std::size (cases));
    for (size_t i = 0; i < requests.size(); ++i)
    {
        const auto& r = requests[i];
        const auto item = cases[i].item;
        EXPECT_EQ (r.endpoint, pathOf (item)) << cases[i].what;
        // The id field's name depends on the item: clip_id, preset_id or pack_id.
        const auto idField = item == Buy::clip ? "clip_id" : item == Buy::preset ? "preset_id" : "pack_id";
        EXPECT_EQ (r.fields, (Pairs { { "user_id", "42" }, { idField, "9" } })) << cases[i].what;
        // Clip purchases are GET, carrying the fields in the query with an empty body; presets and
        // packs are POST with the same fields, in the same order, in the body.
        EXPECT_EQ (r.method, item == Buy::clip ? "GET" : "POST") << cases[i].what;
        if (item == Buy::clip)
        {
            EXPECT_EQ (r.query, "user_id=42&clip_id=9");
            EXPECT_TRUE (r.body.isEmpty());
        }
        else
        {
            EXPECT_EQ (r.bodyText(), juce::String ("user_id=42&") + idField + "=9");
        }
    }
}

// The stored balance is a double holding a float-rounded value. For example, 0.1 becomes
// 0.100000001490116…, the double value of 0.1f, not 0.1 itself.
TEST_F (Store, ABalanceIsKeptInSinglePrecision)
{
    signIn (3);
    server.setRoute ("presets/purchase/", LocalHttpServer::Reply::text (R"({"balance": 0.1})"));

    API_Adaptor client;
    // The purchase returns its verdict directly, and the balance is already stored when it does,
    // so no pump is needed here.
    ASSERT_TRUE (client.purchasePreset (5));
    const auto stored = userDataHandle.getChildWithName ("Tessmark").getProperty ("balance");
    EXPECT_TRUE (stored.isDouble());
    EXPECT_EQ ((double) stored, (double) 0.1f);
    EXPECT_NE ((double) stored, 0.1);

    // Beyond single precision's range: the largest float, not an undefined conversion.
    server.setRoute ("presets/purchase/", LocalHttpServer::Reply::text (R"({"balance": -1e300})"));
    // -1e300 is clamped to minus the largest float (about -3.4e38) rather than converted out of
    // range.
    ASSERT_TRUE (client.purchasePreset (5));
    EXPECT_EQ ((double) userDataHandle.getChildWithName ("Tessmark").getProperty ("balance"),
               -(double) std::numeric_limits<float>::max());
}

// Nothing is sent for nobody, or for the clip number that stands for none; a pack of -1 is
// sent as it is, and the purchase notice goes out for nobody too.
TEST_F (Store, PurchasesThatSendNothingAndNoticesThatAlwaysGo)
{
    // The client is created while signed out, because SetUp left the user tree without an id.
    API_Adaptor client;
    for (auto item : { Buy::clip, Buy::preset, Buy::pack })
    {
        shown.clear();
        // Signed out, every item type returns false and shows exactly one "Not Logged In!" popup
        // per attempt.
        EXPECT_FALSE (buy (client, item, 4));
        qvtest::pump (20);
        EXPECT_EQ (shown, juce::StringArray ("Not Logged In!"));
    }

    signIn (8);
    shown.clear();
    // Clip -1 returns false with no popup, no request and no cached reply.
    EXPECT_FALSE (client.purchaseClip (-1));
    qvtest::pump (20);
    EXPECT_TRUE (shown.isEmpty());
    // The signed-out attempts above sent nothing either, so the server has still seen no request.
    EXPECT_TRUE (server.getRequests().empty());
    EXPECT_EQ (client.replies.size(), 0);

    server.setRoute ("presets/purchase_pack/", LocalHttpServer::Reply::text (R"({"balance": 1})"));
    // A pack id of -1 is sent unchanged and succeeds on this reply.
    EXPECT_TRUE (client.purchasePack (-1));
    EXPECT_EQ (lastFields(), (Pairs { { "user_id", "8" }, { "pack_id", "-1" } }));

    // Removing the id signs out, yet the asset notice still posts with user_id "-1".
    userDataHandle.removeProperty ("id", nullptr);
    client.notifyAssetPurchased (77);
    // Two requests means the pack purchase plus this notice; waiting is needed because the notice
    // is not checked as synchronous.
    ASSERT_TRUE (server.waitForRequests (2));
    EXPECT_EQ (server.getRequests().back().endpoint, "presets/TM_asset_purchased/");
    EXPECT_EQ (server.getRequests().back().method, "POST");
    EXPECT_EQ (lastFields(), (Pairs { { "user_id", "-1" }, { "id", "77" } }));
}

//==============================================================================
// Every search's address and fields, in order, for the blocks the panels make.
TEST_F (Store, SearchesSendTheFieldsOfTheirBlock)
{
    // One search scenario. call defaults to searchPage; an empty endpoint means no request may
    // reach the server.
    struct Case
    {
        const char* what;
        bool signedIn;
        std::function<void (SearchParams&)> block;
        juce::String endpoint; // empty: nothing is sent
        Pairs fields;
        std::function<void (API_Adaptor&, SearchParams)> call = [] (API_Adaptor& c, SearchParams p) { c.searchPage (p); };
    };

    const juce::String email = "buyer@example.com";
    // Cases pin these rules: clip tempo 79–84 is left out while 80–85 is sent, and clip packs send
    // any tempo; pageCount 0 drops "page"; an artist id beats the artist name; a pack-bound clip
    // search puts "pack" first and sends an empty search; mode 7 sends nothing; nextSearchPage
    // from page 2 of 3 sends page 3, and from page 3 of 3 sends nothing.
    const Case cases[] = {
        { "default clip search", false, [] (SearchParams&) {}, "audioclip/search_audio/",
          { { "search", "" }, { "searchPlatform", "QV Moravel" }, { "page", "1" } } },
        { "signed in", true, [] (SearchParams&) {}, "audioclip/search_audio/",
          { { "search", "" }, { "searchPlatform", "QV Moravel" }, { "page", "1" }, { "email", email } } },
        { "tempo below the clip bounds", false, [] (SearchParams& p) { p.bpmLow = 79; p.bpmHigh = 84; }, "audioclip/search_audio/",
          { { "search", "" }, { "searchPlatform", "QV Moravel" }, { "page", "1" } } },
        { "tempo at the clip bounds", false, [] (SearchParams& p) { p.bpmLow = 80; p.bpmHigh = 85; }, "audioclip/search_audio/",
          { { "search", "" }, { "searchPlatform", "QV Moravel" }, { "page", "1" }, { "bpm_low", "80" }, { "bpm_high", "85" } } },
        { "no page count, no page", false, [] (SearchParams& p) { p.pageCount = 0; p.query = "kick drum"; }, "audioclip/search_audio/",
          { { "search", "kick drum" }, { "searchPlatform", "QV Moravel" } } },
        { "artist by id wins over the name", false, [] (SearchParams& p) { p.artistId = 7; p.artistName = "Ann"; p.type = "loop"; p.genre = "house"; },
          "audioclip/search_audio/",
          { { "search", "" }, { "searchPlatform", "QV Moravel" }, { "page", "1" }, { "artist", "7" }, { "type", "loop" }, { "genre", "house" } } },
        { "artist by name", false, [] (SearchParams& p) { p.artistName = "Ann"; }, "audioclip/search_audio/",
          { { "search", "" }, { "searchPlatform", "QV Moravel" }, { "page", "1" }, { "artist", "Ann" } } },
        { "a pack-bound clip search", true, [] (SearchParams& p) { p.packId = 12; p.page = 3; p.pageCount = 5; p.query = "x"; }, "audioclip/search_audio/",
          { { "pack", "12" }, { "search", "" }, { "searchPlatform", "QV Moravel" }, { "page", "3" }, { "email", email } } },
        { "clip packs send any tempo", false, [] (SearchParams& p) { p.mode = SearchParams::clipPacks; p.bpmLow = 1.5f; p.bpmHigh = 92.5f; p.query = "pad"; },
          "pack/search/",
          { { "search", "pad" }, { "searchPlatform", "QV Moravel" }, { "page", "1" }, { "bpm_low", "1.5" }, { "bpm_high", "92.5" } } },
        { "presets, signed out", false, [] (SearchParams& p) { p.mode = SearchParams::presets; p.productName = "Moravel"; }, "presets/get_presets/",
          { { "product_name", "Moravel" }, { "user_email", "" }, { "page", "1" } } },
        { "presets, everything", true,
          [] (SearchParams& p) { p.mode = SearchParams::presets; p.productName = "Moravel"; p.packId = 4; p.query = "pad"; p.ownedOnly = true; p.page = 2; },
          "presets/get_presets/",
          { { "product_name", "Moravel" }, { "user_email", email }, { "page", "2" }, { "pack_id", "4" }, { "search", "pad" }, { "owned_only", "1" } } },
        { "preset packs", true, [] (SearchParams& p) { p.mode = SearchParams::presetPacks; p.productName = "Moravel"; }, "presets/search_packs/",
          { { "search", "" }, { "product_name", "Moravel" }, { "page", "1" }, { "email", email } } },
        { "an unknown mode", false, [] (SearchParams& p) { p.mode = 7; }, {}, {} },
        { "a pack's presets, signed out", false, [] (SearchParams&) {}, "presets/get_presets/",
          { { "pack_id", "31" }, { "search", "" }, { "page", "1" } }, [] (API_Adaptor& c, SearchParams) { c.getPackPresets (31); } },
        { "a pack's presets, signed in", true, [] (SearchParams&) {}, "presets/get_presets/",
          { { "pack_id", "31" }, { "search", "" }, { "page", "1" }, { "user_email", email } }, [] (API_Adaptor& c, SearchParams) { c.getPackPresets (31); } },
        { "the last page has no next", false, [] (SearchParams& p) { p.page = 3; p.pageCount = 3; }, {}, {},
          [] (API_Adaptor& c, SearchParams p) { c.searchParams = p; c.nextSearchPage(); } },
        { "the next page", false, [] (SearchParams& p) { p.page = 2; p.pageCount = 3; }, "audioclip/search_audio/",
          { { "search", "" }, { "searchPlatform", "QV Moravel" }, { "page", "3" } },
          [] (API_Adaptor& c, SearchParams p) { c.searchParams = p; c.nextSearchPage(); } },
    };

    // Removing all properties signs the user out, so only cases marked signedIn carry an email.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        userDataHandle.removeAllProperties (nullptr);
        if (c.signedIn)
            signIn (5, email);

        SearchParams block;
        c.block (block);
        // Counts earlier requests, since the server's log spans all cases.
        const auto before = server.getRequests().size();
        {
            // The inner scope destroys the client only after its reply is cached, so the request
            // has finished before teardown.
            API_Adaptor client;
            c.call (client, block);
            if (c.endpoint.isEmpty())
            {
                // With no endpoint expected, waits 200 ms and checks that nothing new reached the
                // server.
                qvtest::pump (200);
                EXPECT_EQ (server.getRequests().size(), before);
                continue;
            }
            ASSERT_TRUE (qvtest::pumpUntil ([&] { return client.replies.size() == 1; }));
        }

        const auto requests = server.getRequests();
        // Exactly one new request, and every search shape here goes out as POST.
        ASSERT_EQ (requests.size(), before + 1);
        EXPECT_EQ (requests.back().endpoint, c.endpoint);
        EXPECT_EQ (requests.back().method, "POST");
        EXPECT_EQ (requests.back().fields, c.fields) << describe (requests.back().fields);
    }
}

// The pack-bound searches reset the shared block; the next page after one asks page 1 again.
TEST_F (Store, PackBoundSearchesResetTheBlock)
{
    // A search block bound to pack 12, with a page, count, query and genre that the call is
    // expected to reset in part.
    API_Adaptor client;
    SearchParams block;
    block.packId = 12;
    block.page = 3;
    block.pageCount = 5;
    block.query = "x";
    block.genre = "house";
    client.searchPage (block);

    // After a pack-bound searchPage, the client's own block keeps packId and genre, resets page to
    // 0 and pageCount to 1, switches mode to clips and empties the query.
    EXPECT_EQ (client.searchParams.packId, 12);
    EXPECT_EQ (client.searchParams.page, 0);
    EXPECT_EQ (client.searchParams.pageCount, 1);
    EXPECT_EQ (client.searchParams.mode, (int) SearchParams::clips);
    EXPECT_TRUE (client.searchParams.query.isEmpty());
    EXPECT_EQ (client.searchParams.genre, "house");

    // getPackPresets rewrites the same shared block: pack 6, presets mode, page 0.
    client.getPackPresets (6);
    EXPECT_EQ (client.searchParams.packId, 6);
    EXPECT_EQ (client.searchParams.mode, (int) SearchParams::presets);
    EXPECT_EQ (client.searchParams.page, 0);

    // Stopping the worker may drop the earlier request; the presets request is performed.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return client.replies.size() > 0 && server.getRequests().back().field ("pack_id") == "6"; }));

    // Moving on from page 0 asks page 1, so the first page is requested again.
    client.nextSearchPage();
    EXPECT_EQ (client.searchParams.page, 1);
    // A first field of "product_name" marks the presets search shape, so this waits for the
    // request sent by nextSearchPage.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.getRequests().back().fields.front().first == "product_name"; }));
    EXPECT_EQ (server.getRequests().back().field ("page"), "1");
    EXPECT_EQ (server.getRequests().back().field ("pack_id"), "6");
}

// A clip-pack search does not wait behind a stalled request: the stalled one is dropped and
// never stored, the new one is performed.
TEST_F (Store, AClipPackSearchStopsAStalledRequestWithinItsBound)
{
    // The first clip-pack request gets a one-shot reply that stalls; later ones get the route's
    // fresh reply.
    auto stalled = LocalHttpServer::Reply::text (R"({"stalled": true})");
    stalled.stall = true;
    server.addOneShot ("pack/search/", stalled);
    server.setRoute ("pack/search/", LocalHttpServer::Reply::text (R"({"packs": [], "fresh": true})"));

    API_Adaptor client;
    SearchParams block;
    block.mode = SearchParams::clipPacks;
    block.query = "first";
    client.searchPage (block);
    // Waits until the first request is at the server and held by the stall.
    ASSERT_TRUE (server.waitForRequests (1));

    block.query = "second";
    // Starting the second search must return within the stop bound plus 200 ms of slack, rather
    // than waiting for the stalled request.
    const auto start = juce::Time::getMillisecondCounter();
    client.searchClipPacks (block);
    EXPECT_LT (juce::Time::getMillisecondCounter() - start, (juce::uint32) API_Adaptor::searchStopWaitMs + 200);

    // Waits up to 10 s for the fresh reply to be cached.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return client.getCachedReply (API_Adaptor::endpoint ("pack/search/")).text.isNotEmpty(); }, 10000));
    // Releasing the stall and pumping gives the dropped request time to land; the checks below
    // show it is never stored.
    server.releaseStalls();
    qvtest::pump (300);

    const auto reply = client.getCachedReply (API_Adaptor::endpoint ("pack/search/"));
    EXPECT_TRUE ((bool) reply.response.getProperty ("fresh"));
    EXPECT_FALSE (reply.response.hasProperty ("stalled"));
    EXPECT_EQ (client.replies.size(), 1);
    // Exactly two requests reached the server, and the last one is the "second" query.
    ASSERT_EQ (server.getRequests().size(), 2u);
    EXPECT_EQ (server.getRequests().back().field ("search"), "second");
}

// The search panel's side: it sets product and mode on the block, the query, page 1 and no
// pack, and copies each reply's "pagination" into the block; the next page follows from that.
TEST_F (Store, ThePanelPagesThroughPresetResults)
{
    // Each presets reply reports page 1 of 3 under "pagination".
    server.setRoute ("presets/get_presets/", LocalHttpServer::Reply::text (R"({"presets": [], "pagination": {"page": 1, "pages": 3}})"));

    API_Adaptor client;
    qvtest::ChangeCounter listener;
    client.addChangeListener (&listener);

    // A reference to the client's own block, so the panel's edits are the very state
    // nextSearchPage reads and advances.
    auto& block = client.searchParams;
    block.productName = "Moravel";
    block.mode = SearchParams::presets;
    block.query = "pad";
    block.page = 1;
    block.packId = -1;
    client.searchPage (client.searchParams);

    // A change notification means the reply has been received and cached.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return listener.count > 0; }));
    const auto first = server.getRequests().back();
    EXPECT_EQ (first.endpoint, "presets/get_presets/");
    EXPECT_EQ (first.field ("search"), "pad");
    EXPECT_EQ (first.field ("page"), "1");

    // The nested "pagination" object is read as a child tree of the cached response.
    const auto pagination = client.getCachedReply (API_Adaptor::endpoint ("presets/get_presets/")).response.getChildWithName ("pagination");
    // Falls back to page 1 and a count of 1 when the keys are missing.
    block.page = pagination.getProperty ("page", 1);
    block.pageCount = pagination.getProperty ("pages", 1);
    EXPECT_EQ (block.pageCount, 3);

    // Advances the shared block from page 1 to 2 and resends the same query.
    client.nextSearchPage();
    ASSERT_TRUE (server.waitForRequests (2));
    EXPECT_EQ (server.getRequests().back().field ("page"), "2");
    EXPECT_EQ (server.getRequests().back().field ("search"), "pad");
    EXPECT_EQ (block.page, 2);
    client.removeChangeListener (&listener);
}

} // namespace StoreRequestsTestCases
