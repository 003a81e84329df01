#pragma once

#include "presets/ValueTreeSorter.h"
#include "ui/toolkit/ColorShiftingComponent.h"
#include "web/API_Adaptor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MySharedData;

// A table whose rows are the children of one tree and whose columns are property names of those
// children; every cell is a CellComponent. It follows every change of the tree, sorts the
// children in place when a column header is chosen, copies the row picked last into
// `focusedItem`, tells its owner of a double click by a change message, lets a row's file or link
// be dragged away and asks the shared online search for its next page when scrolled to the end.
//
// Message thread. A tree change reported on another thread is only posted to the message thread
// (the trees the program hands it change there, but a listener must never wait for it).
class ValueTreeTable : public ColorShiftingComponent,
                       public juce::TableListBoxModel,
                       public juce::DragAndDropTarget,
                       public juce::FileDragAndDropTarget,
                       public juce::DragAndDropContainer,
                       public juce::ValueTree::Listener,
                       public juce::ChangeListener,
                       public juce::ChangeBroadcaster
{
public:
    explicit ValueTreeTable (juce::ValueTree itemsToShow);
    ~ValueTreeTable() override;

    // One column per property name, in order; a column is titled by the name up to its first "_".
    void setColumns (const juce::StringArray& propertyNames);

    // Makes the item the focused and selected row; with notify, a change message follows.
    void selectRow (const juce::ValueTree& item, bool notify);

    // Buys a clip for the signed-in user (synchronous, bounded by the client); the store's
    // marketplace is told only of a purchase that went through. No request for an id below 1.
    bool purchaseClip (int clipId);

    // The item picked last: the first child of focusedItem, else focusedItem itself.
    juce::ValueTree getFocusedItem() const;

    // Asks the shared search for its next page (unless a request is in flight) and moves the view
    // back to 95 % of its range, so that the next wheel step does not ask again at once.
    void loadNextPage();

    // Whether the list is taller than its view and the view shows its end.
    bool isScrolledToEnd();

    juce::TableListBox& getTable() noexcept { return table; }
    const juce::ValueTree& getItems() const noexcept { return items; }
    API_Adaptor& getWebClient() noexcept { return webClient; }
    bool isSortedForwards() const noexcept { return sortForwards; }

    // The file or link a row's drag carries: "path", else "download_link", else "preview_link".
    static juce::String getItemLocation (const juce::ValueTree& item);

    // The file a row's drag offers to other applications: the item's local location, with links,
    // "." and ".." resolved, when that is an existing file inside userDataFolder; otherwise none
    // (a record may name any file, a key or a password store among them).
    static juce::File getDraggableFile (const juce::ValueTree& item);

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint (juce::Graphics& g) override;
    void resized() override;

    int getNumRows() override;
    void paintRowBackground (juce::Graphics& g, int rowNumber, int width, int height, bool rowIsSelected) override;
    void paintCell (juce::Graphics&, int, int, int, int, bool) override {}
    juce::Component* refreshComponentForCell (int rowNumber, int columnId, bool isRowSelected, juce::Component* existing) override;
    void cellClicked (int rowNumber, int columnId, const juce::MouseEvent& e) override;
    void cellDoubleClicked (int rowNumber, int columnId, const juce::MouseEvent& e) override;
    void sortOrderChanged (int newSortColumnId, bool isForwards) override;
    int getColumnAutoSizeWidth (int columnId) override;
    void deleteKeyPressed (int) override {}
    juce::var getDragSourceDescription (const juce::SparseSet<int>& selectedRows) override;
    // The list starts its row drags allowed into other windows of the program.

    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override { repaint(); }
    void itemDragExit (const SourceDetails&) override {}
    void itemDropped (const SourceDetails&) override {}
    bool shouldDrawDragImageWhenOver() override { return true; }

    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray&, int, int) override {}

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
    void valueTreeRedirected (juce::ValueTree&) override {}

    void changeListenerCallback (juce::ChangeBroadcaster*) override {}

private:
    // Columns from the first child added while the header has none.
    void addColumnsFromItem (const juce::ValueTree& item);
    // Updates the list and repaints; on another thread, posts that to the message thread.
    void refreshList (bool layOutAgain);
    juce::ValueTree firstSelectedItem();

    juce::ValueTree items;
    bool sortForwards = true;
    int lastSortColumnId = 1;
    ValueTreeSorter sorter;
    juce::TableListBox table;
    API_Adaptor webClient;
    std::shared_ptr<MySharedData> sharedData;

public:
    juce::ValueTree focusedItem { "focusedItem" };

private:
    JUCE_DECLARE_WEAK_REFERENCEABLE (ValueTreeTable)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueTreeTable)
};
