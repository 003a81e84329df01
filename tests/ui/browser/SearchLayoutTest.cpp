#include <gtest/gtest.h>

#include "SearchFixture.h"
#include "ui/browser/SearchLayout.h"
#include "ui/browser/SearchResults.h"

#include <chrono>

namespace SearchLayoutTestCases
{

namespace
{
    using namespace SearchResults;

    // A search layout on the product, its first search answered and filed.
    struct Layout : qvtest::SearchFixture
    {
        void SetUp() override
        {
            SearchFixture::SetUp();
            ASSERT_TRUE (qvtest::pumpUntil ([&] { return host->processor->isPresetIndexSettled() && host->processor->presetsTree.getNumChildren() == 3; }, 5000));
            ASSERT_TRUE (qvtest::pumpUntil ([&] { return shared->getLibraryManager()->isLoaded(); }, 5000));
        }

        void TearDown() override
        {
            layout.reset();
            SearchFixture::TearDown();
        }

        void open (int width = 300, int height = 700)
        {
            layout = std::make_unique<SearchLayout> (host->processor.get());
            layout->setBounds (0, 0, width, height);
            layout->setVisible (true);
            settle();
        }

        // Waits until the latest search's walk has been filed and the client is idle.
        void settle()
        {
            ASSERT_TRUE (qvtest::pumpUntil ([&] { return layout->isLocalSearchFiled() && ! layout->isSearching(); }, 5000));
            ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! client().isThreadRunning() && client().requests.size() == 0; }, 5000));
            qvtest::pump (50);
        }

        void type (const juce::String& text) { layout->searchBox.setText (text, juce::sendNotificationSync); }

        juce::ValueTree packs() { return layout->results.getChildWithName (Ids::packs); }
        juce::StringArray listOf (const juce::String& packName)
        {
            juce::StringArray names;
            for (const auto& item : getItemList (findPack (packs(), packName)))
                names.add (item[Ids::name].toString() + (item.hasProperty (Ids::id) ? "#" + item[Ids::id].toString() : juce::String()));
            return names;
        }

        juce::ValueTree indexEntry (const juce::String& name)
        {
            return host->processor->presetsTree.getChildWithProperty (Ids::name, name);
        }

        // A reply in the client's cache, as its worker would store it.
        void store (const juce::String& path, const juce::String& json) { client().storeReply (API_Adaptor::endpoint (path), json, 200); }

        std::unique_ptr<SearchLayout> layout;
    };

    LocalHttpServer::Reply json (const juce::String& text) { return LocalHttpServer::Reply::text (text); }
} // namespace

// The layout of the two shapes, the shared search block it sets and its mode button.
TEST_F (Layout, PlacesItsPartsWideAndNarrow)
{
    open (500, 200);
    EXPECT_EQ (layout->table.getBounds(), juce::Rectangle<int> (131, 4, 365, 192));
    EXPECT_EQ (client().searchParams.productName, "Moravel");
    EXPECT_EQ (client().searchParams.mode, SearchParams::presets);
    EXPECT_EQ (layout->modeButton.getButtonText(), "Presets");
    EXPECT_FALSE (layout->modeButton.isVisible());
    EXPECT_FALSE (layout->libraryButton.isVisible());
    EXPECT_EQ (layout->table.getTable().getHeader().getColumnName (2), "user");

    layout->setBounds (0, 0, 300, 700);
    EXPECT_EQ (layout->searchBox.getBounds(), juce::Rectangle<int> (75, 0, 150, 20));
    EXPECT_EQ (layout->modeButton.getPosition(), juce::Point<int> (229, 0));
    EXPECT_EQ (layout->cols.getBounds(), juce::Rectangle<int> (0, 24, 300, 676));
    EXPECT_EQ (layout->table.getBounds(), juce::Rectangle<int> (0, 24, 300, 676));
    EXPECT_FALSE (layout->table.isVisible());
}

// The mode button shows only for a processor that asks for it; the "Library" toggle hides it
// while on, and both buttons run both searches again, changing no mode.
TEST_F (Layout, ModeAndLibraryButtonsSearchAgain)
{
    host->processor->showSearchModeButton = true;
    open (300, 700);
    EXPECT_TRUE (layout->modeButton.isVisible());
    EXPECT_EQ (layout->modeButton.getButtonText(), "Presets");

    const int asked = server.countRequestsTo ("presets/get_presets/");
    const int walks = layout->getFiledWalks();
    layout->buttonClicked (&layout->modeButton);
    settle();
    EXPECT_EQ (server.countRequestsTo ("presets/get_presets/"), asked + 1);
    EXPECT_EQ (layout->getFiledWalks(), walks + 1);

    layout->libraryButton.setToggleState (true, juce::dontSendNotification);
    layout->buttonClicked (&layout->libraryButton);
    settle();
    EXPECT_FALSE (layout->modeButton.isVisible());
    EXPECT_EQ (server.countRequestsTo ("presets/get_presets/"), asked + 2);
    EXPECT_EQ (layout->getFiledWalks(), walks + 2);
    EXPECT_EQ (client().searchParams.mode, SearchParams::presets);
    host->processor->showSearchModeButton = false;
}

// Typing "bass": one online search of the word, the local hits filed by pack and in "All", the
// online records merged (each id once in "All", pack-less ones under "User"), the new pack's
// record asked for and taken, and the page count read.
TEST_F (Layout, TypingSearchesLocallyAndOnline)
{
    indexEntry ("Bass 1").setProperty (Ids::id, 101, nullptr);
    server.setRoute ("presets/get_presets/",
                     json ("{\"presets\":[{\"id\":101,\"name\":\"Bass 1\",\"pack\":\"Keys\"},{\"id\":102,\"name\":\"Bass Pad\",\"pack\":\"Pads\"},"
                           "{\"id\":103,\"name\":\"Sub Bass\"}],\"pagination\":{\"page\":1,\"pages\":3}}"));
    server.setRoute ("presets/get_pack/", json ("{\"id\":55,\"name\":\"Pads\",\"price\":4}"));
    open();
    const int before = server.countRequestsTo ("presets/get_presets/");

    type ("bass");
    settle();
    ASSERT_EQ (server.countRequestsTo ("presets/get_presets/"), before + 1);
    const auto request = lastRequestTo ("presets/get_presets/");
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.field ("search"), "bass");
    EXPECT_EQ (request.field ("page"), "1");
    EXPECT_EQ (request.field ("product_name"), "Moravel");
    EXPECT_EQ (client().searchParams.query, "bass");

    ASSERT_TRUE (qvtest::pumpUntil ([&] { return findPack (packs(), "Pads")[Ids::price].toString() == "4"; }, 3000));
    EXPECT_EQ (listOf ("Keys"), juce::StringArray ({ "Bass 1#101" }));
    auto user = listOf ("User");
    user.sort (false);
    EXPECT_EQ (user, juce::StringArray ({ "Bass 2", "Sub Bass#103" }));
    EXPECT_EQ (listOf ("Pads"), juce::StringArray ({ "Bass Pad#102" }));
    auto all = listOf ("All");
    all.sort (false);
    EXPECT_EQ (all, juce::StringArray ({ "Bass 1#101", "Bass 2", "Bass Pad#102", "Sub Bass#103" }));
    EXPECT_EQ ((int) findPack (packs(), "Pads")[Ids::id], 55);
    EXPECT_EQ (client().searchParams.page, 1);
    EXPECT_EQ (client().searchParams.pageCount, 3);

    // Back to the placeholder: the query is cleared and everything searched again; once more
    // changes nothing.
    const int now = server.countRequestsTo ("presets/get_presets/");
    type ("search");
    settle();
    EXPECT_EQ (client().searchParams.query, "");
    EXPECT_EQ (server.countRequestsTo ("presets/get_presets/"), now + 1);
    type ("search");
    qvtest::pump (200);
    EXPECT_EQ (server.countRequestsTo ("presets/get_presets/"), now + 1);
    EXPECT_EQ (layout->getFiledWalks(), 3);
}

// The client's replies, scanned from the newest back: which one is handled and what it changes.
TEST_F (Layout, RepliesAreReadFromTheNewestBack)
{
    open();
    const auto searchReply = "{\"presets\":[{\"id\":7,\"name\":\"Glass\",\"pack\":\"Pads\"},{\"id\":8,\"name\":\"Loose\"},"
                             "{\"id\":7,\"name\":\"Glass\",\"pack\":\"Pads\"}],\"pagination\":{\"page\":2,\"pages\":4}}";

    struct Case
    {
        const char* what;
        std::function<void (Layout&)> fill;
        juce::StringArray all, pads, user;
        int page;
    };
    const juce::File download = downloadsFolder.getChildFile ("clips/x.wav");
    const Case cases[] = {
        { "a finished download after a search reply: the search reply is still merged",
          [&] (Layout& t) {
              t.store ("presets/get_presets/", searchReply);
              t.client().storeReply (juce::URL (download), download.getFullPathName(), 200);
          },
          { "Glass#7", "Loose#8" }, { "Glass#7" }, { "Loose#8" }, 2 },
        { "an unrelated reply after a search reply is skipped",
          [&] (Layout& t) {
              t.store ("presets/get_presets/", searchReply);
              t.store ("marketing/get_news/", "{\"news\":[]}");
          },
          { "Glass#7", "Loose#8" }, { "Glass#7" }, { "Loose#8" }, 2 },
        { "a newer handled reply ends the scan",
          [&] (Layout& t) {
              t.store ("presets/get_presets/", searchReply);
              t.store ("presets/search_packs/", "{\"pagination\":{\"page\":3,\"pages\":5}}");
          },
          {}, {}, {}, 3 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        layout->resetResults();
        layout->buildLocalResults();
        settle();
        client().replies.clear();
        c.fill (*this);
        layout->changeListenerCallback (&client());

        auto all = listOf ("All");
        all.removeString ("Bass 1");
        all.removeString ("Bass 2");
        all.removeString ("Lead");
        EXPECT_EQ (all.joinIntoString (","), c.all.joinIntoString (","));
        EXPECT_EQ (listOf ("Pads").joinIntoString (","), c.pads.joinIntoString (","));
        auto user = listOf ("User");
        user.removeString ("Bass 2");
        EXPECT_EQ (user.joinIntoString (","), c.user.joinIntoString (","));
        EXPECT_EQ (client().searchParams.page, c.page);
        // Read again on the next message: nothing doubles.
        layout->changeListenerCallback (&client());
        EXPECT_EQ (listOf ("Pads"), c.pads);
    }

    // A clip purchase marks every item of that id, at any depth, and asks for its record once.
    layout->resetResults();
    auto packs = getPacks (layout->results, true);
    juce::ValueTree clip ("Sample");
    clip.setProperty (Ids::id, 42, nullptr);
    clip.setProperty (Ids::title, "Kick", nullptr);
    packs.getOrCreateChildWithName ("pack", nullptr).getOrCreateChildWithName (Ids::presets, nullptr).appendChild (clip, nullptr);
    packs.appendChild (clip.createCopy(), nullptr);
    client().replies.clear();
    store ("clips/purchase", "{\"clip_id\":42,\"balance\":3}");
    layout->changeListenerCallback (&client());
    EXPECT_TRUE ((bool) clip[Ids::owned]);
    EXPECT_TRUE ((bool) packs.getChild (1)[Ids::owned]);
    ASSERT_GE (requestsTo ("audioclip/get_audio_info/"), 1);
    EXPECT_EQ (lastRequestTo ("audioclip/get_audio_info/").field ("id"), "42");
    qvtest::pump (300);
    const int asked = server.countRequestsTo ("audioclip/get_audio_info/");
    layout->changeListenerCallback (&client());
    qvtest::pump (300);
    EXPECT_EQ (server.countRequestsTo ("audioclip/get_audio_info/"), asked);
}

// A double click in the table loads the preset it names.
TEST_F (Layout, ADoubleClickInTheTableLoadsThePreset)
{
    open (500, 200);
    auto items = layout->table.getItems();
    juce::ValueTree row ("Preset");
    row.setProperty (Ids::name, "Lead", nullptr);
    items.appendChild (row, nullptr);
    ASSERT_LT (host->param (qvtest::presetParameter).getValue(), 0.5f);
    layout->table.selectRow (row, true);
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return host->param (qvtest::presetParameter).getValue() > 0.5f; }, 5000));
    EXPECT_EQ (host->processor->getPresetName(), "Lead");
}

// Clip mode walks the library's samples: a sample keeps its place in the library while its file
// exists (with or without a pack); only one whose named file is gone leaves it. A download is
// filed under the folder it lies in.
TEST_F (Layout, ClipModeKeepsEverySampleWhoseFileExists)
{
    qvtest::TempFolder disk;
    auto& samples = shared->getLibraryManager()->samplesTree;
    samples.removeAllChildren (nullptr);
    const auto add = [&] (const juce::String& title, const juce::File& file, const juce::String& pack) {
        if (file != juce::File())
            file.replaceWithText ("x");
        juce::ValueTree s ("Sample");
        s.setProperty (Ids::title, title, nullptr);
        s.setProperty (Ids::name, title, nullptr);
        if (file != juce::File())
            s.setProperty (Ids::path, file.getFullPathName(), nullptr);
        if (pack.isNotEmpty())
            s.setProperty (Ids::packName, pack, nullptr);
        samples.appendChild (s, nullptr);
    };
    downloadsFolder.getChildFile ("Drums").createDirectory();
    add ("kick", disk.folder.getChildFile ("kick.wav"), "");
    add ("snare", disk.folder.getChildFile ("snare.wav"), "Kit");
    add ("hat", downloadsFolder.getChildFile ("Drums/hat.wav"), "Other");
    add ("nowhere", {}, "");
    add ("gone", disk.folder.getChildFile ("gone.wav"), "Kit");
    disk.folder.getChildFile ("gone.wav").deleteFile();

    open();
    client().searchParams.mode = SearchParams::clips;
    layout->runSearch();
    settle();

    juce::StringArray left;
    for (const auto& s : samples)
        left.add (s[Ids::title].toString());
    EXPECT_EQ (left, juce::StringArray ({ "kick", "snare", "hat", "nowhere" }));
    EXPECT_EQ (listOf ("User"), juce::StringArray ({ "kick", "nowhere" }));
    EXPECT_EQ (listOf ("Kit"), juce::StringArray ({ "snare", "gone" }));
    EXPECT_EQ (listOf ("Drums"), juce::StringArray ({ "hat" }));
    EXPECT_EQ (listOf ("All").size(), 5);
    client().searchParams.mode = SearchParams::presets;
}

// 2,000 index entries searched while 20 queries are typed and the server answers: the last
// query's results are what stays, nothing of an earlier walk is filed into them.
TEST_F (Layout, QueriesTypedDuringWalksAndReplies)
{
    juce::ValueTree index ("Moravel");
    for (int i = 0; i < 2000; ++i)
    {
        juce::ValueTree e ("Preset");
        e.setProperty (Ids::name, "Tone " + juce::String (i), nullptr);
        e.setProperty (Ids::id, 5000 + i, nullptr);
        e.setProperty (Ids::packName, i % 2 == 0 ? "Even" : "Odd", nullptr);
        index.appendChild (e, nullptr);
    }
    host->processor->setPresetIndex (index);
    server.setRoute ("presets/get_presets/", json ("{\"presets\":[{\"id\":9001,\"name\":\"Tone online\",\"pack\":\"Even\"}],"
                                                   "\"pagination\":{\"page\":1,\"pages\":2}}"));
    open();

    for (int i = 0; i < 20; ++i)
    {
        type ("tone " + juce::String (i % 10 == 9 ? 1 : i));
        qvtest::pump (i % 3 == 0 ? 15 : 1);
    }
    settle();
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return listOf ("All").contains ("Tone online#9001"); }, 5000));
    qvtest::pump (200);

    // "tone 1" matches 1, 10..19, 100..199, 1000..1999: 1 + 10 + 100 + 1000 entries.
    const auto all = listOf ("All");
    EXPECT_EQ (all.size(), 1111 + 1);
    EXPECT_EQ (listOf ("Even").size() + listOf ("Odd").size(), 1111 + 1);
    EXPECT_EQ (index.getNumChildren(), 2000);
}

// Destroying the layout while it walks a large index returns at once (the walk stops at its
// next entry), and nothing is filed afterwards.
TEST_F (Layout, DestroyedMidWalkReturnsQuickly)
{
    juce::ValueTree index ("Moravel");
    for (int i = 0; i < 100000; ++i)
    {
        juce::ValueTree e ("Preset");
        e.setProperty (Ids::name, "Tone " + juce::String (i), nullptr);
        e.setProperty (Ids::packName, "Keys", nullptr);
        index.appendChild (e, nullptr);
    }
    host->processor->setPresetIndex (index);

    layout = std::make_unique<SearchLayout> (host->processor.get());
    layout->setBounds (0, 0, 300, 700);
    type ("tone");
    const bool walking = layout->isSearching();
    const auto start = std::chrono::steady_clock::now();
    layout.reset();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
    EXPECT_LT (ms, 1000);
    EXPECT_TRUE (walking);
    qvtest::pump (100);
    EXPECT_EQ (index.getNumChildren(), 100000);
}

// What the panel shows, narrow with tiles and rows, wide with the table and a selected row.
TEST_F (Layout, Snapshots)
{
    server.setRoute ("presets/get_presets/",
                     json ("{\"presets\":[{\"id\":102,\"name\":\"Bass Pad\",\"pack\":\"Pads\",\"price\":2.5,\"user_name\":\"ann\"}],"
                           "\"pagination\":{\"page\":1,\"pages\":1}}"));
    server.setRoute ("presets/get_pack/", json ("{\"id\":55,\"name\":\"Pads\",\"price\":4}"));
    open (300, 700);
    type ("bass");
    settle();
    qvtest::pumpUntil ([&] { return findPack (packs(), "Pads").hasProperty (Ids::price); }, 3000);
    qvtest::pump (200);
    const auto narrow = qvtest::paintToImage (*layout);
    qvtest::writeSnapshot (narrow, "search-layout-300x700");
    EXPECT_TRUE (qvtest::anyPixelPainted (narrow));

    layout->setBounds (0, 0, 500, 200);
    auto items = layout->table.getItems();
    for (const auto& item : getItemList (findPack (packs(), "All")))
        items.appendChild (item.createCopy(), nullptr);
    layout->table.selectRow (items.getChild (1), false);
    const auto wide = qvtest::paintToImage (*layout);
    qvtest::writeSnapshot (wide, "search-layout-500x200");
    EXPECT_TRUE (qvtest::anyPixelPainted (wide));
}

} // namespace SearchLayoutTestCases
