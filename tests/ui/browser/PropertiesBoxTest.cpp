#include "UserPanelsFixture.h"

#include "ui/browser/PropertiesBox.h"

namespace PropertiesBoxTestCases
{
using qvtest::pumpUntil;

juce::ValueTree item (std::initializer_list<std::pair<const char*, juce::var>> properties)
{
    juce::ValueTree r ("Preset");
    for (const auto& p : properties)
        r.setProperty (p.first, p.second, nullptr);
    return r;
}

struct Properties : qvtest::UserPanelsFixture
{
    juce::Image paintItem (const juce::ValueTree& shownItem)
    {
        PropertiesBox box (shownItem);
        box.setSize (300, 400);
        return qvtest::paintToImage (box);
    }

    int requestsFor (const juce::String& userId) const
    {
        int n = 0;
        for (const auto& r : requestsAt ("registration/get_user_info/"))
            n += r.field ("user_id") == userId ? 1 : 0;
        return n;
    }
};

//==============================================================================
// The box asks for the item's author: its "producer_id", else its asset's, when above 0. An
// item's own "id" names the preset, not a user.
TEST_F (Properties, AsksForTheItemsAuthorOnly)
{
    signOut(); // the pictures of nobody ask for nothing

    auto withAsset = item ({ { "id", 3 }, { "name", "Keys" } });
    juce::ValueTree asset ("asset");
    asset.setProperty ("producer_id", 57, nullptr);
    withAsset.appendChild (asset, nullptr);

    auto noAuthor = item ({ { "id", 57 }, { "producer_id", 0 } });
    juce::ValueTree negativeAsset ("asset");
    negativeAsset.setProperty ("producer_id", -11, nullptr);
    noAuthor.appendChild (negativeAsset, nullptr);

    const struct
    {
        const char* what;
        juce::ValueTree shownItem;
        bool asks;
    } cases[] = {
        { "producer_id", item ({ { "producer_id", 57 }, { "name", "Bass" } }), true },
        { "only id", item ({ { "id", 57 }, { "name", "Bass" } }), false },
        { "asset's producer_id", withAsset, true },
        { "none above 0", noAuthor, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const int before = requestsFor ("57");
        const int total = server.countRequestsTo ("registration/get_user_info/");
        PropertiesBox box (c.shownItem);
        if (c.asks)
            ASSERT_TRUE (pumpUntil ([&] { return requestsFor ("57") == before + 1; }));
        qvtest::pump (200);
        EXPECT_EQ (server.countRequestsTo ("registration/get_user_info/"), total + (c.asks ? 1 : 0));
        EXPECT_TRUE (box.infoBox.isVisible());
    }
}

// Tags are white-space separated words, a double-quoted group being one tag; the pills drawn do
// not depend on how many blanks separate them.
TEST_F (Properties, TagsSplitAtWhiteSpaceWithQuotedGroups)
{
    EXPECT_EQ (PropertiesBox::tagsOf ("lead  \"warm pad\""), juce::StringArray ({ "lead", "warm pad" }));
    EXPECT_EQ (PropertiesBox::tagsOf ("  bass\tsub\r\n"), juce::StringArray ({ "bass", "sub" }));
    EXPECT_TRUE (PropertiesBox::tagsOf ({}).isEmpty());

    const auto twoBlanks = paintItem (item ({ { "preset_name", "Warm Keys" }, { "tags", "lead  \"warm pad\"" }, { "comments", "Soft attack,\nlong tail." } }));
    const auto oneBlank = paintItem (item ({ { "preset_name", "Warm Keys" }, { "tags", "lead \"warm pad\"" }, { "comments", "Soft attack,\nlong tail." } }));
    EXPECT_TRUE (qvtest::samePixels (twoBlanks, oneBlank));
    EXPECT_FALSE (qvtest::samePixels (twoBlanks, paintItem (item ({ { "preset_name", "Warm Keys" }, { "tags", "lead warm pad" }, { "comments", "Soft attack,\nlong tail." } }))));
    qvtest::writeSnapshot (twoBlanks, "properties-box-item");
}

// The heading is "preset_name", else "name"; comments of exactly "comments" (the form's
// placeholder) are not drawn, "Comments" is.
TEST_F (Properties, HeadingAndCommentsAsDrawn)
{
    const auto named = paintItem (item ({ { "name", "Bass" } }));
    EXPECT_TRUE (qvtest::samePixels (named, paintItem (item ({ { "preset_name", "" }, { "name", "Bass" } }))));
    EXPECT_FALSE (qvtest::samePixels (named, paintItem (item ({ { "name", "Lead" } }))));

    EXPECT_TRUE (qvtest::samePixels (named, paintItem (item ({ { "name", "Bass" }, { "comments", "comments" } }))));
    EXPECT_FALSE (qvtest::samePixels (named, paintItem (item ({ { "name", "Bass" }, { "comments", "Comments" } }))));
}

// Without an item (or with one without properties) the box shows the welcome text and hides
// the info box; an item shows the info box again.
TEST_F (Properties, WelcomeTextWithoutAnItem)
{
    PropertiesBox box ({});
    box.setSize (300, 400);
    EXPECT_EQ (box.infoBox.getBounds(), juce::Rectangle<int> (4, 286, 292, 106));

    const auto welcome = qvtest::paintToImage (box);
    EXPECT_FALSE (box.infoBox.isVisible());
    EXPECT_TRUE (qvtest::samePixels (welcome, paintItem (juce::ValueTree ("Preset"))));
    qvtest::writeSnapshot (welcome, "properties-box-welcome");

    box.setItem (item ({ { "name", "Bass" } }));
    EXPECT_TRUE (box.infoBox.isVisible());
    EXPECT_FALSE (qvtest::samePixels (welcome, qvtest::paintToImage (box)));

    box.setItem ({});
    EXPECT_TRUE (box.infoBox.isVisible()); // until the next paint
    EXPECT_TRUE (qvtest::samePixels (welcome, qvtest::paintToImage (box)));
    EXPECT_FALSE (box.infoBox.isVisible());
}

} // namespace PropertiesBoxTestCases
