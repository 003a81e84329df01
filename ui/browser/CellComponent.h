#pragma once

#include "web/API_Adaptor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MySharedData;
class ValueTreeTable;

// One cell of a ValueTreeTable: one column of one item (a preset, clip or pack record). It picks
// the column's text from the item with fallbacks, colours it by where the item's file is (local,
// downloaded, online only, nowhere), offers a buy button in a "price" column and lets the item be
// dragged to other views; an admin's right click opens a menu that deletes the preset from the
// store or adds it to one of the store's packs. Everything shown is read from the item at each
// paint; a purchase or a found download is written back into it. Message thread.
class CellComponent : public juce::Component,
                      public juce::DragAndDropContainer,
                      public juce::Button::Listener
{
public:
    CellComponent (ValueTreeTable* ownerTable, juce::ValueTree itemToShow, const juce::String& column);
    ~CellComponent() override;

    // The column's text for the item.
    juce::String getCellText() const;

    // The item's web address: "download_link", else "preview_link", else "path" when one of them
    // looks like a web address; else the store's clip download for an id above 0; else "path".
    juce::URL getItemUrl() const;

    // The colour the text is drawn in (may set the item's "path" when its download is found).
    juce::Colour getTextColour();

    // The admin menu: the store's packs (fetched now, synchronously), "Delete" (only for an item
    // with an id) and the item's properties.
    juce::PopupMenu createAdminMenu();

    // What the admin menu's result does: 1 deletes the preset from the store, 1000 + id adds it
    // to that pack; anything else nothing.
    static void menuItemChosen (int result, CellComponent* cell);

    void setItem (const juce::ValueTree& newItem);
    const juce::ValueTree& getItem() const noexcept { return item; }
    const juce::String& getColumnName() const noexcept { return columnName; }
    juce::DrawableButton& getBuyButton() noexcept { return buyButton; }
    bool isPriceColumn() const;

    void mouseMove (const juce::MouseEvent&) override { repaint(); }
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void buttonClicked (juce::Button* button) override;

private:
    juce::ValueTree item;
    const juce::String columnName;
    ValueTreeTable* owner = nullptr;
    juce::DrawableButton buyButton { "buy", juce::DrawableButton::ImageFitted };
    std::shared_ptr<MySharedData> sharedData;

    JUCE_DECLARE_WEAK_REFERENCEABLE (CellComponent)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CellComponent)
};

// A synchronous POST of url (its parameters as the form) on the calling thread, within the
// client's bounds: http(s) only, 5000 ms to connect, 5 redirects, a deadline for the whole
// transfer and API_Adaptor::maxReplyBytes. The reply's text (empty on any failure) is read into
// its "response" tree; nothing is cached. Any thread.
ApiReply fetchJsonTree (const juce::URL& url);
