#include "AccountFixture.h"
#include "UserPanelsFixture.h"

#include "ui/browser/SearchLayout.h"
#include "web/LocalFiles.h"

namespace AccountUITestCases
{
using qvtest::pump;
using qvtest::pumpUntil;

struct Account : qvtest::AccountFixture
{
    juce::String pictureUrl (int n) const { return server.getWebBaseUrl() + "news/" + juce::String (n) + ".png"; }

    // Three entries with pictures; the third has no action.
    void serveNews()
    {
        for (int n = 1; n <= 3; ++n)
            server.setRoute ("/web/news/" + juce::String (n) + ".png",
                             qvtest::pictureReply (qvtest::pngBytes (qvtest::stripedImage (60, 60, { { 0, juce::Colours::orange }, { 30, juce::Colours::teal } }))));

        // The feed is a top-level array.
        juce::String json = "[";
        for (int n = 1; n <= 3; ++n)
        {
            json << (n > 1 ? "," : "") << R"({"headline": "Headline )" << n << R"(", "body": "A new pack of sounds, number )" << n
                 << R"(.", "news_image": ")" << pictureUrl (n) << "\"";
            if (n < 3)
                json << R"(, "action": "Get it", "action_url": "https://news.example/)" << n << "\"";
            json << "}";
        }
        json << "]";
        server.setRoute ("marketing/get_news/", LocalHttpServer::Reply::text (json));
    }

    AccountUI& signedInWindow()
    {
        signIn (12, "maker@example.com");
        shared->userData.setProperty ("name", "Maker", nullptr);
        return makeWindow();
    }

    void serveUserRecord()
    {
        server.setRoute ("registration/get_user_info/",
                         LocalHttpServer::Reply::text (R"({"id": 12, "userId": 12, "user_name": "maker", "userHeadline": "Pads and keys", "country": "NZ"})"));
    }

    int requestsTo (const juce::String& endpoint, int n = 1, int timeoutMs = 3000)
    {
        pumpUntil ([&] { return server.countRequestsTo (endpoint) >= n; }, timeoutMs);
        return server.countRequestsTo (endpoint);
    }

    UserProfileLayout& profileOf (AccountUI& w) { return *static_cast<UserProfileLayout*> (w.pages[1]); }
    NewsList& newsOf (AccountUI& w) { return *static_cast<NewsList*> (w.pages[0]); }

    void pressTab (AccountUI& w, float y)
    {
        w.tabs.mouseDown (qvtest::mouseAt (w.tabs, 100.0f, y));
        pump (30);
    }
};

//==============================================================================
// Three entries in the 380-pixel page: items 152 px apart, 150 tall, 366 wide, the list grown to
// 460. One request with "OS" Windows; each picture fetched once into the download cache.
TEST_F (Account, NewsListsTheEntriesWithTheirPicturesFromTheCache)
{
    serveNews();
    auto& w = signedInWindow();
    auto& news = newsOf (w);
    ASSERT_TRUE (pumpUntil ([&] { return news.items.size() == 3; }));

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (news.items[i]->getBounds(), juce::Rectangle<int> (2, i * 152 + 2, 366, 150)) << i;
    EXPECT_EQ (news.getHeight(), 460);
    EXPECT_EQ (news.items[0]->picture.getBounds(), juce::Rectangle<int> (8, 8, 134, 134));
    EXPECT_EQ (news.items[0]->actionButton.getBounds(), juce::Rectangle<int> (256, 120, 100, 25));
    EXPECT_TRUE (news.items[0]->actionButton.isVisible());
    EXPECT_EQ (news.items[0]->actionButton.getButtonText(), "Get it");
    EXPECT_FALSE (news.items[2]->actionButton.isVisible());

    const auto asked = requestsAt ("marketing/get_news/");
    ASSERT_EQ (asked.size(), 1u);
    EXPECT_EQ (asked[0].fields, LocalHttpServer::Pairs ({ { "OS", "Windows" } }));

    for (int n = 1; n <= 3; ++n)
    {
        const auto cached = localFileForUrl (juce::URL (pictureUrl (n)));
        EXPECT_TRUE (pumpUntil ([&] { return cached.existsAsFile() && news.items[n - 1]->picture.image.isValid(); })) << n;
        EXPECT_EQ (news.items[n - 1]->picture.image.getPixelAt (5, 5), juce::Colours::orange) << n;
        EXPECT_EQ (webRequestsTo ("news/" + juce::String (n) + ".png"), 1) << n;
    }

    // A later reply of the same address rebuilds the list; one without entries empties it.
    server.setRoute ("marketing/get_news/", LocalHttpServer::Reply::text ("[]"));
    news.client.request (API_Adaptor::endpoint (NewsList::newsEndpoint).withParameter ("OS", "Windows"), true);
    news.changeListenerCallback (&news.client);
    EXPECT_TRUE (news.items.isEmpty());
    EXPECT_EQ (news.getNumChildComponents(), 0);

    pump (100);
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ (webRequestsTo ("news/" + juce::String (n) + ".png"), 1) << n;
}

// The action of an entry: a web ".zip" goes to the library, which fetches it; another http(s)
// address goes to the browser ("https://…" once, ".ZIP" too, as the test is case-sensitive);
// anything else reaches neither.
TEST_F (Account, NewsActionsOpenOnlyWebAddresses)
{
    server.setRoute ("/web/packs/new.zip", LocalHttpServer::Reply::text ("missing", 404, "text/plain"));
    const auto zip = server.getWebBaseUrl() + "packs/new.zip";
    const auto upperZip = server.getWebBaseUrl() + "packs/other.ZIP";

    const struct
    {
        juce::String address;
        bool fetched, opened;
    } cases[] = {
        { zip, true, false },
        { "https://news.example/offer?id=3", false, true },
        { upperZip, false, true },
        { "file:///x.zip", false, false },
        { "file:///etc/passwd", false, false },
        { "javascript:x", false, false },
        { "ftp://x", false, false },
        { "ftp://x.example/pack.zip", false, false },
        { "https://news.example/a b", false, false },
        { "https://news.example/$(id)`id`\"'", false, true }, // no shell: handed over as one argument
        { "", false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address);
        opened.clear();
        const auto before = server.getRequests().size();

        juce::ValueTree entry ("news");
        entry.setProperty ("headline", "Offer", nullptr).setProperty ("action", "Go", nullptr).setProperty ("action_url", c.address, nullptr);
        NewsList::NewsItem item (entry);
        item.setSize (366, 150);
        ASSERT_TRUE (item.actionButton.isVisible());
        press (item.actionButton);

        if (c.fetched)
            EXPECT_TRUE (pumpUntil ([&] { return webRequestsTo ("packs/new.zip") == 1; }));
        else
            pump (150);

        EXPECT_EQ (opened, c.opened ? juce::StringArray (c.address) : juce::StringArray());
        if (! c.fetched)
            EXPECT_EQ (server.getRequests().size(), before);
    }

    EXPECT_EQ (webRequestsTo ("packs/new.zip"), 1);
    EXPECT_EQ (webRequestsTo ("packs/other.ZIP"), 0);
}

//==============================================================================
// A page lower than 200 px makes itself 200 high.
TEST_F (Account, ProfileIsAtLeastTwoHundredHigh)
{
    signIn (12, "maker@example.com");
    UserProfileLayout profile;
    profile.setBounds (5, 6, 380, 150);
    EXPECT_EQ (profile.getBounds(), juce::Rectangle<int> (5, 6, 380, 200));
    profile.setBounds (5, 6, 380, 382);
    EXPECT_EQ (profile.getHeight(), 382);
    EXPECT_EQ (profile.imageBox.getBounds(), juce::Rectangle<int> (10, 20, 95, 95));
    EXPECT_EQ (profile.nameEditor.getBounds(), juce::Rectangle<int> (215, 22, 145, 16));
}

// Leaving the name editor saves "user_name" to the "user" file and sends it once, the e-mail
// first; the edited name stays shown. A user-record reply lands in the user data.
TEST_F (Account, ProfileEditsAreSavedAndSentAndRecordsMerged)
{
    server.setRoute ("registration/set_user_info/", LocalHttpServer::Reply::text ("{}"));
    serveUserRecord();
    auto& w = signedInWindow();
    pressTab (w, 130.0f);
    auto& profile = profileOf (w);

    ASSERT_TRUE (pumpUntil ([&] { return shared->userData.hasProperty ("country"); }));
    EXPECT_EQ (shared->userData["userHeadline"].toString(), "Pads and keys");
    EXPECT_EQ ((int) shared->userData["id"], 12);
    EXPECT_EQ (profile.headlineEditor.getText(), "Pads and keys");
    const auto asked = requestsAt ("registration/get_user_info/");
    ASSERT_FALSE (asked.empty());
    EXPECT_EQ (asked[0].field ("user_id"), "12");

    auto& editor = profile.nameEditor;
    ASSERT_TRUE (editor.isEnabled());
    editor.selectAll();
    for (auto ch : juce::String ("New Name"))
        editor.keyPressed (juce::KeyPress (0, {}, ch));
    editor.focusLost (juce::Component::focusChangedByMouseClick);
    ASSERT_TRUE (pumpUntil ([&] { return ! requestsAt ("registration/set_user_info/").empty(); }));
    pump (50);

    EXPECT_EQ (shared->userData["user_name"].toString(), "New Name");
    EXPECT_EQ (readTreeFromFile (MySharedData::getUserFile())["user_name"].toString(), "New Name");
    const auto sent = requestsAt ("registration/set_user_info/");
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (sent[0].fields, LocalHttpServer::Pairs ({ { "user_email", "maker@example.com" }, { "name", "New Name" } }));
    EXPECT_EQ (editor.getText(), "New Name");
    EXPECT_EQ (shared->getUserName(), "New Name");
    EXPECT_TRUE (editorRecordKept());
}

// "Logout": only the editor's record stays (and the "directory" every save writes), the file no
// longer names the user, one change message, and the window is back at the form.
TEST_F (Account, LogoutClearsTheAccountSavesAndShowsTheForm)
{
    auto& w = signedInWindow();
    shared->userData.setProperty ("balance", 30, nullptr);
    shared->userData.appendChild (juce::ValueTree ("Tessmark"), nullptr);
    ASSERT_TRUE (shared->saveUserData().wasOk());
    pressTab (w, 130.0f);
    auto& profile = profileOf (w);
    ASSERT_EQ (profile.loginButton.getButtonText(), "Logout");

    qvtest::ChangeCounter changes;
    profile.addChangeListener (&changes);
    press (profile.loginButton);
    pump (50);
    profile.removeChangeListener (&changes);

    EXPECT_EQ (changes.count, 1);
    ASSERT_EQ (shared->userData.getNumChildren(), 1);
    EXPECT_EQ (shared->userData.getChild (0).getType().toString(), "Moravel");
    ASSERT_EQ (shared->userData.getNumProperties(), 1);
    EXPECT_EQ (shared->userData.getPropertyName (0).toString(), "directory");
    const auto onDisk = readTreeFromFile (MySharedData::getUserFile());
    ASSERT_TRUE (onDisk.isValid());
    EXPECT_FALSE (onDisk.hasProperty ("id"));
    EXPECT_FALSE (onDisk.hasProperty ("email"));
    EXPECT_TRUE (editorRecordKept());

    EXPECT_EQ (profile.loginButton.getButtonText(), "Login");
    EXPECT_FALSE (profile.nameEditor.isEnabled());
    EXPECT_TRUE (profile.nameEditor.isEmpty());
    EXPECT_EQ (profile.imageBox.getUserId(), -1);
    EXPECT_TRUE (w.loginForm.isVisible());
    EXPECT_FALSE (w.tabs.isVisible());
    EXPECT_FALSE (w.pageView.isVisible());

    // Signed out, the button and the editors do nothing.
    profile.addChangeListener (&changes);
    press (profile.loginButton);
    profile.headlineEditor.setText ("Edited", false);
    profile.textEditorFocusLost (profile.headlineEditor);
    pump (50);
    profile.removeChangeListener (&changes);
    EXPECT_EQ (changes.count, 1);
    EXPECT_TRUE (requestsAt ("registration/set_user_info/").empty());
    EXPECT_FALSE (shared->userData.hasProperty ("userHeadline"));
}

// The record asked for at construction arrives after "Logout": it does not sign the user in again.
TEST_F (Account, ARecordArrivingAfterLogoutIsNotMerged)
{
    auto reply = LocalHttpServer::Reply::text (R"({"id": 12, "userId": 12, "user_name": "maker"})");
    reply.delayMs = 300;
    server.setRoute ("registration/get_user_info/", reply);
    signIn (12, "maker@example.com");
    UserProfileLayout profile;
    profile.setBounds (0, 0, 380, 382);
    press (profile.loginButton);
    ASSERT_EQ (shared->getUserId(), -1);

    pump (1000);
    EXPECT_GE (server.countRequestsTo ("registration/get_user_info/"), 1);
    EXPECT_EQ (shared->getUserId(), -1);
    EXPECT_FALSE (shared->userData.hasProperty ("user_name"));
    EXPECT_EQ (profile.loginButton.getButtonText(), "Login");
}

// A record request that failed ("{}", no property, or a refusal whose body looks like a record)
// changes nothing: the editors keep what the user data held when the page was made, and neither
// the server's error nor the record's values reach the user data.
TEST_F (Account, AFailedRecordRequestLeavesTheProfileAsItWas)
{
    const juce::String record = R"({"error_message": "No such user", "id": 12, "userId": 12, "user_name": "intruder", "userHeadline": "Hacked"})";
    const struct
    {
        juce::String body;
        int status;
    } cases[] = { { "{}", 200 }, { record, 404 }, { record, 500 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.status) + " " + c.body);
        server.setRoute ("registration/get_user_info/", LocalHttpServer::Reply::text (c.body, c.status));
        const auto before = server.countRequestsTo ("registration/get_user_info/");
        signIn (12, "maker@example.com");
        shared->userData.setProperty ("name", "Maker", nullptr).setProperty ("headline", "Pads", nullptr);
        UserProfileLayout profile;
        profile.setBounds (0, 0, 380, 382);
        ASSERT_GT (requestsTo ("registration/get_user_info/", before + 1), before);
        pump (200);

        EXPECT_EQ (profile.nameEditor.getText(), "Maker");
        EXPECT_EQ (profile.headlineEditor.getText(), "Pads");
        EXPECT_EQ (shared->getUserId(), 12);
        EXPECT_FALSE (shared->userData.hasProperty ("error_message"));
        EXPECT_FALSE (shared->userData.hasProperty ("userHeadline"));
        EXPECT_NE (shared->userData["user_name"].toString(), "intruder");
    }
}

//==============================================================================
// A press selects the tab of its third and the page follows; the last rows of the strip (352 =
// 3 x 117 + 1) give index 3: no tab, the page stays. The tab survives a sign-out and sign-in.
TEST_F (Account, TabsSelectTheirPageAndSurviveSigningOutAndIn)
{
    serveNews();
    auto& w = signedInWindow();
    ASSERT_TRUE (pumpUntil ([&] { return newsOf (w).items.size() == 3; }));
    EXPECT_TRUE (pumpUntil ([&] {
        for (auto* item : newsOf (w).items)
            if (! item->picture.image.isValid())
                return false;
        return true;
    }));
    qvtest::writeSnapshot (qvtest::paintToImage (w), "account-tab-news");
    qvtest::writeSnapshot (qvtest::paintToImage (newsOf (w)), "account-news-list");

    const struct
    {
        float y;
        int index, page;
        const char* snapshot;
    } cases[] = {
        { 10.0f, 0, 0, nullptr },
        { 116.0f, 0, 0, nullptr },
        { 117.0f, 1, 1, "account-tab-profile" },
        { 250.0f, 2, 2, "account-tab-latest-presets" },
        { 351.0f, 3, 2, "account-tab-none" },
        { 233.4f, 1, 1, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.y);
        pressTab (w, c.y);
        EXPECT_EQ (w.tabs.selectedIndex, c.index);
        EXPECT_EQ (w.pageView.getViewedComponent(), w.pages[c.page]);
        EXPECT_EQ (w.pages[c.page]->getBounds(), juce::Rectangle<int> (0, 0, 380, c.page == 0 ? 460 : 382));
        if (c.snapshot != nullptr)
            qvtest::writeSnapshot (qvtest::paintToImage (w), c.snapshot);
    }

    pressTab (w, 250.0f);
    press (profileOf (w).loginButton);
    ASSERT_TRUE (w.loginForm.isVisible());
    EXPECT_EQ (w.tabs.selectedIndex, 2);

    server.setRoute ("customer/login/", LocalHttpServer::Reply::text (R"({"id": 12, "email": "maker@example.com"})"));
    server.setRoute ("registration/get_user_info/", LocalHttpServer::Reply::text (R"({"userId": 12, "name": "Maker"})"));
    typeInto (w.loginForm.passwordField, "pw");
    if (w.loginForm.isSignUpMode())
        press (w.loginForm.loginTab);
    typeInto (w.loginForm.userField, "maker");
    press (w.loginForm.submitButton);
    ASSERT_TRUE (pumpUntil ([&] { return w.tabs.isVisible(); }));
    EXPECT_EQ (w.tabs.selectedIndex, 2);
    EXPECT_EQ (w.pageView.getViewedComponent(), w.pages[2]);
    EXPECT_NE (dynamic_cast<SearchLayout*> (w.pages[2]), nullptr);
}

// A strip too low to hold three rows takes presses without a division by zero.
TEST_F (Account, AStripLowerThanThreeRowsIgnoresPresses)
{
    AccountUI::SectionSelector strip;
    strip.setBounds (0, 0, 200, 2);
    strip.mouseDown (qvtest::mouseAt (strip, 10.0f, 1.0f));
    EXPECT_EQ (strip.selectedIndex, 0);
}
} // namespace AccountUITestCases
