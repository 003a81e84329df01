#pragma once

#include "core/ProcessorLife.h"
#include "ui/toolkit/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class API_Adaptor;
class InternalPlugin;
class MySharedData;

// The two-column view of a search's results tree (SearchResults.h): packs as tiles on the left,
// the selected pack's presets or clips as rows on the right with a "more" button under them.
// It keeps no search data of its own; it follows the results tree, turns clicks on tiles and rows
// into selection, purchase, download and preset-load actions, and drives the paged online search
// of the library manager's client ("more", or scrolling the rows to their end).
//
// Message thread only. The results tree is written on the message thread only, so its listener
// callbacks arrive there too; column updates are still posted (guarded by safe pointers).
// A right click only inspects (an admin's menu); only a left click in a row's price zone buys.
class SearchCols : public ColorShiftingComponent,
                   public juce::ScrollBar::Listener,
                   public juce::ValueTree::Listener
{
public:
    //==============================================================================
    // The packs of the current search as tiles, stacked from the top: the selected tile square
    // with the pack's details and buttons, the others half as high.
    class PackColumn : public ColorShiftingComponent
    {
    public:
        class PackItem : public ColorShiftingComponent,
                         public juce::FileDragAndDropTarget
        {
        public:
            explicit PackItem (juce::ValueTree packRecord);
            ~PackItem() override;

            // Makes the next paint read the picture again, asking for its download when it is
            // not cached.
            void refresh();

            // Explore: asks the server for the pack's presets or clips (page 1).
            void requestItems();
            // Unlock: buys the pack (synchronous; the client reports the outcome).
            void purchasePack();
            // Download: fetches the pack's installer when it has a web address.
            void downloadInstaller();

            // The picture square (the tile's visible band when it is half high).
            juce::Rectangle<int> getPictureArea() const;
            // The title, and the price text ("FREE" at 0 or less).
            juce::String getTitle() const;
            juce::String getPriceText() const;
            int getPresetCount() const;

            void paint (juce::Graphics& g) override;
            void resized() override;
            bool isInterestedInFileDrag (const juce::StringArray& files) override;
            void filesDropped (const juce::StringArray& files, int x, int y) override;

            std::shared_ptr<MySharedData> sharedData;
            juce::ValueTree pack;
            juce::String imagePath;
            juce::Image image;
            juce::DrawableButton viewButton { "view", juce::DrawableButton::ImageFitted };
            juce::DrawableButton buyButton { "buy", juce::DrawableButton::ImageFitted };
            juce::DrawableButton downloadButton { "download", juce::DrawableButton::ImageFitted };
            API_Adaptor* webClient = nullptr;
            bool selected = false;

        private:
            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackItem)
        };

        PackColumn();
        ~PackColumn() override;

        // Adds a tile for every pack whose name no tile shows yet (existing tiles stay as they
        // are) and selects the first tile when none is selected.
        void setItems (const juce::ValueTree& packs);
        void setSelectedPack (const juce::ValueTree& pack);
        // Explore on the selected tile; nothing without one.
        void requestSelectedItems();

        // The index of the tile that is `c`, or -1 (a tile's buttons are no tile).
        int indexOfTile (const juce::Component* c) const;
        // Removes and deletes every tile and clears the selection.
        void clear();

        void resized() override;

        juce::ValueTree selectedPack;
        juce::OwnedArray<PackItem> tiles;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackColumn)
    };

    //==============================================================================
    // The presets or clips of the selected pack as rows 20 px high, 24 px apart, and a "more"
    // button under them.
    class PresetColumn : public ColorShiftingComponent
    {
    public:
        class PresetItem : public ColorShiftingComponent,
                           public juce::Timer,
                           public juce::DragAndDropContainer
        {
        public:
            explicit PresetItem (juce::ValueTree record);
            ~PresetItem() override;

            // The local file of the record (download cache, its own paths, or the user's preset
            // folder), whether it exists or not; and whether it is on disk.
            juce::File getLocalFile() const;
            bool isOnDisk() const;

            // The text a drag of the row carries: "path", else "download_link", else
            // "preview_link".
            juce::String getDragDescription() const;

            void mouseDown (const juce::MouseEvent&) override {}
            void mouseDrag (const juce::MouseEvent& event) override;
            void paint (juce::Graphics& g) override;
            void resized() override {}
            void timerCallback() override;

            juce::ValueTree item;
            int fadeCount = 100;
            std::shared_ptr<MySharedData> sharedData;
            bool selected = false;

        private:
            JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetItem)
        };

        PresetColumn();
        ~PresetColumn() override;

        // Shows the children of `list` as rows, reusing the existing ones.
        void setItems (const juce::ValueTree& list);
        // Inserts a row for a child just added to a list (at its index among its siblings).
        void addItem (const juce::ValueTree& child);
        void setSelectedItem (const juce::ValueTree& record);

        // The index of the row that is `c`, or -1.
        int indexOfRow (const juce::Component* c) const;
        // Removes and deletes every row (and the "more" button from the children) and clears the
        // selection.
        void clear();

        void resized() override;

        juce::ValueTree items;
        juce::ValueTree selectedItem;
        juce::TextButton moreButton { "more" };
        juce::OwnedArray<PresetItem> rows;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetColumn)
    };

    //==============================================================================
    explicit SearchCols (InternalPlugin* processor);
    ~SearchCols() override;

    // Follows `resultsTree` (the search panel's results) from now on.
    void setResultsTree (juce::ValueTree resultsTree);
    // Brings both columns up to date with the results.
    void refreshColumns();
    // Asks for the download of a row's file unless it is on disk.
    void ensureDownloaded (const juce::ValueTree& row);
    // The "more" button: the next page of the search, or the selected pack's first page.
    void loadMore();
    // The admin's inspection menu of a record (every property, each child as a sub-menu).
    void showItemProperties (const juce::ValueTree& tree);
    static juce::PopupMenu buildPropertiesMenu (const juce::ValueTree& tree);

    // A copy of the look's icon `index` (the default shape when the look is not the program's).
    static std::unique_ptr<juce::Drawable> copyIcon (juce::Component& c, int index);

    // The local file a row's download address maps to (File() when it has none).
    static juce::File localFileOf (const juce::ValueTree& row);

    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDoubleClick (const juce::MouseEvent& event) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    void scrollBarMoved (juce::ScrollBar* bar, double newRangeStart) override;

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { lastAddedChild = {}; }
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
    void valueTreeRedirected (juce::ValueTree& tree) override;

    InternalPlugin* plugin = nullptr;
    std::shared_ptr<ProcessorLife> pluginLife; // touched only inside a use of it
    std::shared_ptr<MySharedData> sharedData;
    API_Adaptor* webClient = nullptr;
    juce::ValueTree results;
    PackColumn packColumn;
    PresetColumn presetColumn;
    juce::Viewport packViewport;
    juce::Viewport presetViewport;

    // Called instead of showing the inspection menu when set (tests).
    std::function<void (const juce::ValueTree&)> onShowProperties;

private:
    // The child last reported added: the same addition heard again through a second handle of
    // the results tree (the search panel listens on its own handle too) adds no second row.
    juce::ValueTree lastAddedChild;
    bool refreshPending = false; // a posted refreshColumns has not run yet

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchCols)
};
