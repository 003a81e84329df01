/*
 * Shows the children of one ValueTree as table rows, one column per property, with each cell made
 * by CellComponent. The table listens to its items and refreshes on any change, moving to the
 * message thread first when a change arrives elsewhere. Columns come from the first child at
 * construction, from setColumns, or from the first child added to a table that has none. Clicking
 * a row copies its item into focusedItem, and a double-click also broadcasts a change. Scrolling
 * or dragging at the bottom asks the library's client for the next search page; other drags hand
 * out files inside userDataFolder or web addresses.
 */
#include "ui/browser/ValueTreeTable.h"

#include "core/Constants.h"
#include "core/MySharedData.h"
#include "presets/LibraryManager.h"
#include "ui/browser/CellComponent.h"
#include "ui/toolkit/StyleSheet.h"

#include <cmath>
#include <cstdlib>

namespace value_tree_table
{
    // A column is titled by its property name up to the first "_" ("user_name" reads "user").
    juce::String titleOf (const juce::String& propertyName)
    {
        return propertyName.upToFirstOccurrenceOf ("_", false, false);
    }

    int textWidth (const juce::String& text)
    {
        // Width in the default font, rounded up, so 40.2 gives 41.
        return (int) std::ceil (juce::Font().getStringWidthFloat (text));
    }

    const int defaultFlags = juce::TableHeaderComponent::defaultFlags;

    // The file with every link, "." and ".." resolved; none when it does not exist.
    juce::File resolvedFile (const juce::File& file)
    {
       #if ! JUCE_WINDOWS
        // realpath with a null buffer allocates its result, which must be freed; a path that does
        // not resolve returns null, and this gives an empty File.
        char* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr);
        if (resolved == nullptr)
            return {};

        const juce::File result { juce::String (juce::CharPointer_UTF8 (resolved)) };
        std::free (resolved);
        return result;
       #else
        // No realpath: juce::File has already taken out "." and ".."; a link is followed.
        const auto target = file.getLinkedTarget();
        return target.exists() ? target : juce::File();
       #endif
    }
} // namespace value_tree_table

ValueTreeTable::ValueTreeTable (juce::ValueTree itemsToShow)
    : items (itemsToShow),
      sharedData (getSharedData())
{
    setRepaintsOnMouseActivity (true);
    table.setModel (this);

    auto& header = table.getHeader();
    // Only the first child's properties become columns. Ids start at 1 because the header treats 0
    // as no column. With no children the header stays empty until valueTreeChildAdded fills it.
    if (items.getNumChildren() > 0)
    {
        const auto first = items.getChild (0);
        for (int i = 0; i < first.getNumProperties(); ++i)
            header.addColumn (first.getPropertyName (i).toString(), i + 1, 150, 150, 300, value_tree_table::defaultFlags);
    }

    table.setHeaderHeight (20);
    table.setOutlineThickness (2);
    table.setColour (juce::ListBox::outlineColourId,
                     findColour (StyleSheet::panelColourId).interpolatedWith (findColour (StyleSheet::midtoneColourId), 0.5f));
    table.setOpaque (false);
    addAndMakeVisible (table);

    // Starts on "title" forwards, and marks column 1 as sorted whatever column 1 holds.
    sorter.setSortProperty ("title", true);
    header.setSortColumnId (1, true);
    table.setMultipleSelectionEnabled (false);
    table.updateContent();

    // Drags and wheel moves over the cells reach the table too.
    removeMouseListener (this);
    addMouseListener (this, true);

    // Made now, so that a change reported on another thread only reads the reference.
    const juce::WeakReference<ValueTreeTable> self (this);

    focusedItem.addListener (this);
    items.addListener (this);
}

ValueTreeTable::~ValueTreeTable()
{
    focusedItem.removeListener (this);
    items.removeListener (this);
    removeMouseListener (this);
    // Cleared because the table member is destroyed after this body and must not call back into
    // the object.
    table.setModel (nullptr);
}

//==============================================================================
void ValueTreeTable::setColumns (const juce::StringArray& propertyNames)
{
    auto& header = table.getHeader();
    header.removeAllColumns();

    for (int i = 0; i < propertyNames.size(); ++i)
    {
        const auto& name = propertyNames[i];
        const int w = value_tree_table::textWidth (name);

        // Width starts as the text width plus 8, or a fixed base for known names. If 1.5 times the
        // text width is larger it wins; otherwise the base is used, capped at 200. Then 10 is
        // added. Example: "name" 30 wide gives base 85 against 45, so 95; "artist" 40 wide gives
        // base 200 against 60, so 210.
        int base = w + 8;
        if (name.equalsIgnoreCase ("name"))
            base = 85;
        else if (name.equalsIgnoreCase ("title"))
            base = 100;
        else if (name.equalsIgnoreCase ("group"))
            base = 40;
        else if (name.equalsIgnoreCase ("price"))
            base = 50;
        else if (name.equalsIgnoreCase ("artist") || name.equalsIgnoreCase ("producer"))
            base = 200;
        else if (name.equalsIgnoreCase ("user"))
            base = 100;

        const int wide = (int) (1.5 * w);
        const int width = (base < wide ? wide : juce::jmin (base, 200)) + 10;
        header.addColumn (value_tree_table::titleOf (name), i + 1, width, width, 250, value_tree_table::defaultFlags);
    }

    // Columns 1 to 3 then get fixed widths, whatever their names.
    header.setColumnWidth (1, 120);
    header.setColumnWidth (2, 65);
    header.setColumnWidth (3, 70);
}

void ValueTreeTable::addColumnsFromItem (const juce::ValueTree& item)
{
    auto& header = table.getHeader();

    // Walks the properties from the last, but each id is the property index plus 1, so ids follow
    // the item's order while the columns are appended in reverse.
    for (int i = item.getNumProperties(); --i >= 0;)
    {
        const auto property = item.getPropertyName (i);
        const auto name = property.toString();
        const int start = (int) (1.5 * value_tree_table::textWidth (name));

        // Known wide names assume a 100-pixel value; other names measure this item's own value.
        int valueWidth = 100;
        if (! (name.equalsIgnoreCase ("name") || name.equalsIgnoreCase ("title") || name.equalsIgnoreCase ("artist")
               || name.equalsIgnoreCase ("producer") || name.equalsIgnoreCase ("user")))
            valueWidth = value_tree_table::textWidth (item[property].toString());
        valueWidth += 8;

        // Example with start 60: a value width of 108 gives 108, a value width of 38 gives 60, and
        // 308 is capped at 200.
        const int width = valueWidth >= start ? juce::jmin (valueWidth, 200) : start;
        header.addColumn (value_tree_table::titleOf (name), i + 1, width, width, 250, value_tree_table::defaultFlags);
    }
}

//==============================================================================
void ValueTreeTable::selectRow (const juce::ValueTree& item, bool notify)
{
    // Copied first: the item may be the focused copy itself.
    const auto copy = item.createCopy();
    // focusedItem holds at most one child, and that child is a copy; an invalid item leaves it
    // empty.
    focusedItem.removeAllChildren (nullptr);
    if (copy.isValid())
        focusedItem.addChild (copy, 0, nullptr);

    // Looks up the original item, not the copy; an item that is not among the rows leaves the
    // selection as it is.
    const int row = items.indexOf (item);
    if (row >= 0)
        table.selectRow (row);

    if (notify)
        sendChangeMessage();

    table.updateContent();
    table.repaint();
}

juce::ValueTree ValueTreeTable::getFocusedItem() const
{
    // With nothing focused, the empty holder itself is returned rather than an invalid tree.
    return focusedItem.getNumChildren() > 0 ? focusedItem.getChild (0) : focusedItem;
}

bool ValueTreeTable::purchaseClip (int clipId)
{
    // Ids below 1 are refused without contacting the service.
    if (clipId < 1)
        return false;

    const bool bought = webClient.purchaseClip (clipId);

    // The marketplace hears only of a purchase that went through.
    if (bought)
        webClient.notifyAssetPurchased (clipId);
    // Clip info is requested again whether or not the purchase went through.
    webClient.getClipInfo (clipId, false, false);
    return bought;
}

juce::String ValueTreeTable::getItemLocation (const juce::ValueTree& item)
{
    // Takes the first non-empty value among a local path, a download link and a preview link.
    for (const auto* key : { "path", "download_link", "preview_link" })
    {
        const auto text = item[key].toString();
        if (text.isNotEmpty())
            return text;
    }
    return {};
}

juce::File ValueTreeTable::getDraggableFile (const juce::ValueTree& item)
{
    const auto location = getItemLocation (item);
    // Only absolute local paths qualify; web addresses and relative paths give an empty File.
    if (juce::URL::isProbablyAWebsiteURL (location) || ! juce::File::isAbsolutePath (location))
        return {};

    const auto file = value_tree_table::resolvedFile (juce::File (location));
    const auto folder = value_tree_table::resolvedFile (userDataFolder);
    // Both paths are resolved before isAChildOf, so the test compares real locations, and a link
    // in userDataFolder to a file elsewhere gives an empty File.
    if (file == juce::File() || folder == juce::File() || ! file.existsAsFile() || ! file.isAChildOf (folder))
        return {};

    return file;
}

juce::ValueTree ValueTreeTable::firstSelectedItem()
{
    // With no selection, getSelectedRow gives -1, and getChild then returns an invalid tree.
    return items.getChild (table.getSelectedRow (0));
}

//==============================================================================
bool ValueTreeTable::isScrolledToEnd()
{
    auto* viewport = table.getViewport();
    if (viewport == nullptr || viewport->getViewedComponent() == nullptr)
        return false;

    const int contentHeight = viewport->getViewedComponent()->getHeight();
    const int visibleHeight = viewport->getViewHeight();
    // Content that fits in view never counts as scrolled to the end, so no page is fetched then.
    if (contentHeight <= visibleHeight)
        return false;

    // The position as a fraction of the scrollable range. With content 1000 and view 400, only a y
    // of 600 reaches 1.0.
    return viewport->getViewPositionY() / (double) (contentHeight - visibleHeight) >= 1.0;
}

void ValueTreeTable::loadNextPage()
{
    auto* library = sharedData->getLibraryManager();
    if (library == nullptr)
        return;

    auto& client = library->apiAdaptor;
    // While the client's thread is running, nothing happens, not even the scroll-back below.
    if (client.isThreadRunning())
        return;

    // Past the last page nothing is fetched, but the view still moves back.
    if (client.searchParams.page < client.searchParams.pageCount)
        client.nextSearchPage();

    if (auto* viewport = table.getViewport(); viewport != nullptr && viewport->getViewedComponent() != nullptr)
    {
        const int range = viewport->getViewedComponent()->getHeight() - viewport->getViewHeight();
        // Pulled back to 95% of the range so that the next wheel move or drag does not ask again
        // at once; a range of 600 puts y at 570.
        viewport->setViewPosition (viewport->getViewPositionX(), juce::jmax (0, juce::roundToInt (0.95 * range)));
    }
}

void ValueTreeTable::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&)
{
    if (isScrolledToEnd())
        loadNextPage();
}

void ValueTreeTable::mouseDrag (const juce::MouseEvent& e)
{
    // At the bottom, a drag loads a page instead of starting a file drag.
    if (isScrolledToEnd())
    {
        loadNextPage();
        return;
    }

    // A drag shorter than 10 pixels, or one already in progress, starts nothing.
    if (isDragAndDropActive() || e.getDistanceFromDragStart() < 10)
        return;

    const auto inTable = e.getEventRelativeTo (&table);
    const auto position = inTable.getPosition();
    if (auto* viewport = table.getViewport())
    {
        const int thickness = viewport->getScrollBarThickness();
        // A drag whose current point is over a visible scroll bar or the header starts nothing.
        if (viewport->isHorizontalScrollBarShown() && position.y >= table.getHeight() - thickness)
            return;
        if (viewport->isVerticalScrollBarShown() && position.x >= table.getWidth() - thickness)
            return;
    }
    if (position.y < table.getHeaderHeight())
        return;

    // Only a file inside userDataFolder is dragged out, and the drop may not move it.
    if (const auto file = getDraggableFile (firstSelectedItem()); file != juce::File())
        performExternalDragDropOfFiles ({ file.getFullPathName() }, false, this);
}

juce::var ValueTreeTable::getDragSourceDescription (const juce::SparseSet<int>& selectedRows)
{
    if (selectedRows.isEmpty())
        return {};

    // Only the first selected row counts, and only a web address is offered; local files go out
    // through mouseDrag.
    const auto location = getItemLocation (items.getChild (selectedRows[0]));
    if (juce::URL::isProbablyAWebsiteURL (location))
        return location;
    return {};
}

//==============================================================================
void ValueTreeTable::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff008000));
}

void ValueTreeTable::resized()
{
    table.setBounds (getLocalBounds());
    repaint();
}

int ValueTreeTable::getNumRows()
{
    return items.getNumChildren();
}

void ValueTreeTable::paintRowBackground (juce::Graphics& g, int rowNumber, int, int, bool rowIsSelected)
{
    const auto base = findColour (StyleSheet::panelColourId);
    // The selected row is mixed halfway to the accent colour, odd rows take the panel colour, and
    // even rows a slightly contrasting one.
    if (rowIsSelected)
        g.fillAll (base.interpolatedWith (findColour (StyleSheet::accentColourId), 0.5f));
    else if (rowNumber % 2 != 0)
        g.fillAll (base);
    else
        g.fillAll (base.contrasting (0.1f));
}

juce::Component* ValueTreeTable::refreshComponentForCell (int rowNumber, int columnId, bool, juce::Component* existing)
{
    const auto title = table.getHeader().getColumnName (columnId);
    const auto item = items.getChild (rowNumber);

    // A cell keeps its column; one left in this slot by another column is replaced.
    if (auto* cell = dynamic_cast<CellComponent*> (existing); cell != nullptr && cell->getColumnName() == title)
    {
        cell->setItem (item);
        return cell;
    }

    // Deleting a null pointer does nothing, so an empty slot simply gets a new cell; the table
    // owns whatever is returned.
    delete existing;
    return new CellComponent (this, item, title);
}

void ValueTreeTable::cellClicked (int, int, const juce::MouseEvent&)
{
    // The row comes from the table's selection rather than from the arguments.
    selectRow (firstSelectedItem(), false);
}

void ValueTreeTable::cellDoubleClicked (int, int, const juce::MouseEvent&)
{
    // Only a double-click broadcasts the change.
    selectRow (firstSelectedItem(), true);
}

void ValueTreeTable::sortOrderChanged (int newSortColumnId, bool)
{
    // The header's direction is not used: the table keeps its own.
    if (newSortColumnId == 0)
        return;

    // Clicking the same column again flips the direction; a new column keeps the current
    // direction. Example: clicking column 2 twice flips once, and switching to column 3 keeps that
    // direction.
    if (newSortColumnId == lastSortColumnId)
        sortForwards = ! sortForwards;
    lastSortColumnId = newSortColumnId;

    // The column title in lower case names the sorted property, so a column titled "user" sorts on
    // "user", not on "user_name".
    sorter.setSortProperty (table.getHeader().getColumnName (newSortColumnId).toLowerCase(), sortForwards);
    items.sort (sorter, nullptr, false);

    if (items.getNumChildren() > 1)
    {
        table.updateContent();
        table.repaint();
    }
}

int ValueTreeTable::getColumnAutoSizeWidth (int columnId)
{
    const auto title = table.getHeader().getColumnName (columnId);
    // Matched by title: any title containing "artist" gets 100, "title" gets 130, and all others
    // get 28.
    if (title.containsIgnoreCase ("artist"))
        return 100;
    if (title.containsIgnoreCase ("title"))
        return 130;
    return 28;
}

//==============================================================================
void ValueTreeTable::refreshList (bool layOutAgain)
{
    if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
    {
        // The program changes its trees on the message thread; a change elsewhere is shown there.
        juce::MessageManager::callAsync ([safe = juce::WeakReference<ValueTreeTable> (this), layOutAgain] {
            // The weak reference makes the queued call do nothing if the table is deleted before
            // it runs.
            if (safe != nullptr)
                safe->refreshList (layOutAgain);
        });
        return;
    }

    table.updateContent();
    table.repaint();
    // Only an added child asks for a new layout.
    if (layOutAgain)
        resized();
}

void ValueTreeTable::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&)
{
    refreshList (false);
}

void ValueTreeTable::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    // The first child added to a table without columns supplies them, but only on the message
    // thread; off it, the header stays empty.
    if (table.getHeader().getNumColumns (false) == 0 && juce::MessageManager::getInstance()->isThisTheMessageThread())
        addColumnsFromItem (child);
    refreshList (true);
}

void ValueTreeTable::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int)
{
    refreshList (false);
}

void ValueTreeTable::valueTreeChildOrderChanged (juce::ValueTree&, int, int)
{
    refreshList (false);
}
