/*
 * Lays out two scrolling columns: pack tiles on the left and the selected pack's preset or clip
 * rows on the right. Clicks, double clicks and scrolling become selection, purchase, loading,
 * downloads and further result pages through the library's API client. It follows the results tree
 * given to setResultsTree: added packs rebuild both columns and added items of the selected pack
 * append a row, both on a later message-loop turn. The client's searchParams are shared with the
 * search that fills the tree.
 */
#include "ui/browser/SearchCols.h"

#include "core/InternalPlugin.h"
#include "core/MySharedData.h"
#include "presets/LibraryManager.h"
#include "ui/browser/SearchResults.h"
#include "ui/toolkit/StyleSheet.h"
#include "web/API_Adaptor.h"
#include "web/LocalFiles.h"
#include "core/ReplyValues.h"

#include <limits>

namespace search_cols
{
// The zone at a row's right end where it draws its price or padlock.
constexpr int priceZoneWidth = 20;

API_Adaptor* libraryClient (const std::shared_ptr<MySharedData>& shared)
{
    // No shared data or no library manager leaves webClient null, and each use of the client then
    // does nothing.
    auto* library = shared != nullptr ? shared->getLibraryManager() : nullptr;
    return library != nullptr ? &library->apiAdaptor : nullptr;
}

void addPropertyItems (juce::PopupMenu& menu, const juce::ValueTree& tree)
{
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        // Each entry reads "name : value", and all entries share the ID -1.
        menu.addItem (-1, name.toString() + " : " + tree[name].toString(), true, false);
    }
}
} // namespace search_cols

SearchCols::SearchCols (InternalPlugin* processor)
    : plugin (processor),
      pluginLife (processor != nullptr ? processor->getLife() : nullptr),
      sharedData (getSharedData())
{
    addAndMakeVisible (packViewport);
    packViewport.setViewedComponent (&packColumn, false);
    packViewport.getVerticalScrollBar().addListener (this);
    addAndMakeVisible (presetViewport);
    presetViewport.setViewedComponent (&presetColumn, false);
    presetViewport.getVerticalScrollBar().addListener (this);

    // Clicks on tiles and rows arrive here with the tile or row as the event component.
    addMouseListener (this, true);

    // The pack column's scroll bar sits on the left and the preset column's on the right, and
    // resized() allows for both.
    packViewport.setScrollBarPosition (false, true);
    packViewport.setScrollBarsShown (true, false, false, false);
    presetViewport.setScrollBarsShown (true, false, false, false);
    presetViewport.setScrollBarPosition (true, true);

    presetColumn.moreButton.onClick = [this] { loadMore(); };
    webClient = search_cols::libraryClient (sharedData);
}

SearchCols::~SearchCols()
{
    removeMouseListener (this);
    packViewport.getVerticalScrollBar().removeListener (this);
    presetViewport.getVerticalScrollBar().removeListener (this);
    results.removeListener (this);
}

void SearchCols::setResultsTree (juce::ValueTree resultsTree)
{
    results.removeListener (this);
    results = resultsTree;
    results.addListener (this);
}

void SearchCols::resized()
{
    const int w = getWidth(), h = getHeight();
    const int t1 = packViewport.getScrollBarThickness();
    const int t2 = presetViewport.getScrollBarThickness();

    // Example: w = 600 with 8 px bars gives the pack column x = 12 and the preset column x = 4,
    // each 288 px wide inside its half.
    packColumn.setBounds (t1 + 4, 0, (w / 2) - 4 - t1, h);
    presetColumn.setBounds (4, 0, (w / 2) - 4 - t2, h);
    packColumn.resized();
    presetColumn.resized();

    packViewport.setBoundsRelative (0.0f, 0.0f, 0.5f, 1.0f);
    presetViewport.setBoundsRelative (0.5f, 0.0f, 0.5f, 1.0f);
}

//==============================================================================
void SearchCols::mouseDown (const juce::MouseEvent& event)
{
    using namespace SearchResults;
    auto* c = event.eventComponent;
    const int r = presetColumn.indexOfRow (c);
    const int p = packColumn.indexOfTile (c);
    // A press on anything but a row or a tile is ignored.
    if (r < 0 && p < 0)
        return;

    const bool admin = sharedData != nullptr && sharedData->isAdminUser();
    const bool rightClick = event.mods.isRightButtonDown() || event.mods.isPopupMenu();

    if (r < 0)
    {
        const auto pack = packColumn.tiles[p]->pack;
        packColumn.setSelectedPack (pack);

        // Presets win over clips when a pack has both lists.
        if (pack.getChildWithName (Ids::presets).isValid())
            presetColumn.setItems (pack.getChildWithName (Ids::presets));
        else if (pack.getChildWithName (Ids::clips).isValid())
            presetColumn.setItems (pack.getChildWithName (Ids::clips));

        presetColumn.setSelectedItem ({});
        presetViewport.getVerticalScrollBar().setCurrentRangeStart (0.0);

        if (webClient != nullptr)
        {
            const auto& params = webClient->searchParams;
            const int id = replyInt (pack, Ids::id, -1);
            const bool morePages = params.page != params.pageCount;
            // The "more" button shows for a valid pack other than the one last searched, or for
            // the searched pack with pages left and no scroll bar to page by scrolling, or for any
            // query with pages left. Example: last search on pack 5, page 1 of 3, scroll bar
            // visible, pack 5 clicked again: the button is hidden.
            presetColumn.moreButton.setVisible ((id != params.packId && id != -1)
                                                || (id == params.packId && morePages && ! presetViewport.getVerticalScrollBar().isVisible())
                                                || (params.query.isNotEmpty() && morePages));
        }

        if (admin && rightClick)
            showItemProperties (pack);
        return;
    }

    // The clicked row's own record: rows added for a list's new children may stand at other
    // places than those children.
    auto row = presetColumn.rows[r]->item;
    presetColumn.setSelectedItem (row);
    // A row's pack is its grandparent: pack, then list, then row.
    packColumn.setSelectedPack (row.getParent().getParent());

    if (admin && rightClick)
        showItemProperties (row);

    // Only a left click buys: a right click is for inspecting.
    auto* rowComponent = presetColumn.rows[r];
    const auto x = event.getEventRelativeTo (rowComponent).position.x;
    // Only a left click in the last 20 px of a row buys; a click elsewhere only selects.
    if (rightClick || ! event.mods.isLeftButtonDown() || x <= (float) (rowComponent->getWidth() - search_cols::priceZoneWidth))
        return;

    const auto file = localFileOf (row);
    // Without a local copy, the item is fetched instead of bought.
    if (file == juce::File() || ! file.existsAsFile())
    {
        ensureDownloaded (row);
        return;
    }

    const int id = replyInt (row, Ids::id, -1);
    if (id < 1 || webClient == nullptr)
        return;

    // Clips and presets use separate purchase calls, keyed by the row's id, which must be 1 or
    // more.
    const bool bought = isClip (row) ? webClient->purchaseClip (id) : webClient->purchasePreset (id);
    if (bought && file.getFileNameWithoutExtension().endsWith ("_p"))
    {
        // A downloaded preview: the full item replaces it.
        file.deleteFile();
        row.setProperty (Ids::owned, true, nullptr);
    }
}

void SearchCols::mouseDoubleClick (const juce::MouseEvent& event)
{
    // The processor's life is held for the whole handler, so a double click does nothing once the
    // processor is gone.
    const auto use = ProcessorLife::use (pluginLife);
    if (! use)
        return;

    using namespace SearchResults;
    const int r = presetColumn.indexOfRow (event.eventComponent);
    if (r < 0)
        return;

    const auto row = presetColumn.rows[r]->item;
    // In presets mode a double click loads by name and ends there, also when the row has no name.
    if (webClient != nullptr && webClient->searchParams.mode == SearchParams::presets)
    {
        if (row.hasProperty (Ids::name) && plugin != nullptr)
            plugin->loadPresetByName (row[Ids::name].toString());
        return;
    }

    juce::String path;
    const auto link = getResultLink (row);
    // Other modes need a file: the link's local copy first, else an absolute "path" property. A
    // missing file is downloaded; an existing one goes to stringHook.
    if (! link.isEmpty())
        path = localFileForUrl (link).getFullPathName();
    else if (row.hasProperty (Ids::path) && juce::File::isAbsolutePath (row[Ids::path].toString()))
        path = juce::File (row[Ids::path].toString()).getFullPathName();

    if (path.isEmpty() || ! juce::File (path).existsAsFile())
        ensureDownloaded (row);
    else if (plugin != nullptr)
        plugin->stringHook (path);
}

std::unique_ptr<juce::Drawable> SearchCols::copyIcon (juce::Component& c, int index)
{
    if (auto* sheet = dynamic_cast<StyleSheet*> (&c.getLookAndFeel()))
        return sheet->getIcon (index).createCopy();

    auto icon = std::make_unique<juce::DrawablePath>();
    icon->setPath (StyleSheet::getDefaultIconPath (index));
    return icon;
}

juce::File SearchCols::localFileOf (const juce::ValueTree& row)
{
    const auto link = getResultLink (row);
    return link.isEmpty() ? juce::File() : localFileForUrl (link);
}

void SearchCols::ensureDownloaded (const juce::ValueTree& row)
{
    const auto link = getResultLink (row);
    // A download starts only for a non-empty link with no local file yet.
    const auto file = link.isEmpty() ? juce::File() : localFileForUrl (link);
    if ((file == juce::File() || ! file.existsAsFile()) && webClient != nullptr && ! link.isEmpty())
        webClient->downloadToCache (link);
}

void SearchCols::loadMore()
{
    if (webClient == nullptr)
        return;

    const auto& params = webClient->searchParams;
    const int id = replyInt (packColumn.selectedPack, SearchResults::Ids::id, -1);

    // With no pack selected (id -1) and a query, the query is paged. A pack other than the
    // searched one, or any query, asks that pack for its items. The searched pack without a query
    // is paged.
    if (id == -1 && params.query.isNotEmpty())
        webClient->nextSearchPage();
    else if (params.packId != id || params.query.isNotEmpty())
        packColumn.requestSelectedItems();
    else
        webClient->nextSearchPage();
}

void SearchCols::scrollBarMoved (juce::ScrollBar* bar, double)
{
    if (bar != &presetViewport.getVerticalScrollBar() || ! bar->isVisible() || webClient == nullptr)
        return;

    const double limit = bar->getMaximumRangeLimit();
    const int contentLength = limit < (double) std::numeric_limits<int>::max() ? (int) limit : std::numeric_limits<int>::max();
    // Paging starts when the visible end is within 15 of the content end: content 1000 with range
    // end 990 pages, end 980 does not. Content of 30 or less, or a fetch already running, never
    // pages.
    if (contentLength <= 30 || (double) contentLength > bar->getCurrentRange().getEnd() + 15.0 || webClient->isThreadRunning())
        return;

    // The next page is asked for from the selected pack.
    if (packColumn.selectedPack.isValid())
        webClient->searchParams.packId = replyInt (packColumn.selectedPack, SearchResults::Ids::id, -1);
    webClient->nextSearchPage();
}

//==============================================================================
void SearchCols::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    const auto use = ProcessorLife::use (pluginLife);
    if (! use)
        return;

    using namespace SearchResults;
    // The same child reported twice in a row is handled once.
    if (child == lastAddedChild)
        return;
    lastAddedChild = child;

    if (parent == results.getChildWithName (Ids::packs))
    {
        // Set before the async call so that rows arriving meanwhile are not also appended;
        // refreshColumns clears it.
        refreshPending = true;
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<SearchCols> (this)] {
            if (safe != nullptr)
                safe->refreshColumns();
        });
        return;
    }

    // A refresh on its way shows the whole list: a row added besides would stand there twice.
    if (packColumn.selectedPack.isValid() && parent.getParent() == packColumn.selectedPack && ! refreshPending)
    {
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<SearchCols> (this), child] {
            // Checked again when the call runs, since a refresh may have been scheduled in
            // between.
            if (safe != nullptr && ! safe->refreshPending)
                safe->presetColumn.addItem (child);
        });
        return;
    }

    // Some children are added under a pack whose name they name but carry another "pack_id". Such
    // a child gets the id of the library's record for that pack name and this processor, if the
    // library has one.
    if (parent.hasType (Ids::pack) && parent[Ids::name] == child[Ids::packName]
        && replyInt (child, "pack_id", -1) != replyInt (parent, Ids::id, -1) && plugin != nullptr && sharedData != nullptr)
    {
        if (auto* library = sharedData->getLibraryManager())
        {
            const auto record = library->findPackByName (plugin->getName(), child[Ids::packName].toString());
            if (record.hasProperty (Ids::id))
                child.setProperty ("pack_id", record[Ids::id], nullptr);
        }
    }
}

void SearchCols::refreshColumns()
{
    // Cleared first, so row additions resume even when the packs list is gone.
    refreshPending = false;
    const auto packs = results.getChildWithName (SearchResults::Ids::packs);
    if (! packs.isValid())
        return;

    packColumn.setItems (packs);
    if (packColumn.selectedPack.isValid())
    {
        const auto list = SearchResults::getItemList (packColumn.selectedPack);
        if (list.isValid())
            presetColumn.setItems (list);
    }
}

void SearchCols::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    // Property changes refresh only the pack tiles showing that tree.
    for (auto* tile : packColumn.tiles)
        if (tile->pack == tree)
            tile->refresh();
}

void SearchCols::valueTreeRedirected (juce::ValueTree& tree)
{
    packColumn.clear();
    presetColumn.clear();
    lastAddedChild = {};

    auto root = tree;
    // Whichever node was redirected, listening moves to the root of its tree, and both columns
    // start empty.
    while (root.getParent().isValid())
        root = root.getParent();
    setResultsTree (root);
    repaint();
}

//==============================================================================
juce::PopupMenu SearchCols::buildPropertiesMenu (const juce::ValueTree& tree)
{
    juce::PopupMenu menu;
    // There is one submenu per direct child, named by its type; deeper levels are not listed.
    for (const auto& child : tree)
    {
        juce::PopupMenu sub;
        search_cols::addPropertyItems (sub, child);
        menu.addSubMenu (child.getType().toString(), sub);
    }
    search_cols::addPropertyItems (menu, tree);
    return menu;
}

void SearchCols::showItemProperties (const juce::ValueTree& tree)
{
    if (onShowProperties != nullptr)
    {
        onShowProperties (tree);
        return;
    }
    buildPropertiesMenu (tree).showMenuAsync (juce::PopupMenu::Options());
}
