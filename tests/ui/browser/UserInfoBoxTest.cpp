#include "UserPanelsFixture.h"

#include "core/AtomicFile.h"
#include "ui/browser/UserInfoBox.h"

namespace UserInfoBoxTestCases
{
using qvtest::pumpUntil;

struct UserInfo : qvtest::UserPanelsFixture
{
    static juce::ValueTree record (std::initializer_list<std::pair<const char*, juce::var>> properties)
    {
        juce::ValueTree r ("response");
        for (const auto& p : properties)
            r.setProperty (p.first, p.second, nullptr);
        return r;
    }
};

//==============================================================================
// "label_name" wins over "name"; a missing value shows "-"; an empty one stays empty.
TEST_F (UserInfo, FieldsShowTheRecordWithADashForMissingValues)
{
    const struct
    {
        juce::ValueTree record;
        const char *name, *headline, *url;
    } cases[] = {
        { record ({ { "label_name", "Label Co" }, { "name", "Ann" }, { "headline", "Pads" }, { "url", "https://ann.example/" } }),
          "Label Co", "Pads", "https://ann.example/" },
        { record ({ { "name", "Ann" } }), "Ann", "-", "-" },
        { record ({ { "label_name", "Label Co" }, { "headline", "" } }), "Label Co", "", "-" },
        { record ({}), "-", "-", "-" },
    };

    UserInfoBox box;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.record.toXmlString());
        box.updateFields (c.record);
        EXPECT_EQ (box.nameEditor.getText(), c.name);
        EXPECT_EQ (box.headlineEditor.getText(), c.headline);
        EXPECT_EQ (box.websiteEditor.getText(), c.url);
    }
}

// Editors are enabled only on the signed-in user's own record; another user's empty headline is
// hidden, the own one stays for editing. The record's "id" is the picture's user.
TEST_F (UserInfo, OnlyTheOwnRecordIsEditable)
{
    const struct
    {
        int me; // -1: signed out
        juce::ValueTree record;
        bool enabled, headlineShown;
    } cases[] = {
        { 12, record ({ { "id", 12 }, { "userId", 12 }, { "headline", "" } }), true, true },
        { 12, record ({ { "id", 13 }, { "userId", 13 }, { "headline", "" } }), false, false },
        { 12, record ({ { "id", 13 }, { "userId", 13 } }), false, true }, // "-"
        { 12, record ({ { "id", 12 } }), false, true },
        { -1, record ({ { "id", 12 }, { "userId", 12 }, { "headline", "Pads" } }), false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.me) + " " + c.record.toXmlString());
        if (c.me == -1)
            signOut();
        else
            signIn (c.me, "maker@example.com");

        UserInfoBox box;
        box.updateFields (c.record);
        EXPECT_EQ (box.nameEditor.isEnabled(), c.enabled);
        EXPECT_EQ (box.headlineEditor.isEnabled(), c.enabled);
        EXPECT_EQ (box.websiteEditor.isEnabled(), c.enabled);
        EXPECT_EQ (box.headlineEditor.isVisible(), c.headlineShown);
        EXPECT_EQ (box.imageBox.getUserId(), (int) c.record["id"]);
    }
}

// Leaving the name editor stores the name in the user data, writes the "user" file and sends it
// with the signed-in e-mail first.
TEST_F (UserInfo, LeavingTheNameEditorSavesAndSendsTheName)
{
    server.setRoute ("registration/set_user_info/", LocalHttpServer::Reply::text ("{}"));
    UserInfoBox box;
    box.updateFields (record ({ { "id", 12 }, { "userId", 12 }, { "name", "Ann" } }));
    ASSERT_TRUE (box.nameEditor.isEnabled());

    // The editor tells its listeners that the focus has gone through the message loop.
    box.nameEditor.setText ("Ann Arbor", false);
    box.nameEditor.focusLost (juce::Component::focusChangedByMouseClick);
    ASSERT_EQ (requestsTo ("registration/set_user_info/"), 1);

    EXPECT_EQ (shared->userData["user_name"].toString(), "Ann Arbor");
    EXPECT_EQ (readTreeFromFile (MySharedData::getUserFile())["user_name"].toString(), "Ann Arbor");

    const auto sent = requestsAt ("registration/set_user_info/");
    ASSERT_EQ (sent.size(), 1u);
    ASSERT_EQ (sent[0].fields.size(), 2u);
    EXPECT_EQ (sent[0].fields[0], std::make_pair (juce::String ("user_email"), juce::String ("maker@example.com")));
    EXPECT_EQ (sent[0].fields[1], std::make_pair (juce::String ("name"), juce::String ("Ann Arbor")));

    // An emptied headline is kept locally and sent as nothing but the e-mail.
    box.headlineEditor.setText ({}, false);
    box.headlineEditor.focusLost (juce::Component::focusChangedByMouseClick);
    ASSERT_EQ (requestsTo ("registration/set_user_info/", 2), 2);
    EXPECT_EQ (shared->userData["userHeadline"].toString(), "");
    const auto second = requestsAt ("registration/set_user_info/");
    ASSERT_EQ (second.size(), 2u);
    EXPECT_EQ (second[1].fields.size(), 1u);
}

// From a height of 90 the picture is inset by 4 with three editors beside it (the web site's
// hidden until the next refresh); below 90 the picture fills the height beside the name alone.
TEST_F (UserInfo, LayoutAtHeightsNinetyAndEightyNine)
{
    UserInfoBox box;
    box.updateFields (record ({ { "id", 12 }, { "userId", 12 }, { "name", "Ann" }, { "url", "https://ann.example/" } }));

    box.setSize (300, 90);
    EXPECT_EQ (box.imageBox.getBounds(), juce::Rectangle<int> (4, 4, 82, 82));
    EXPECT_EQ (box.nameEditor.getBounds(), juce::Rectangle<int> (90, 4, 205, 20));
    EXPECT_EQ (box.headlineEditor.getBounds(), juce::Rectangle<int> (90, 29, 205, 20));
    EXPECT_EQ (box.websiteEditor.getBounds(), juce::Rectangle<int> (90, 54, 205, 20));
    EXPECT_FALSE (box.websiteEditor.isVisible());
    box.updateEditability();
    EXPECT_TRUE (box.websiteEditor.isVisible());

    box.setSize (300, 89);
    EXPECT_EQ (box.imageBox.getBounds(), juce::Rectangle<int> (0, 0, 89, 89));
    EXPECT_EQ (box.nameEditor.getBounds(), juce::Rectangle<int> (93, 4, 203, 81));
    EXPECT_EQ (box.headlineEditor.getBounds(), juce::Rectangle<int> (90, 29, 205, 20)); // kept
}

// The box shows the record its client receives.
TEST_F (UserInfo, ShowsTheRecordItsClientReceives)
{
    serveUserRecord ("{\"id\": 57, \"userId\": 57, \"name\": \"Producer\", \"headline\": \"Bass music\"}");
    UserInfoBox box;
    box.setSize (280, 100);
    box.client.getUserInfoById (57);
    ASSERT_TRUE (pumpUntil ([&] { return box.nameEditor.getText() == "Producer"; }));
    EXPECT_EQ (box.headlineEditor.getText(), "Bass music");
    EXPECT_EQ (box.websiteEditor.getText(), "-");
    EXPECT_EQ (box.imageBox.getUserId(), 57);
    EXPECT_FALSE (box.nameEditor.isEnabled());
    int asked = 0;
    for (const auto& r : requestsAt ("registration/get_user_info/"))
        asked += r.field ("user_id") == "57" ? 1 : 0;
    EXPECT_GE (asked, 1);

    qvtest::writeSnapshot (qvtest::paintToImage (box), "user-info-box");
}

} // namespace UserInfoBoxTestCases
