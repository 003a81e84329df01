#include <gtest/gtest.h>

#include "SearchFixture.h"
#include "ui/browser/SearchCols.h"
#include "ui/browser/SearchResults.h"

namespace SearchColsTestCases
{

    using Cols = SearchCols;
    using Tile = SearchCols::PackColumn::PackItem;
    using Row = SearchCols::PresetColumn::PresetItem;

    juce::ValueTree makeItem (const juce::String& name, int id, const juce::String& pack, const juce::NamedValueSet& extra = {})
    {
        juce::ValueTree item ("Preset");
        item.setProperty ("name", name, nullptr);
        if (id != 0)
            item.setProperty ("id", id, nullptr);
        if (pack.isNotEmpty())
            item.setProperty ("pack", pack, nullptr);
        for (const auto& p : extra)
            item.setProperty (p.name, p.value, nullptr);
        return item;
    }

    juce::ValueTree makePack (const juce::String& name, const juce::NamedValueSet& properties, std::initializer_list<juce::ValueTree> items)
    {
        juce::ValueTree pack ("pack");
        pack.setProperty ("name", name, nullptr);
        for (const auto& p : properties)
            pack.setProperty (p.name, p.value, nullptr);
        if (items.size() > 0)
        {
            auto list = pack.getOrCreateChildWithName ("presets", nullptr);
            for (const auto& item : items)
                list.appendChild (item, nullptr);
        }
        return pack;
    }

    struct Columns : qvtest::SearchFixture
    {
        void SetUp() override
        {
            SearchFixture::SetUp();
            cols = std::make_unique<Cols> (host->processor.get());
            cols->setResultsTree (results);
            cols->setSize (500, 700); // every tile and row in view
            cols->setVisible (true);
        }

        void TearDown() override
        {
            cols.reset();
            SearchFixture::TearDown();
        }

        // "All", "Keys" (id 3, $5, three presets), "User" and "Pads" (id 9, $0.50, no list).
        void fillResults()
        {
            auto packs = SearchResults::getPacks (results, true);
            packs.appendChild (makePack ("All", { { "id", -1 } },
                                         { makeItem ("Bass 1", 11, "Keys"), makeItem ("Lead", 12, "Keys"), makeItem ("Bass 2", 0, "User") }),
                               nullptr);
            const juce::NamedValueSet product { { "product_name", "Moravel" } };
            packs.appendChild (makePack ("Keys", { { "id", 3 }, { "price", 5 }, { "producer_name", "Q" } },
                                         { makeItem ("Bass 1", 11, "Keys", product), makeItem ("Lead", 12, "Keys", product), makeItem ("Pad", 13, "Keys", product) }),
                               nullptr);
            packs.appendChild (makePack ("User", {}, { makeItem ("Bass 2", 0, "User") }), nullptr);
            packs.appendChild (makePack ("Pads", { { "id", 9 }, { "price", 0.5 }, { "installer_link_win", "http://x/p.zip" } }, {}), nullptr);
            cols->refreshColumns();
        }

        juce::ValueTree pack (const juce::String& name) { return SearchResults::findPack (results.getChildWithName ("packs"), name); }

        Tile& tile (int i) { return *cols->packColumn.tiles[i]; }
        int tileNamed (const juce::String& title)
        {
            for (int i = 0; i < cols->packColumn.tiles.size(); ++i)
                if (tile (i).getTitle() == title)
                    return i;
            return -1;
        }
        Row& row (int i) { return *cols->presetColumn.rows[i]; }

        // A point of a component in the columns' coordinates.
        juce::Point<float> at (juce::Component& c, float x, float y) { return cols->getLocalPoint (&c, juce::Point<float> (x, y)); }
        juce::Point<float> middleOf (juce::Component& c) { return at (c, (float) c.getWidth() * 0.5f, (float) c.getHeight() * 0.5f); }
        juce::Point<float> priceZoneOf (Row& r) { return at (r, (float) r.getWidth() - 5.0f, 10.0f); }

        // A right-button press and release on a component, delivered as the framework would.
        void rightClick (juce::Component& c, juce::Point<float> local)
        {
            const auto mods = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
            const auto e = qvtest::mouseAt (c, local, local, mods);
            c.mouseDown (e);
            cols->mouseDown (e);
            c.mouseUp (e);
            cols->mouseUp (e);
        }

        // GET requests of the web site (downloads).
        int downloadsOf (const juce::String& path) const
        {
            int n = 0;
            for (const auto& r : server.getRequests())
                n += r.path == path ? 1 : 0;
            return n;
        }

        juce::String webLink (const juce::String& path) const { return server.getRootUrl() + path.substring (1); }

        juce::ValueTree results { "results" };
        std::unique_ptr<Cols> cols;
    };

// Rows 20 px high at y = 24 i, the "more" button 8 px under them, the column 16 px longer; a
// list without children removes the rows and the button, which the next layout adds again.
TEST_F (Columns, RowsStackUnderEachOtherWithTheMoreButtonBelow)
{
    auto& column = cols->presetColumn;
    for (const int n : { 0, 1, 3, 7 })
    {
        juce::ValueTree list ("presets");
        for (int i = 0; i < n; ++i)
            list.appendChild (makeItem ("P" + juce::String (i), i + 1, "Keys"), nullptr);
        column.setItems (list);

        ASSERT_EQ (column.rows.size(), n);
        for (int i = 0; i < n; ++i)
        {
            EXPECT_EQ (row (i).getBounds(), juce::Rectangle<int> (0, 24 * i, column.getWidth(), 20)) << n;
            EXPECT_EQ (row (i).item, list.getChild (i));
        }
        EXPECT_EQ (column.moreButton.getParentComponent(), &column);
        EXPECT_EQ (column.moreButton.getBounds(), juce::Rectangle<int> (0, 24 * n + 8, column.getWidth(), 20)) << n;
        EXPECT_EQ (column.getHeight(), 24 * n + 44) << n;
    }

    // Fewer children: the surplus rows go from the end; a changed record shows in its row.
    juce::ValueTree shorter ("presets");
    shorter.appendChild (makeItem ("Other", 99, "Keys"), nullptr);
    auto* first = &row (0);
    column.setItems (shorter);
    ASSERT_EQ (column.rows.size(), 1);
    EXPECT_EQ (&row (0), first);
    EXPECT_EQ (row (0).item, shorter.getChild (0));

    // An empty list: no rows; the button, taken off with them, comes back with the layout.
    column.moreButton.setVisible (true);
    column.setItems (juce::ValueTree ("presets"));
    EXPECT_TRUE (column.rows.isEmpty());
    EXPECT_EQ (column.moreButton.getParentComponent(), &column);
    EXPECT_EQ (column.getNumChildComponents(), 1);
    EXPECT_TRUE (column.moreButton.isVisible());
    EXPECT_EQ (column.moreButton.getY(), 8);
    EXPECT_EQ (column.getHeight(), 44);
}

// One tile per pack name (a later record of a known name adds none), the first selected; the
// selected tile square, the others half as high; prices with cents and "FREE" only at 0 or less.
TEST_F (Columns, TilesFollowThePackNamesWithPricesAndCounts)
{
    fillResults();
    auto& column = cols->packColumn;
    ASSERT_EQ (column.tiles.size(), 4);
    EXPECT_EQ (column.selectedPack, pack ("All"));
    EXPECT_TRUE (tile (0).selected);
    ASSERT_EQ (cols->presetColumn.rows.size(), 3);

    const int w = column.getWidth();
    EXPECT_EQ (w, 250 - 4 - cols->packViewport.getScrollBarThickness());
    EXPECT_EQ (tile (0).getBounds(), juce::Rectangle<int> (0, 0, w, w));
    EXPECT_EQ (tile (1).getBounds(), juce::Rectangle<int> (0, w + 2, w, w / 2));
    EXPECT_EQ (tile (3).getBottom() + 2 + 16, column.getHeight());

    // A record of a known name adds no tile and leaves the selection.
    auto packs = results.getChildWithName ("packs");
    packs.appendChild (makePack ("Keys", { { "id", 4 } }, {}), nullptr);
    packs.appendChild (makePack ("Strings", { { "id", 5 }, { "price", -2 }, { "preset_count", 8 } }, {}), nullptr);
    column.setItems (packs);
    ASSERT_EQ (column.tiles.size(), 5);
    EXPECT_EQ (tile (1).pack, pack ("Keys"));
    EXPECT_EQ (column.selectedPack, pack ("All"));

    struct Case
    {
        int tile;
        const char* title;
        const char* price;
        int count;
        bool buttons, download;
    };
    const Case cases[] = {
        { 0, "All", "FREE", 3, false, false },  { 1, "Keys", "$5", 3, true, false },
        { 2, "User", "FREE", 1, false, false }, { 3, "Pads", "$0.50", 0, true, true },
        { 4, "Strings", "FREE", 8, true, false },
    };
    for (const auto& c : cases)
    {
        auto& t = tile (c.tile);
        qvtest::paintToImage (t);
        EXPECT_EQ (t.getTitle(), c.title);
        EXPECT_EQ (t.getPriceText(), c.price) << c.title;
        EXPECT_EQ (t.getPresetCount(), c.count) << c.title;
        EXPECT_EQ (t.viewButton.isVisible(), c.buttons) << c.title;
        EXPECT_EQ (t.buyButton.isVisible(), c.buttons) << c.title;
        EXPECT_EQ (t.downloadButton.isVisible(), c.download) << c.title;
    }

    // A pack record's price "abc" is no price.
    pack ("Keys").setProperty ("price", "abc", nullptr);
    EXPECT_EQ (tile (1).getPriceText(), "FREE");
}

// A click on a tile selects it and shows its rows with none selected; a tile without a list keeps
// the rows. Whether "more" shows, for the tile's id against the search block.
TEST_F (Columns, ATileClickSelectsItsPackAndDecidesOnMore)
{
    fillResults();
    auto& params = client().searchParams;

    qvtest::pressAndRelease (*cols, middleOf (tile (1)), true);
    EXPECT_EQ (cols->packColumn.selectedPack, pack ("Keys"));
    EXPECT_TRUE (tile (1).selected);
    EXPECT_FALSE (tile (0).selected);
    EXPECT_EQ (cols->presetColumn.items, pack ("Keys").getChildWithName ("presets"));
    EXPECT_EQ (tile (1).getHeight(), tile (1).getWidth());

    qvtest::pressAndRelease (*cols, middleOf (row (2)), true);
    EXPECT_EQ (cols->presetColumn.selectedItem, cols->presetColumn.items.getChild (2));
    EXPECT_TRUE (row (2).selected);

    // "Pads" has no list: the rows stay, the selection goes.
    qvtest::pressAndRelease (*cols, middleOf (tile (3)), true);
    EXPECT_EQ (cols->packColumn.selectedPack, pack ("Pads"));
    EXPECT_EQ (cols->presetColumn.items, pack ("Keys").getChildWithName ("presets"));
    EXPECT_FALSE (cols->presetColumn.selectedItem.isValid());
    EXPECT_FALSE (row (2).selected);

    struct Case
    {
        const char* tile;
        int packId, page, pageCount;
        const char* query;
        bool more;
    };
    const Case cases[] = {
        { "Keys", -1, 1, 1, "", true },      // another pack whose items were not asked for
        { "Keys", 4, 1, 1, "", true },
        { "All", 3, 1, 1, "", false },       // the pseudo-pack has no id
        { "Keys", 3, 1, 1, "", false },      // its items are here, on their last page
        { "Keys", 3, 1, 2, "", true },       // more pages, rows without a scroll bar
        { "All", -1, 1, 2, "", true },
        { "All", -1, 2, 2, "bass", false },
        { "All", 5, 1, 3, "bass", true },    // a query with more pages
        { "User", 5, 3, 3, "bass", false },
    };
    for (const auto& c : cases)
    {
        params.packId = c.packId;
        params.page = c.page;
        params.pageCount = c.pageCount;
        params.query = c.query;
        const int index = tileNamed (c.tile);
        ASSERT_GE (index, 0);
        cols->presetColumn.moreButton.setVisible (! c.more);
        qvtest::pressAndRelease (*cols, middleOf (tile (index)), true);
        EXPECT_EQ (cols->presetColumn.moreButton.isVisible(), c.more) << c.tile << " pack " << c.packId << " page " << c.page << "/" << c.pageCount << " " << c.query;
    }

    // A click beside the tiles and rows does nothing.
    const auto selected = cols->packColumn.selectedPack;
    qvtest::pressAndRelease (*cols, at (cols->packColumn, 5.0f, (float) cols->packColumn.getHeight() - 4.0f), true);
    EXPECT_EQ (cols->packColumn.selectedPack, selected);
}

// "more" and scrolling the rows to their end ask for the next page of the search, not while a
// request is in flight and not on the last page.
TEST_F (Columns, MoreAndScrollingToTheEndAskForTheNextPage)
{
    cols->setSize (500, 200);
    fillResults();
    auto& params = client().searchParams;
    params.query = "bass";
    params.page = 1;
    params.pageCount = 3;

    cols->loadMore();
    ASSERT_EQ (requestsTo ("presets/get_presets/"), 1);
    EXPECT_EQ (lastRequestTo ("presets/get_presets/").field ("page"), "2");
    EXPECT_EQ (lastRequestTo ("presets/get_presets/").field ("search"), "bass");
    EXPECT_EQ (params.page, 2);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! client().isThreadRunning(); }));

    // Rows longer than the view (200 px): scrolling to within 15 px of their end asks for page 3.
    juce::ValueTree many ("presets");
    for (int i = 0; i < 30; ++i)
        many.appendChild (makeItem ("P" + juce::String (i), 100 + i, "Keys"), nullptr);
    cols->presetColumn.setItems (many);
    auto& bar = cols->presetViewport.getVerticalScrollBar();
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return bar.isVisible(); }, 1000));

    cols->presetViewport.setViewPosition (0, 300);
    qvtest::pump (100);
    EXPECT_EQ (server.countRequestsTo ("presets/get_presets/"), 1) << "not yet at the end";

    cols->presetViewport.setViewPosition (0, cols->presetColumn.getHeight());
    ASSERT_EQ (requestsTo ("presets/get_presets/", 2), 2);
    EXPECT_EQ (lastRequestTo ("presets/get_presets/").field ("page"), "3");
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! client().isThreadRunning(); }));

    // The last page: neither "more" nor scrolling asks again.
    cols->presetViewport.setViewPosition (0, 0);
    qvtest::pump (50);
    cols->presetViewport.setViewPosition (0, cols->presetColumn.getHeight());
    cols->loadMore();
    qvtest::pump (300);
    EXPECT_EQ (server.countRequestsTo ("presets/get_presets/"), 2);

    // A request in flight: scrolling to the end asks for nothing.
    params.page = 1;
    LocalHttpServer::Reply stalled;
    stalled.stall = true;
    server.setRoute ("slow/", stalled);
    client().enqueueRequest (API_Adaptor::endpoint ("slow/"));
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return client().isThreadRunning(); }));
    cols->presetViewport.setViewPosition (0, 0);
    qvtest::pump (50);
    cols->presetViewport.setViewPosition (0, cols->presetColumn.getHeight());
    qvtest::pump (300);
    EXPECT_EQ (server.countRequestsTo ("presets/get_presets/"), 2);
    server.releaseStalls();
}

// Explore asks for the pack's presets as the client's pack search does; Unlock buys the pack
// once; the pseudo-packs, without an id, buy nothing.
TEST_F (Columns, ExploreAndUnlockSendThePacksRequests)
{
    fillResults();
    server.setRoute ("presets/purchase_pack/", LocalHttpServer::Reply::text ("{\"balance\": 3}"));

    tile (1).viewButton.triggerClick();
    qvtest::pump (20);
    ASSERT_EQ (requestsTo ("presets/get_presets/"), 1);
    const auto explore = lastRequestTo ("presets/get_presets/");
    EXPECT_EQ (explore.field ("pack_id"), "3");
    EXPECT_EQ (explore.field ("page"), "1");
    EXPECT_EQ (explore.field ("search"), "");
    EXPECT_EQ (explore.field ("user_email"), "buyer@example.com");
    EXPECT_EQ (client().searchParams.packId, 3);
    EXPECT_FALSE (tile (1).selected) << "Explore selects nothing";

    tile (1).buyButton.triggerClick();
    qvtest::pump (20);
    EXPECT_EQ (server.countRequestsTo ("presets/purchase_pack/"), 1);
    EXPECT_EQ (lastRequestTo ("presets/purchase_pack/").field ("pack_id"), "3");
    EXPECT_EQ (lastRequestTo ("presets/purchase_pack/").field ("user_id"), "7");
    EXPECT_TRUE (shown.contains ("Purchase Complete!"));

    tile (0).purchasePack();
    tile (2).purchasePack();
    qvtest::pump (50);
    EXPECT_EQ (server.countRequestsTo ("presets/purchase_pack/"), 1);

    // "more" on "All" after another pack's items asks for nothing: it is no pack of the store.
    const int explored = server.countRequestsTo ("presets/get_presets/");
    qvtest::pressAndRelease (*cols, middleOf (tile (0)), true);
    ASSERT_EQ (cols->packColumn.selectedPack, pack ("All"));
    cols->loadMore();
    tile (0).requestItems();
    qvtest::pump (300);
    EXPECT_EQ (server.countRequestsTo ("presets/get_presets/"), explored);

    // "more" on a selected pack whose items were not asked for explores it.
    client().searchParams.packId = -1;
    qvtest::pressAndRelease (*cols, middleOf (tile (3)), true);
    cols->loadMore();
    ASSERT_EQ (requestsTo ("presets/get_presets/", 2), 2);
    EXPECT_EQ (lastRequestTo ("presets/get_presets/").field ("pack_id"), "9");
}

// A row added for a list's new child may stand where the list holds another child (the list was
// shown again before the posted row came): a click takes the clicked row's own record.
TEST_F (Columns, AClickTakesTheClickedRowsOwnRecord)
{
    juce::ValueTree list ("presets");
    for (const auto* name : { "A", "B", "C" })
        list.appendChild (makeItem (name, 1, "Keys"), nullptr);
    cols->presetColumn.setItems (list);
    cols->presetColumn.addItem (list.getChild (2));
    ASSERT_EQ (cols->presetColumn.rows.size(), 4);
    EXPECT_EQ (row (3).item, list.getChild (2));

    qvtest::pressAndRelease (*cols, middleOf (row (3)), true);
    EXPECT_EQ (cols->presetColumn.selectedItem, list.getChild (2));
    EXPECT_TRUE (row (3).selected);
}

// The price zone (a row's rightmost 20 px): without the file on disk a left click downloads and
// buys nothing; with a downloaded preview it buys once, deletes the preview and marks the row
// owned. A right click, an admin's too, only inspects; an item without an id is not bought.
TEST_F (Columns, RowClicksInThePriceZoneDownloadOrBuy)
{
    server.setRoute ("presets/purchase/", LocalHttpServer::Reply::text ("{\"balance\": 10}"));
    auto packs = SearchResults::getPacks (results, true);
    packs.appendChild (makePack ("Keys", { { "id", 3 } },
                                 { makeItem ("Bass 1", 11, "Keys", { { "preview_link", webLink ("/web/media/Bass1_p.mp3") } }),
                                   makeItem ("Lead", 12, "Keys", { { "preview_link", webLink ("/web/media/Lead_p.mp3") } }),
                                   makeItem ("Nameless", 0, "Keys", { { "preview_link", webLink ("/web/media/Nameless_p.mp3") } }) }),
                       nullptr);
    cols->refreshColumns();
    ASSERT_EQ (cols->presetColumn.rows.size(), 3);
    const auto bass = cols->presetColumn.items.getChild (0);

    // Not on disk: the click downloads it.
    const auto preview = downloadsFolder.getChildFile ("web/media/Bass1_p.mp3");
    qvtest::pressAndRelease (*cols, priceZoneOf (row (0)), true);
    EXPECT_EQ (cols->presetColumn.selectedItem, bass);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return preview.existsAsFile(); }));
    EXPECT_EQ (downloadsOf ("/web/media/Bass1_p.mp3"), 1);
    EXPECT_EQ (server.countRequestsTo ("presets/purchase/"), 0);
    EXPECT_FALSE (bass.hasProperty ("owned"));

    // A click outside the zone only selects.
    qvtest::pressAndRelease (*cols, at (row (0), (float) row (0).getWidth() - 21.0f, 10.0f), true);
    EXPECT_EQ (server.countRequestsTo ("presets/purchase/"), 0);

    // An admin's right click inspects and buys nothing; so does anyone's.
    signIn (7, "dev@quenford.example");
    juce::Array<juce::ValueTree> inspected;
    cols->onShowProperties = [&] (const juce::ValueTree& t) { inspected.add (t); };
    rightClick (row (0), { (float) row (0).getWidth() - 5.0f, 10.0f });
    ASSERT_EQ (inspected.size(), 1);
    EXPECT_EQ (inspected[0], bass);
    signIn (7, "buyer@example.com");
    rightClick (row (0), { (float) row (0).getWidth() - 5.0f, 10.0f });
    EXPECT_EQ (inspected.size(), 1);
    qvtest::pump (50);
    EXPECT_EQ (server.countRequestsTo ("presets/purchase/"), 0);
    EXPECT_TRUE (preview.existsAsFile());

    // On disk: one purchase, the preview goes and the row is owned.
    qvtest::pressAndRelease (*cols, priceZoneOf (row (0)), true);
    EXPECT_EQ (server.countRequestsTo ("presets/purchase/"), 1);
    EXPECT_EQ (lastRequestTo ("presets/purchase/").field ("preset_id"), "11");
    EXPECT_EQ (lastRequestTo ("presets/purchase/").field ("user_id"), "7");
    EXPECT_FALSE (preview.exists());
    EXPECT_TRUE ((bool) bass["owned"]);

    // A refused purchase keeps the file and the row as they are.
    const auto lead = cols->presetColumn.items.getChild (1);
    const auto leadPreview = downloadsFolder.getChildFile ("web/media/Lead_p.mp3");
    leadPreview.create();
    server.setRoute ("presets/purchase/", LocalHttpServer::Reply::text ("{\"error_message\": \"Insufficient Funds\"}"));
    qvtest::pressAndRelease (*cols, priceZoneOf (row (1)), true);
    EXPECT_EQ (server.countRequestsTo ("presets/purchase/"), 2);
    EXPECT_TRUE (leadPreview.existsAsFile());
    EXPECT_FALSE (lead.hasProperty ("owned"));

    // No id: nothing to buy.
    downloadsFolder.getChildFile ("web/media/Nameless_p.mp3").create();
    qvtest::pressAndRelease (*cols, priceZoneOf (row (2)), true);
    qvtest::pump (50);
    EXPECT_EQ (server.countRequestsTo ("presets/purchase/"), 2);
}

// A double click on a row loads its preset in preset mode (a parameter takes the file's value);
// outside preset mode a row whose file is missing is downloaded.
TEST_F (Columns, ADoubleClickLoadsThePresetOrFetchesTheFile)
{
    auto packs = SearchResults::getPacks (results, true);
    packs.appendChild (makePack ("Keys", { { "id", 3 } },
                                 { makeItem ("Bass 1", 11, "Keys"), makeItem ("Missing", 0, "Keys", { { "download_link", webLink ("/web/clips/missing.wav") } }) }),
                       nullptr);
    cols->refreshColumns();
    ASSERT_EQ (cols->presetColumn.rows.size(), 2);

    auto& parameter = host->param (qvtest::presetParameter);
    ASSERT_NE (parameter.getValue(), 1.0f);
    qvtest::doubleClick (*cols, middleOf (row (0)), true);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return host->processor->getPresetName() == "Bass 1" && ! host->processor->isSuspended(); }));
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return parameter.getValue() == 1.0f; }, 3000)) << parameter.getValue();

    client().searchParams.mode = SearchParams::clips;
    qvtest::doubleClick (*cols, middleOf (row (1)), true);
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return downloadsFolder.getChildFile ("web/clips/missing.wav").existsAsFile(); }));
    EXPECT_EQ (downloadsOf ("/web/clips/missing.wav"), 1);
}

// Children added to the results: a new pack becomes a tile, an item of the selected pack a row
// (once, though the tree is heard through two handles), an item of another pack no row; a
// redirected results handle empties both columns.
TEST_F (Columns, FollowsTheResultsTree)
{
    juce::ValueTree panelHandle = results; // the search panel's own handle, heard too
    panelHandle.addListener (cols.get());

    auto packs = SearchResults::getPacks (results, true);
    auto keys = makePack ("Keys", { { "id", 3 } }, { makeItem ("Bass 1", 11, "Keys") });
    packs.appendChild (keys, nullptr);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return cols->packColumn.tiles.size() == 1; }, 1000));
    ASSERT_EQ (cols->packColumn.selectedPack, keys);
    ASSERT_EQ (cols->presetColumn.rows.size(), 1);

    auto drums = makePack ("Drums", { { "id", 4 } }, { makeItem ("Kick", 21, "Drums") });
    packs.appendChild (drums, nullptr);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return cols->packColumn.tiles.size() == 2; }, 1000));
    keys.getChildWithName ("presets").appendChild (makeItem ("Lead", 12, "Keys"), nullptr);
    drums.getChildWithName ("presets").appendChild (makeItem ("Snare", 22, "Drums"), nullptr);
    qvtest::pump (100);
    EXPECT_EQ (cols->packColumn.tiles.size(), 2);
    ASSERT_EQ (cols->presetColumn.rows.size(), 2);
    EXPECT_EQ (row (1).item["name"].toString(), "Lead");

    // A property change of a pack record makes its tile look for its picture again.
    tile (0).imagePath = "x";
    keys.setProperty ("price", 2, nullptr);
    EXPECT_TRUE (tile (0).imagePath.isEmpty());

    panelHandle = juce::ValueTree ("Results");
    EXPECT_TRUE (cols->packColumn.tiles.isEmpty());
    EXPECT_TRUE (cols->presetColumn.rows.isEmpty());
    EXPECT_FALSE (cols->packColumn.selectedPack.isValid());
    EXPECT_EQ (cols->results, panelHandle);

    // The new tree is followed.
    SearchResults::getPacks (panelHandle, true).appendChild (makePack ("All", { { "id", -1 } }, {}), nullptr);
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return cols->packColumn.tiles.size() == 1; }, 1000));

    // Results filed in one go (a new pack, and items into the shown one): one row per item.
    auto all = SearchResults::getPacks (panelHandle, false).getChild (0);
    ASSERT_EQ (cols->packColumn.selectedPack, all);
    auto list = all.getOrCreateChildWithName ("presets", nullptr);
    qvtest::pump (50);
    SearchResults::getPacks (panelHandle, false).appendChild (makePack ("Pads", { { "id", 9 } }, {}), nullptr);
    for (const auto* name : { "Bass 1", "Lead", "Bass 2" })
        list.appendChild (makeItem (name, 0, "Keys"), nullptr);
    qvtest::pump (100);
    EXPECT_EQ (cols->packColumn.tiles.size(), 2);
    EXPECT_EQ (cols->presetColumn.rows.size(), 3);
    panelHandle.removeListener (cols.get());
}

// The admin's inspection menu: a sub-menu per child with its properties, then the record's own.
TEST_F (Columns, TheInspectionMenuListsChildrenThenProperties)
{
    auto item = makeItem ("Bass 1", 11, "Keys");
    juce::ValueTree asset ("asset");
    asset.setProperty ("download_link", "http://x/a.fx", nullptr);
    item.appendChild (asset, nullptr);

    const auto menu = Cols::buildPropertiesMenu (item);
    juce::StringArray lines;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& entry = it.getItem();
        lines.add (entry.text + (entry.subMenu != nullptr ? " >" : "") + " " + juce::String (entry.itemID));
        if (entry.subMenu != nullptr)
            for (juce::PopupMenu::MenuItemIterator sub (*entry.subMenu); sub.next();)
                lines.add ("  " + sub.getItem().text + " " + juce::String (sub.getItem().itemID));
    }
    EXPECT_EQ (lines.joinIntoString ("|"), "asset > 0|  download_link : http://x/a.fx -1|name : Bass 1 -1|id : 11 -1|pack : Keys -1");
}

// A row's drag carries its path, else its download link, else its preview link; a drag shorter
// than 10 px starts nothing. The hover highlight fades over 50 ticks and the timer then stops.
TEST_F (Columns, RowsDragTheirPlaceAndFadeTheirHighlight)
{
    struct Case
    {
        juce::NamedValueSet properties;
        const char* description;
    };
    const Case cases[] = {
        { { { "path", "/tmp/a.wav" }, { "download_link", "http://x/a.wav" }, { "preview_link", "http://x/a_p.mp3" } }, "/tmp/a.wav" },
        { { { "download_link", "http://x/a.wav" }, { "preview_link", "http://x/a_p.mp3" } }, "http://x/a.wav" },
        { { { "preview_link", "http://x/a_p.mp3" } }, "http://x/a_p.mp3" },
        { {}, "" },
    };
    for (const auto& c : cases)
    {
        Row r (makeItem ("Clip", 1, "Keys", c.properties));
        EXPECT_EQ (r.getDragDescription(), c.description);
    }

    juce::ValueTree list ("presets");
    list.appendChild (makeItem ("Bass 1", 11, "Keys", { { "path", "/tmp/a.wav" } }), nullptr);
    cols->presetColumn.setItems (list);
    qvtest::PanelPointer pointer (*cols, middleOf (row (0)), true);
    pointer.dragTo (middleOf (row (0)) + juce::Point<float> (6.0f, 0.0f));
    EXPECT_FALSE (row (0).isDragAndDropActive());
    pointer.release();

    row (0).fadeCount = 0;
    row (0).startTimer (10);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! row (0).isTimerRunning(); }, 3000));
    EXPECT_EQ (row (0).fadeCount, 50);
}

// Where a row's file is, as its background tells: on disk (the download cache, its own paths or
// the user's preset folder), downloadable, or nowhere. Names from a record lead to the preset
// folder only as single plain names.
TEST_F (Columns, RowsShowWhetherTheirFileIsOnDisk)
{
    const auto existing = downloadsFolder.getChildFile ("web/clips/here.wav");
    existing.create();

    enum Where { onDisk, downloadable, nowhere };
    struct Case
    {
        const char* what;
        juce::NamedValueSet properties;
        Where where;
    };
    const Case cases[] = {
        { "nothing", {}, nowhere },
        { "missing download", { { "download_link", webLink ("/web/clips/gone.wav") } }, downloadable },
        { "cached download", { { "download_link", webLink ("/web/clips/here.wav") } }, onDisk },
        { "own path", { { "path", existing.getFullPathName() } }, onDisk },
        { "own source", { { "path", "/nowhere/x.wav" }, { "source", existing.getFullPathName() } }, onDisk },
        { "missing path", { { "path", "/nowhere/x.wav" } }, nowhere },
        { "user preset", { { "product_name", "Moravel" }, { "pack", "Keys" } }, onDisk },
        { "pack climbing out", { { "product_name", "Moravel" }, { "pack", "User/../Keys" } }, nowhere },
        { "product climbing out", { { "product_name", "../Presets/Moravel" }, { "pack", "Keys" } }, nowhere },
    };

    juce::ValueTree list ("presets");
    for (const auto& c : cases)
    {
        auto item = makeItem ("Bass 1", 0, {}, c.properties);
        list.appendChild (item, nullptr);
    }
    auto climbingName = makeItem ("../Keys/Bass 1", 0, "User", { { "product_name", "Moravel" } });
    list.appendChild (climbingName, nullptr);
    cols->presetColumn.setItems (list);

    const auto panel = row (0).findColour (StyleSheet::panelColourId);
    const auto diskColour = panel.withBrightness (juce::jmin (1.0f, panel.getBrightness() * 0.75f));
    for (int i = 0; i < list.getNumChildren(); ++i)
    {
        const auto where = i < (int) std::size (cases) ? cases[i].where : nowhere;
        const auto* what = i < (int) std::size (cases) ? cases[i].what : "name climbing out";
        EXPECT_EQ (row (i).isOnDisk(), where == onDisk) << what;

        const auto expected = where == onDisk ? diskColour
                                              : (where == downloadable ? juce::Colours::black.withAlpha ((juce::uint8) 0x40)
                                                                       : juce::Colour (0xffff0000).withAlpha ((juce::uint8) 0x40));
        const auto image = qvtest::paintToImage (row (i));
        EXPECT_TRUE (qvtest::pixelNear (image, row (i).getWidth() - 40, 1, qvtest::premultiplied (expected), 3)) << what;
    }
}

// An item added straight under a pack record whose name it carries gets the id of the library's
// record of that pack as its "pack_id".
TEST_F (Columns, ItemsAddedToAPackTakeTheLibrarysPackId)
{
    juce::ValueTree stored ("pack");
    stored.setProperty ("id", 31, nullptr);
    stored.setProperty ("name", "Strings", nullptr);
    shared->getLibraryManager()->storePack ("Moravel", stored);

    auto packs = SearchResults::getPacks (results, true);
    packs.appendChild (makePack ("All", { { "id", -1 } }, { makeItem ("Cello", 40, "Strings") }), nullptr);
    auto strings = makePack ("Strings", { { "id", 30 } }, {});
    packs.appendChild (strings, nullptr);
    cols->refreshColumns();

    auto item = makeItem ("Violin", 41, "Strings");
    strings.appendChild (item, nullptr);
    EXPECT_EQ ((int) item["pack_id"], 31);

    // An item of another pack, or one already carrying the pack's id, is left alone.
    auto other = makeItem ("Flute", 42, "Winds");
    strings.appendChild (other, nullptr);
    EXPECT_FALSE (other.hasProperty ("pack_id"));
    auto known = makeItem ("Viola", 43, "Strings", { { "pack_id", 30 } });
    strings.appendChild (known, nullptr);
    EXPECT_EQ ((int) known["pack_id"], 30);
}

// A tile reads its picture from the download cache once it is there, at half alpha; a cached
// file no image format reads is removed, so that it is fetched again. Without it the picture is
// asked for.
TEST_F (Columns, TilesReadTheirPictureFromTheCache)
{
    const auto link = webLink ("/web/art/keys.png");
    const auto cached = downloadsFolder.getChildFile ("web/art/keys.png");
    auto packs = SearchResults::getPacks (results, true);
    packs.appendChild (makePack ("Keys", { { "id", 3 }, { "image_link", link } }, {}), nullptr);
    cols->refreshColumns();
    ASSERT_EQ (cols->packColumn.tiles.size(), 1);
    EXPECT_TRUE (qvtest::pumpUntil ([&] { return downloadsOf ("/web/art/keys.png") >= 1; }));

    // A broken file in the cache goes.
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! client().isDownloadPending(); }));
    cached.replaceWithText ("not a picture");
    tile (0).refresh();
    qvtest::paintToImage (tile (0));
    EXPECT_FALSE (cached.exists());
    EXPECT_FALSE (tile (0).image.isValid());

    juce::Image picture (juce::Image::ARGB, 8, 8, true);
    picture.clear (picture.getBounds(), juce::Colours::red);
    {
        juce::FileOutputStream out (cached);
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, out));
    }
    tile (0).refresh();
    qvtest::paintToImage (tile (0));
    ASSERT_TRUE (tile (0).image.isValid());
    EXPECT_EQ (tile (0).imagePath, cached.getFullPathName());
    EXPECT_NEAR (tile (0).image.getPixelAt (4, 4).getAlpha(), 0x80, 1);

    // A PNG cut short (a download that broke off) reads as nothing and goes too.
    juce::MemoryBlock png;
    ASSERT_TRUE (cached.loadFileAsData (png));
    ASSERT_TRUE (cached.replaceWithData (png.getData(), png.getSize() / 2));
    tile (0).refresh();
    qvtest::paintToImage (tile (0));
    EXPECT_FALSE (tile (0).image.isValid());
    EXPECT_FALSE (cached.exists());
}

// An admin's dropped picture ("png" or "jpeg") goes to the store as the pack's image, and the
// pack record is asked for again; anything else, or anyone else's drop, sends nothing.
TEST_F (Columns, AnAdminsDroppedPictureUpdatesThePack)
{
    auto packs = SearchResults::getPacks (results, true);
    packs.appendChild (makePack ("Keys", { { "id", 3 } }, {}), nullptr);
    packs.appendChild (makePack ("Loops", { { "id", 8 }, { "producer", "Q" } }, {}), nullptr);
    cols->refreshColumns();
    ASSERT_EQ (cols->packColumn.tiles.size(), 2);

    qvtest::TempFolder folder;
    const auto png = folder.folder.getChildFile ("cover.png");
    const auto jpg = folder.folder.getChildFile ("cover.jpg");
    png.replaceWithText ("png bytes");
    jpg.replaceWithText ("jpg bytes");

    EXPECT_FALSE (tile (0).isInterestedInFileDrag ({ png.getFullPathName() }));
    tile (0).filesDropped ({ png.getFullPathName() }, 1, 1);
    signIn (7, "dev@quenford.example");
    EXPECT_TRUE (tile (0).isInterestedInFileDrag ({ png.getFullPathName() }));
    tile (0).filesDropped ({ jpg.getFullPathName() }, 1, 1);
    qvtest::pump (300);
    EXPECT_EQ (server.countRequestsTo ("presets/pack/update/"), 0);

    tile (0).filesDropped ({ png.getFullPathName(), jpg.getFullPathName() }, 1, 1);
    ASSERT_EQ (requestsTo ("presets/pack/update/"), 1);
    const auto update = lastRequestTo ("presets/pack/update/");
    EXPECT_EQ (update.field ("id"), "3");
    ASSERT_EQ (update.parts.size(), 2u);
    EXPECT_EQ (update.parts[1].name, "pack_image");
    EXPECT_EQ (update.parts[1].fileName, "cover.png");
    EXPECT_EQ (update.parts[1].bytes.toString(), "png bytes");
    EXPECT_EQ (requestsTo ("presets/get_pack/"), 1);
    EXPECT_EQ (lastRequestTo ("presets/get_pack/").field ("pack_id"), "3");

    tile (1).filesDropped ({ png.getFullPathName() }, 1, 1);
    EXPECT_EQ (requestsTo ("clips/pack/update/"), 1);
    EXPECT_EQ (requestsTo ("pack/get_pack_info/"), 1);
}

// What the columns look like at the search panel's two sizes, with tiles, rows and a selected row.
TEST_F (Columns, Snapshots)
{
    fillResults();
    qvtest::pressAndRelease (*cols, middleOf (tile (1)), true);
    qvtest::pressAndRelease (*cols, middleOf (row (1)), true);
    cols->presetColumn.moreButton.setVisible (true);
    row (0).item.setProperty ("preview_link", webLink ("/web/media/x_p.mp3"), nullptr);
    row (2).item.getOrCreateChildWithName ("asset", nullptr).setProperty ("preview_link", webLink ("/web/media/y_p.mp3"), nullptr);

    for (const auto size : { juce::Point<int> (500, 200), juce::Point<int> (300, 700) })
    {
        cols->setSize (size.x, size.y);
        EXPECT_TRUE (qvtest::anyPixelPainted (qvtest::paintToImage (*cols)));

        // Over the panel's base colour, as the search panel shows it.
        juce::Image image (juce::Image::ARGB, size.x, size.y, true);
        juce::Graphics g (image);
        g.fillAll (cols->findColour (StyleSheet::baseColourId));
        cols->paintEntireComponent (g, true);
        qvtest::writeSnapshot (image, "search_columns_" + juce::String (size.x) + "x" + juce::String (size.y));
    }

    // A selected tile with a fractional price, over the base colour.
    cols->setSize (300, 700);
    qvtest::pressAndRelease (*cols, middleOf (tile (3)), true);
    {
        auto& pads = tile (3);
        EXPECT_EQ (pads.getHeight(), pads.getWidth());
        juce::Image image (juce::Image::ARGB, pads.getWidth(), pads.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (cols->findColour (StyleSheet::baseColourId));
        pads.paintEntireComponent (g, true);
        qvtest::writeSnapshot (image, "search_tile_selected");
    }
    qvtest::pressAndRelease (*cols, middleOf (tile (1)), true);
    qvtest::pressAndRelease (*cols, middleOf (row (1)), true);

    // The selected row is brighter than another row on disk.
    const auto rowImage = qvtest::paintToImage (row (1));
    const auto otherImage = qvtest::paintToImage (row (0));
    EXPECT_TRUE (row (0).isOnDisk());
    EXPECT_TRUE (row (1).isOnDisk());
    EXPECT_FALSE (row (2).isOnDisk());
    EXPECT_GT (rowImage.getPixelAt (2, 2).getBrightness(), otherImage.getPixelAt (2, 2).getBrightness());
}

} // namespace SearchColsTestCases
