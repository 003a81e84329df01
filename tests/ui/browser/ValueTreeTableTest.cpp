#include <gtest/gtest.h>

#include "TestSupport.h"
#include "core/Constants.h"
#include "core/MySharedData.h"
#include "core/ShowMessage.h"
#include "presets/LibraryManager.h"
#include "support/LookSupport.h"
#include "ui/browser/CellComponent.h"
#include "ui/browser/ValueTreeTable.h"
#include "ui/editor/PanelPointer.h"
#include "web/WebFixture.h"

#include <memory>

namespace ValueTreeTableTestCases
{

namespace
{
    juce::ValueTree makeItem (std::initializer_list<std::pair<const char*, juce::var>> properties, const char* type = "Preset")
    {
        juce::ValueTree item (type);
        for (const auto& p : properties)
            item.setProperty (p.first, p.second, nullptr);
        return item;
    }

    // A table of 500 x 200 over its own items with the search panel's columns, the look as the
    // program sets it, a user signed in against the local server and the popups recorded.
    struct Table : qvtest::ServerFixture
    {
        void SetUp() override
        {
            ServerFixture::SetUp();
            previousUser = userDataHandle;
            userDataHandle = sharedData->userData;
            signIn (7, "buyer@example.com");
            setShowMessageObserver ([this] (const juce::String& text) { shown.add (text); });
            table = std::make_unique<ValueTreeTable> (items);
            table->setColumns ({ "name", "user_name" });
            table->setBounds (0, 0, 500, 200);
            table->setVisible (true);
        }

        void TearDown() override
        {
            table.reset();
            setShowMessageObserver (nullptr);
            sharedData->userData.removeAllProperties (nullptr);
            userDataHandle = previousUser;
            ServerFixture::TearDown();
        }

        void signIn (int id, const juce::String& email)
        {
            sharedData->userData.setProperty ("id", id, nullptr);
            sharedData->userData.setProperty ("email", email, nullptr);
        }

        // Columns of their own (the cells are made for them on the next update).
        void useColumns (const juce::StringArray& names)
        {
            table->setColumns (names);
            table->getTable().updateContent();
        }

        CellComponent* cell (int columnId, int row)
        {
            table->getTable().updateContent();
            return dynamic_cast<CellComponent*> (table->getTable().getCellComponent (columnId, row));
        }

        // The centre of a component, in the table's coordinates.
        juce::Point<float> centreOf (juce::Component& c) { return table->getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat(); }

        // Requests that reached the server for an endpoint, after the queued ones went out.
        int sentTo (const juce::String& endpoint, int settleMs = 300)
        {
            qvtest::pump (settleMs);
            return server.countRequestsTo (endpoint);
        }

        qvtest::OwnedLook look { true };
        std::shared_ptr<MySharedData> sharedData = getSharedData();
        juce::ValueTree previousUser;
        juce::ValueTree items { "results" };
        std::unique_ptr<ValueTreeTable> table;
        juce::StringArray shown;
    };

    struct ChangeCount : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    juce::StringArray namesOf (const juce::ValueTree& tree)
    {
        juce::StringArray names;
        for (const auto& child : tree)
            names.add (child["name"].toString());
        return names;
    }
} // namespace

// Columns: from the search panel's names, titled up to the first "_"; the first two widths set and
// kept within each column's bounds. A table built on an empty tree has none until the first item.
TEST_F (Table, ColumnsFromNamesAndFromTheFirstItem)
{
    auto& header = table->getTable().getHeader();
    ASSERT_EQ (header.getNumColumns (false), 2);
    EXPECT_EQ (header.getColumnName (1), "name");
    EXPECT_EQ (header.getColumnName (2), "user");
    EXPECT_EQ (header.getColumnWidth (1), 120);
    // "user_name" is wider than 65 at its minimum: the header keeps the minimum.
    EXPECT_GT (header.getColumnWidth (2), 65);

    table->setColumns ({ "_hidden", "price", "artist" });
    EXPECT_EQ (header.getColumnName (1), "");
    EXPECT_EQ (header.getColumnName (2), "price");
    EXPECT_EQ (header.getColumnName (3), "artist");

    juce::ValueTree fresh ("results");
    ValueTreeTable empty (fresh);
    EXPECT_EQ (empty.getTable().getHeader().getNumColumns (false), 0);
    fresh.appendChild (makeItem ({ { "name", "Bass" }, { "pack_name", "Keys" } }), nullptr);
    auto& added = empty.getTable().getHeader();
    ASSERT_EQ (added.getNumColumns (false), 2);
    // Appended from the last property to the first; ids follow the property order.
    EXPECT_EQ (added.getColumnIdOfIndex (0, false), 2);
    EXPECT_EQ (added.getColumnName (2), "pack");
    EXPECT_EQ (added.getColumnName (1), "name");
}

// Sorting: the header's choice reaches the table; the first choice of column 1 sorts descending,
// the same column again flips the direction, another column keeps it.
TEST_F (Table, SortsByTheChosenColumn)
{
    for (auto* name : { "b", "C", "a2", "a10" })
        items.appendChild (makeItem ({ { "name", name }, { "user_name", juce::String (name).toUpperCase() + "x" } }), nullptr);

    table->getTable().getHeader().setSortColumnId (1, true);
    qvtest::pump (50);
    EXPECT_EQ (namesOf (items).joinIntoString (","), "C,b,a10,a2");
    EXPECT_FALSE (table->isSortedForwards());

    table->sortOrderChanged (1, false);
    EXPECT_EQ (namesOf (items).joinIntoString (","), "a2,a10,b,C");

    table->sortOrderChanged (2, false);
    EXPECT_TRUE (table->isSortedForwards());
    EXPECT_EQ (namesOf (items).joinIntoString (","), "a2,a10,b,C");

    table->sortOrderChanged (0, true);
    EXPECT_TRUE (table->isSortedForwards());
}

// A double click on a row selects it, sends one change message and leaves a copy of the item as
// the focused item's only child; a single click selects without a message.
TEST_F (Table, DoubleClickFocusesACopyAndTellsTheOwner)
{
    for (auto* name : { "Bass 1", "Lead", "Bass 2" })
        items.appendChild (makeItem ({ { "name", name } }), nullptr);
    ChangeCount changes;
    table->addChangeListener (&changes);

    auto* second = cell (1, 1);
    ASSERT_NE (second, nullptr);
    qvtest::pressAndRelease (*table, centreOf (*second), true);
    qvtest::pump (50);
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (table->getTable().getSelectedRow (0), 1);
    EXPECT_EQ (table->getFocusedItem()["name"].toString(), "Lead");

    auto* third = cell (1, 2);
    ASSERT_NE (third, nullptr);
    qvtest::doubleClick (*table, centreOf (*third), true);
    qvtest::pump (50);
    EXPECT_EQ (changes.count, 1);
    EXPECT_EQ (table->focusedItem.getNumChildren(), 1);
    EXPECT_EQ (table->getFocusedItem()["name"].toString(), "Bass 2");
    EXPECT_NE (table->getFocusedItem(), items.getChild (2));
    EXPECT_EQ (table->getTable().getSelectedRow (0), 2);
    table->removeChangeListener (&changes);
}

// The text of a cell by column, and whether a price cell's buy button is enabled.
TEST_F (Table, CellTextsAndBuyButton)
{
    struct Case
    {
        const char* column;
        std::initializer_list<std::pair<const char*, juce::var>> item;
        const char* text;
        int buyable; // -1: no price column
    };
    const Case cases[] = {
        { "name", { { "title", "kick loop" } }, "Kick loop", -1 },
        { "name", { { "name", "bass" }, { "title", "other" } }, "Bass", -1 },
        { "name", {}, "", -1 },
        { "length", { { "length", 59 } }, "00:59", -1 },
        { "length", { { "length", 75.6 } }, "01:15", -1 },
        { "length", { { "length", 3600 } }, "1:00:00", -1 },
        { "length", { { "length", 3725 } }, "1:02:05", -1 },
        { "bpm", { { "bpm", "120" } }, "120", -1 },
        { "bpm", { { "bpm", 98.7 } }, "98", -1 },
        { "user", { { "user_name", "ann" } }, "Ann", -1 },
        { "user", { { "producer", "bob" } }, "Bob", -1 },
        { "artist", { { "username", "cid" } }, "Cid", -1 },
        { "preset", { { "preset_name", "warm" } }, "Warm", -1 },
        { "pack", { { "pack", "x" }, { "pack_name", "drums" } }, "Drums", -1 },
        { "group", { { "group_name", "g1" }, { "group", "g2" } }, "G1", -1 },
        { "price", { { "price", 2 } }, "$2", 1 },
        { "price", { { "price", 2.5 } }, "$2.50", 1 },
        { "price", { { "price", 0.5 } }, "$0.50", 1 },
        { "price", { { "price", "0.99" } }, "$0.99", 1 },
        { "price", { { "price", 0 } }, "Owned", 0 },
        { "price", { { "price", -3 } }, "Owned", 0 },
        { "price", { { "price", "abc" } }, "Owned", 0 },
        { "price", {}, "Owned", 0 },
        { "price", { { "price", 5 }, { "owned", true } }, "Owned", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.column) + " -> " + c.text);
        items.removeAllChildren (nullptr);
        items.appendChild (makeItem (c.item), nullptr);
        useColumns ({ c.column });
        auto* shown = cell (1, 0);
        ASSERT_NE (shown, nullptr);
        EXPECT_EQ (shown->getCellText(), c.text);
        EXPECT_EQ (shown->getBuyButton().isVisible(), c.buyable >= 0);
        if (c.buyable >= 0)
        {
            qvtest::paintToImage (*table);
            EXPECT_EQ (shown->getBuyButton().isEnabled(), c.buyable == 1);
        }
    }
}

// Where the item's file is: nowhere (pale red), a download in the cache (green-yellow), a found
// download written back as "path"; a link whose path would leave the download folder finds and
// writes nothing.
TEST_F (Table, TextColourFollowsTheItemsFile)
{
    qvtest::TempFolder temp;
    const juce::String host ("http://cdn.example/");
    const auto inCache = downloadsFolder.getChildFile ("clips/kick.wav");
    inCache.getParentDirectory().createDirectory();
    inCache.replaceWithText ("x");

    items.appendChild (makeItem ({ { "name", "nowhere" } }), nullptr);
    items.appendChild (makeItem ({ { "name", "cached" }, { "download_link", host + "clips/kick.wav" } }), nullptr);
    items.appendChild (makeItem ({ { "name", "escape" }, { "download_link", host + "clips/..%2F..%2F..%2Fetc%2Fpasswd" } }), nullptr);
    items.appendChild (makeItem ({ { "name", "online" }, { "download_link", host + "clips/none.wav" } }), nullptr);

    EXPECT_EQ (cell (1, 0)->getTextColour(), juce::Colour (0xffff0000).withSaturation (0.3f));
    EXPECT_EQ (cell (1, 1)->getTextColour(), juce::Colour (0xffadff2f));
    EXPECT_EQ (items.getChild (1)["path"].toString(), inCache.getFullPathName());

    cell (1, 2)->getTextColour();
    EXPECT_FALSE (items.getChild (2).hasProperty ("path"));
    const auto online = cell (1, 3)->getTextColour();
    EXPECT_FALSE (items.getChild (3).hasProperty ("path"));
    EXPECT_NE (online, juce::Colour (0xffadff2f));

    inCache.getParentDirectory().deleteRecursively();
}

// Buying from a price cell: a clip bought marks the item owned and tells the marketplace; a
// refused purchase tells it nothing; ids below 1 and empty ids send nothing.
TEST_F (Table, PurchasesFromThePriceCell)
{
    items.appendChild (makeItem ({ { "name", "clip" }, { "id", 42 }, { "price", 0.5 } }, "Sample"), nullptr);
    items.appendChild (makeItem ({ { "name", "preset" }, { "searchtype", "presets" }, { "id", 9 }, { "price", 3 } }), nullptr);
    items.appendChild (makeItem ({ { "name", "no id" }, { "searchtype", "presets" }, { "id", -1 }, { "price", 3 } }), nullptr);
    items.appendChild (makeItem ({ { "name", "empty id" }, { "id", "" }, { "price", 3 } }, "Sample"), nullptr);
    useColumns ({ "name", "price" });
    qvtest::paintToImage (*table);

    const auto buy = [this] (int row) {
        auto* c = cell (2, row);
        qvtest::pressAndRelease (*table, centreOf (c->getBuyButton()), true);
        qvtest::pump (30);
    };

    server.setRoute ("clips/purchase", LocalHttpServer::Reply::text ("{\"error_message\":\"Not enough credit\"}"), "GET");
    buy (0);
    EXPECT_EQ (server.countRequestsTo ("clips/purchase"), 1);
    EXPECT_FALSE ((bool) items.getChild (0)["owned"]);
    EXPECT_TRUE (shown.contains ("Not enough credit"));
    EXPECT_EQ (sentTo ("presets/TM_asset_purchased/"), 0);

    server.setRoute ("clips/purchase", LocalHttpServer::Reply::text ("{\"balance\":12}"), "GET");
    buy (0);
    EXPECT_TRUE ((bool) items.getChild (0)["owned"]);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.countRequestsTo ("presets/TM_asset_purchased/") == 1; }, 3000));
    for (const auto& r : server.getRequests())
        if (r.endpoint == "presets/TM_asset_purchased/")
            EXPECT_EQ (r.field ("id"), "42");

    server.setRoute ("presets/purchase/", LocalHttpServer::Reply::text ("{\"balance\":9}"));
    buy (1);
    EXPECT_EQ (server.countRequestsTo ("presets/purchase/"), 1);
    EXPECT_TRUE ((bool) items.getChild (1)["owned"]);

    qvtest::pump (300);
    const auto before = server.getRequests().size();
    buy (2);
    buy (3);
    EXPECT_FALSE (table->purchaseClip (0));
    qvtest::pump (300);
    EXPECT_EQ (server.getRequests().size(), before);
    EXPECT_FALSE ((bool) items.getChild (2)["owned"]);
    EXPECT_FALSE ((bool) items.getChild (3)["owned"]);
}

// The admin menu: the store's packs (the item's own ticked; ids that would leave the packs'
// range left out), "Delete" only with an id; "Delete" sends the id, name and e-mail and, once the
// store took it, leaves the cell showing "-"; property rows do nothing; a non-admin's right click
// only selects.
TEST_F (Table, AdminMenuOfACell)
{
    signIn (1, "admin@quenford.example");
    server.setRoute ("presets/list_packs/",
                     LocalHttpServer::Reply::text ("{\"packs\":[{\"id\":3,\"name\":\"Pads\"},{\"id\":4,\"name\":\"Keys\"},{\"id\":-999,\"name\":\"Bad\"}]}"));
    items.appendChild (makeItem ({ { "name", "Bass 1" }, { "id", 12 }, { "pack", "Pads" } }), nullptr);
    items.appendChild (makeItem ({ { "name", "Local" }, { "id", "" } }), nullptr);

    auto* first = cell (1, 0);
    auto menu = first->createAdminMenu();
    EXPECT_EQ (server.countRequestsTo ("presets/list_packs/"), 1);
    EXPECT_EQ (server.getRequests().back().field ("product"), "Moravel");

    juce::Array<int> packIds;
    bool deleteEnabled = false;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
    {
        const auto& entry = it.getItem();
        if (entry.itemID >= 1000 && entry.itemID < 2000)
        {
            packIds.add (entry.itemID);
            EXPECT_EQ (entry.isTicked, entry.text == "Pads");
        }
        if (entry.itemID == 1)
            deleteEnabled = entry.isEnabled;
        EXPECT_GE (entry.itemID, 0);
    }
    EXPECT_EQ (packIds, juce::Array<int> ({ 1003, 1004 }));
    EXPECT_TRUE (deleteEnabled);

    CellComponent::menuItemChosen (2000, first);
    CellComponent::menuItemChosen (0, first);
    EXPECT_EQ (sentTo ("presets/delete/", 50), 0);

    // A delete the store refuses (or never answers) leaves the cell as it was.
    const auto shownBefore = first->getCellText();
    ASSERT_NE (shownBefore, "-");
    server.setRoute ("presets/delete/", LocalHttpServer::Reply::text ("{\"deleted\": 12}", 500));
    CellComponent::menuItemChosen (1, first);
    ASSERT_EQ (server.countRequestsTo ("presets/delete/"), 1);
    EXPECT_EQ (first->getCellText(), shownBefore);
    server.setRoute ("presets/delete/", LocalHttpServer::Reply::text ("{}"));

    CellComponent::menuItemChosen (1, first);
    ASSERT_EQ (server.countRequestsTo ("presets/delete/"), 2);
    const auto request = server.getRequests().back();
    EXPECT_EQ (request.field ("id"), "12");
    EXPECT_EQ (request.field ("preset_name"), "Bass 1");
    EXPECT_EQ (request.field ("email"), "admin@quenford.example");
    EXPECT_EQ (first->getCellText(), "-");
    EXPECT_EQ (items.getNumChildren(), 2);

    auto* local = cell (1, 1);
    bool localDelete = true;
    auto localMenu = local->createAdminMenu();
    for (juce::PopupMenu::MenuItemIterator it (localMenu, true); it.next();)
        if (it.getItem().itemID == 1)
            localDelete = it.getItem().isEnabled;
    EXPECT_FALSE (localDelete);
    CellComponent::menuItemChosen (1, local);
    CellComponent::menuItemChosen (1003, local);
    EXPECT_EQ (sentTo ("presets/delete/", 50), 2);
    EXPECT_EQ (server.countRequestsTo ("presets/add_preset_to_pack/"), 0);

    signIn (7, "buyer@example.com");
    const auto before = server.getRequests().size();
    auto* again = cell (1, 1);
    again->mouseDown (qvtest::mouseAt (*again, 5, 5, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ (table->getTable().getSelectedRow (0), 1);
    EXPECT_EQ (server.getRequests().size(), before);
}

// Scrolled to the end, the table asks for the next page unless the search's client is busy, and
// moves the view back to 95 % of its range, also at the last page.
TEST_F (Table, ScrollingToTheEndPages)
{
    for (int i = 0; i < 40; ++i)
        items.appendChild (makeItem ({ { "name", "Preset " + juce::String (i) } }), nullptr);
    auto& client = sharedData->getLibraryManager()->apiAdaptor;
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! client.isThreadRunning(); }, 5000));

    auto& viewport = *table->getTable().getViewport();
    const int range = viewport.getViewedComponent()->getHeight() - viewport.getViewHeight();
    ASSERT_GT (range, 0);
    const auto scrollToEnd = [&] {
        viewport.setViewPosition (0, range);
        ASSERT_TRUE (table->isScrolledToEnd());
        table->mouseWheelMove (qvtest::mouseAt (*table, 100, 100), {});
    };

    client.searchParams.mode = SearchParams::presets;
    client.searchParams.query = "pad";
    client.searchParams.page = 1;
    client.searchParams.pageCount = 3;

    // Busy: no page, no move.
    server.setRoute ("presets/get_preset/", [] { auto r = LocalHttpServer::Reply::text ("{}"); r.stall = true; return r; }());
    client.getPresetById (5);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.countRequestsTo ("presets/get_preset/") == 1; }, 3000));
    ASSERT_TRUE (client.isThreadRunning());
    scrollToEnd();
    EXPECT_EQ (viewport.getViewPositionY(), range);
    EXPECT_EQ (client.searchParams.page, 1);
    server.releaseStalls();
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! client.isThreadRunning(); }, 5000));

    scrollToEnd();
    EXPECT_EQ (viewport.getViewPositionY(), juce::roundToInt (0.95 * range));
    EXPECT_EQ (client.searchParams.page, 2);
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return server.countRequestsTo ("presets/get_presets/") == 1; }, 3000));
    EXPECT_EQ (server.getRequests().back().field ("page"), "2");
    EXPECT_EQ (server.getRequests().back().field ("search"), "pad");
    ASSERT_TRUE (qvtest::pumpUntil ([&] { return ! client.isThreadRunning(); }, 5000));

    client.searchParams.page = 3;
    scrollToEnd();
    EXPECT_EQ (viewport.getViewPositionY(), juce::roundToInt (0.95 * range));
    EXPECT_EQ (sentTo ("presets/get_presets/"), 1);
    client.searchParams = SearchParams();
}

// What a row's drag carries and where a cell's item lives online: a web link is dragged as text
// inside the program, a local file is not; the address falls back from the download link to the
// preview, the path and the store's clip download.
TEST_F (Table, DragsAndItemAddresses)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("Keys/Bass 1.fx");
    items.appendChild (makeItem ({ { "name", "local" }, { "path", file.getFullPathName() }, { "download_link", "http://cdn.example/a.fx" } }), nullptr);
    items.appendChild (makeItem ({ { "name", "online" }, { "preview_link", "http://cdn.example/b_p.mp3" } }), nullptr);
    items.appendChild (makeItem ({ { "name", "store" }, { "id", 31 }, { "path", "not a link" } }), nullptr);
    items.appendChild (makeItem ({ { "name", "none" } }), nullptr);

    juce::SparseSet<int> rows;
    rows.addRange ({ 0, 1 });
    EXPECT_TRUE (table->getDragSourceDescription (rows).isVoid());
    rows.clear();
    rows.addRange ({ 1, 2 });
    EXPECT_EQ (table->getDragSourceDescription (rows).toString(), "http://cdn.example/b_p.mp3");
    EXPECT_TRUE (table->getDragSourceDescription ({}).isVoid());

    EXPECT_EQ (cell (1, 0)->getItemUrl().toString (false), "http://cdn.example/a.fx");
    EXPECT_EQ (cell (1, 1)->getItemUrl().toString (false), "http://cdn.example/b_p.mp3");
    EXPECT_EQ (cell (1, 2)->getItemUrl().toString (false), API_Adaptor::endpoint ("audioclip/download/31").toString (false));
    EXPECT_TRUE (cell (1, 3)->getItemUrl().isEmpty());
}

// Only an existing file inside the data folder is offered to other applications, as the file it
// resolves to: a record naming a file elsewhere, directly, through ".." or through a link inside
// the data folder, a missing file, a folder or a web address offers nothing.
TEST_F (Table, OnlyExistingFilesInsideTheDataFolderAreOfferedToOtherApplications)
{
    qvtest::TempFolder outside;
    const auto secret = outside.folder.getChildFile ("id_ed25519");
    ASSERT_TRUE (secret.replaceWithText ("key"));

    const auto pack = userDataFolder.getChildFile ("Presets/Moravel/Drag Test");
    ASSERT_TRUE (pack.createDirectory().wasOk());
    const auto inside = pack.getChildFile ("Good.fx");
    ASSERT_TRUE (inside.replaceWithText ("preset"));
    const auto fileLink = pack.getChildFile ("Link.fx");
    const auto folderLink = pack.getChildFile ("Elsewhere");
    ASSERT_TRUE (secret.createSymbolicLink (fileLink, true));
    ASSERT_TRUE (outside.folder.createSymbolicLink (folderLink, true));

    // From the pack folder up to the root, then down to the outside file.
    juce::String climb = pack.getFullPathName();
    for (auto f = pack; f.getParentDirectory() != f; f = f.getParentDirectory())
        climb << "/..";
    climb << secret.getFullPathName();

    const struct
    {
        const char* name;
        juce::String path;
        juce::File offered;
    } cases[] = {
        { "inside", inside.getFullPathName(), inside },
        { "inside through ..", pack.getFullPathName() + "/../Drag Test/Good.fx", inside },
        { "outside", secret.getFullPathName(), {} },
        { "climbing out with ..", climb, {} },
        { "link to a file outside", fileLink.getFullPathName(), {} },
        { "through a linked folder", folderLink.getFullPathName() + "/id_ed25519", {} },
        { "missing inside", pack.getChildFile ("Missing.fx").getFullPathName(), {} },
        { "a folder inside", pack.getFullPathName(), {} },
        { "relative", "Presets/Moravel/Drag Test/Good.fx", {} },
        { "web address", "http://cdn.example/Good.fx", {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (ValueTreeTable::getDraggableFile (makeItem ({ { "name", c.name }, { "path", c.path } })).getFullPathName(),
                   c.offered.getFullPathName());
    }

    pack.deleteRecursively(); // the links go, not what they point at
    EXPECT_TRUE (secret.existsAsFile());
}

// The table as the search panel shows it, with a selected row.
TEST_F (Table, Snapshot)
{
    useColumns ({ "name", "user_name", "price" });
    items.appendChild (makeItem ({ { "name", "Bass 1" }, { "user_name", "ann" }, { "price", 0 }, { "path", "/x/Keys/Bass 1.fx" } }), nullptr);
    items.appendChild (makeItem ({ { "name", "Pad Wash" }, { "user_name", "bob" }, { "price", 2.5 }, { "download_link", "http://cdn.example/p/w.fx" } }), nullptr);
    items.appendChild (makeItem ({ { "title", "kick loop" }, { "producer", "cid" }, { "price", 0.5 } }, "Sample"), nullptr);
    table->selectRow (items.getChild (1), false);
    const auto image = qvtest::paintToImage (*table);
    qvtest::writeSnapshot (image, "value-tree-table-500x200");
    EXPECT_TRUE (qvtest::anyPixelPainted (image));
}

// fetchJsonTree: the form goes in a POST body and the reply is read into "response"; an address
// that is no web address, an unparsable reply and one above the client's cap give an empty tree.
TEST_F (Table, FetchJsonTree)
{
    server.setRoute ("presets/list_packs/", LocalHttpServer::Reply::text ("{\"packs\":[{\"id\":3,\"name\":\"Pads\"}],\"count\":1}"));
    const auto reply = fetchJsonTree (API_Adaptor::endpoint ("presets/list_packs/").withParameter ("product", "Moravel"));
    EXPECT_TRUE (reply.parsed);
    EXPECT_EQ ((int) reply.response["count"], 1);
    EXPECT_EQ (reply.response.getChildWithName ("packs").getChild (0)["name"].toString(), "Pads");
    const auto request = server.getRequests().back();
    EXPECT_EQ (request.method, "POST");
    EXPECT_EQ (request.field ("product"), "Moravel");
    EXPECT_GT (reply.time, 0u);

    struct Case
    {
        const char* route; // served on the local server, or a full address that is no web address
        LocalHttpServer::Reply served;
    };
    const Case failures[] = {
        { "file:///etc/passwd", LocalHttpServer::Reply::text ("{}") },
        { "x/broken/", LocalHttpServer::Reply::text ("{not json") },
        { "x/huge/", LocalHttpServer::Reply::bytes ((size_t) API_Adaptor::maxReplyBytes + 10, ' ') },
    };
    for (const auto& c : failures)
    {
        SCOPED_TRACE (c.route);
        const juce::String route (c.route);
        const bool local = ! route.startsWith ("file:");
        if (local)
            server.setRoute (route, c.served);
        const auto failed = fetchJsonTree (local ? API_Adaptor::endpoint (route) : juce::URL (route));
        EXPECT_FALSE (failed.parsed);
        EXPECT_EQ (failed.response.getNumChildren() + failed.response.getNumProperties(), 0);
    }
}

} // namespace ValueTreeTableTestCases
