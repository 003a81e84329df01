/*
 * Fills in one table cell from its item's properties and handles the cell's clicks, drags,
 * purchase and admin menu. Text and colour are recomputed from the item on every paint, so
 * anything written into the item, such as an "owned" flag or a found download path, shows on the
 * next repaint. Purchases and row selection go through the owning ValueTreeTable, while admin
 * deletes and pack changes call the store with a fresh API_Adaptor. The admin menu's callback is
 * static and gets the cell through a component weak reference, so it must cope with the cell
 * having gone.
 */
#include "ui/browser/CellComponent.h"

#include "core/MySharedData.h"
#include "ui/browser/SearchResults.h"
#include "ui/browser/ValueTreeTable.h"
#include "ui/toolkit/ColorShiftingComponent.h"
#include "ui/toolkit/StyleSheet.h"
#include "web/LocalFiles.h"
#include "core/ReplyValues.h"

#include <cmath>

namespace table_cells
{
    // Icons of the buy button.
    constexpr int padlockIcon = 58, dollarIcon = 59, tickIcon = 60;

    // Menu ids: "Delete", the store's packs (1000 + pack id) and the item's properties.
    constexpr int deleteItem = 1, firstPackItem = 1000, firstPropertyItem = 2000;
    // Pack ids that keep their menu id inside the packs' range (a larger or negative one would
    // land on a property row or on "Delete").
    constexpr int largestPackId = firstPropertyItem - firstPackItem - 1;

    // Returns the first of keys the item holds, in the order given, as text; otherwise is returned
    // only when none is present, even if a present one is empty.
    juce::String firstPropertyOf (const juce::ValueTree& item, std::initializer_list<const char*> keys, const juce::String& otherwise)
    {
        for (const auto* key : keys)
            if (item.hasProperty (key))
                return item[key].toString();
        return otherwise;
    }

    // Whole seconds as [h:]mm:ss.
    juce::String formatLength (int seconds)
    {
        // Negative input shows as 00:00. 3725 gives hours 1, minutes 2 and seconds 5, so
        // "1:02:05"; 125 gives "02:05" with no hour part.
        seconds = juce::jmax (0, seconds);
        const int hours = seconds / 3600;
        const auto twoDigits = [] (int n) { return juce::String (n).paddedLeft ('0', 2); };
        const auto minutesAndSeconds = twoDigits ((seconds % 3600) / 60) + ":" + twoDigits (seconds % 60);
        return hours != 0 ? juce::String (hours) + ":" + minutesAndSeconds : minutesAndSeconds;
    }

    // The id the store knows an item by: a positive number, else -1.
    int storeId (const juce::ValueTree& item)
    {
        // Zero and negative ids both become -1, so callers only need to test id >= 1.
        const int id = replyInt (item, "id", -1);
        return id >= 1 ? id : -1;
    }

    bool isOwned (const juce::ValueTree& item) { return (bool) item["owned"]; }
} // namespace table_cells

CellComponent::CellComponent (ValueTreeTable* ownerTable, juce::ValueTree itemToShow, const juce::String& column)
    : item (itemToShow),
      columnName (column),
      owner (ownerTable),
      sharedData (getSharedData())
{
    setInterceptsMouseClicks (true, true);
    setRepaintsOnMouseActivity (true);
    buyButton.setEdgeIndent (3);

    // Only a price column adds the buy button; elsewhere it is never made visible, which is how
    // paint decides where the text starts.
    if (isPriceColumn())
    {
        addAndMakeVisible (buyButton);
        if (auto* sheet = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
        {
            // The images are normal, over, down, disabled and normal-on: hovering shows the
            // dollar, and a disabled button (owned or unpriced, see paint) shows the tick. Icons
            // are set only when the look and feel is a StyleSheet.
            const auto& padlock = sheet->getIcon (table_cells::padlockIcon);
            buyButton.setImages (&padlock, &sheet->getIcon (table_cells::dollarIcon), &padlock,
                                 &sheet->getIcon (table_cells::tickIcon), &padlock);
        }
        buyButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
        buyButton.setColour (StyleSheet::midtoneColourId, juce::Colour (0x00000000));
        buyButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0x00000000));
        buyButton.addListener (this);
    }
}

CellComponent::~CellComponent()
{
    buyButton.removeListener (this);
}

bool CellComponent::isPriceColumn() const
{
    return columnName.equalsIgnoreCase ("price");
}

void CellComponent::setItem (const juce::ValueTree& newItem)
{
    item = newItem;
    repaint();
}

//==============================================================================
juce::String CellComponent::getCellText() const
{
    using table_cells::firstPropertyOf;

    // A cell whose item was deleted from the store.
    if (! item.isValid())
        return "-";

    // The "user" column reads the "user_name" property; every other column reads the property
    // named like the column.
    const auto name = columnName.equalsIgnoreCase ("user") ? juce::String ("user_name") : columnName;

    juce::String value ("-");
    if (name.isNotEmpty())
    {
        const juce::Identifier key (name);
        // A property of that name wins; otherwise a child tree of that name supplies the value of
        // its first property.
        if (item.hasProperty (key))
            value = item[key].toString();
        else if (const auto child = item.getChildWithName (key); child.isValid() && child.getNumProperties() > 0)
            value = child[child.getPropertyName (0)].toString();
    }

    // "name", "preset" and the creator columns only replace a "-" left by the lookup; "bpm",
    // "price" and "length" always reformat; "pack" and "group" always prefer their listed keys and
    // keep the looked-up value only when none of those is present.
    if (name.equalsIgnoreCase ("name") && value == "-")
        value = item["title"].toString();
    else if (name.equalsIgnoreCase ("preset") && value == "-")
        value = firstPropertyOf (item, { "preset", "preset_name", "presetName" }, value);
    else if (name.equalsIgnoreCase ("bpm"))
        value = juce::String (replyInt (juce::var (value), 0));
    else if (name.equalsIgnoreCase ("price"))
    {
        // A missing value ("-"), zero, negative or non-finite price reads as "Owned", as does any
        // item flagged owned; "4.99" on an unowned item goes to SearchResults::formatPrice.
        const auto price = replyDouble (juce::var (value), 0.0);
        if (table_cells::isOwned (item) || value == "-" || ! std::isfinite (price) || price <= 0.0)
            value = "Owned";
        else
            value = SearchResults::formatPrice (price);
    }
    else if (name.equalsIgnoreCase ("length"))
        value = table_cells::formatLength (replyInt (juce::var (value), 0));
    else if ((name.equalsIgnoreCase ("creator") || name.equalsIgnoreCase ("user_name") || name.equalsIgnoreCase ("producer")
              || name.equalsIgnoreCase ("artist"))
             && value == "-")
        value = firstPropertyOf (item, { "producer", "artist", "producer_name", "username", "user_name" }, value);
    else if (name.equalsIgnoreCase ("pack"))
        value = firstPropertyOf (item, { "pack_name", "pack_subdir" }, value);
    else if (name.equalsIgnoreCase ("group"))
        value = firstPropertyOf (item, { "group_subdir", "group_name", "group" }, value);

    return StyleSheet::capitaliseFirst (value);
}

juce::URL CellComponent::getItemUrl() const
{
    // The keys are tried in order and the first holding a web address wins, so a download link
    // beats a preview link.
    for (const auto* key : { "download_link", "preview_link", "path" })
        if (const auto text = item[key].toString(); juce::URL::isProbablyAWebsiteURL (text))
            return juce::URL (text);

    if (const int id = replyInt (item, "id", -1); id > 0)
        return API_Adaptor::endpoint ("audioclip/download/" + juce::String (id));

    // Falls back to "path" as given even when it is not a web address, such as a local file path.
    return juce::URL (item["path"].toString());
}

juce::Colour CellComponent::getTextColour()
{
    // The base colour is brightened and hue-shifted when the item has a download link, and
    // half-saturated otherwise.
    auto colour = findColour (StyleSheet::textColourId);
    const bool hasDownloadLink = item.hasProperty ("download_link");
    colour = hasDownloadLink ? colour.withMultipliedBrightness (1.2f).withRotatedHue (-0.15f)
                             : colour.withMultipliedSaturation (0.5f);

    const auto location = ValueTreeTable::getItemLocation (item);
    // An item with no location, or the literal text "null", gets a fixed low-saturation colour.
    if (location.isEmpty() || location == "null")
        colour = juce::Colour (0xffff0000).withSaturation (0.3f);
    else if (juce::File::isAbsolutePath (location))
    {
    }
    else if (juce::URL::isProbablyAWebsiteURL (location))
    {
        // The download's place comes from the one rule for local files, which refuses addresses
        // whose path would leave the download folder.
        const auto file = localFileForUrl (juce::URL (location));
        // A download already on disk is written back as the item's "path", so later lookups find
        // the local file; otherwise the text is dimmed to two thirds.
        if (hasDownloadLink && file != juce::File() && file.existsAsFile())
        {
            item.setProperty ("path", file.getFullPathName(), nullptr);
            colour = colour.withMultipliedBrightness (1.2f);
        }
        else
            colour = colour.withMultipliedBrightness (0.66f);
    }

    // Hover shifts the hue and brightens on top of whatever was chosen above.
    if (isMouseOverOrDragging (true))
        colour = colour.withRotatedHue (0.125f).withMultipliedBrightness (1.25f);

    // Checked last, so a cached copy of the item's URL overrides every earlier choice, hover
    // included, with one fixed colour.
    if (const auto cached = localFileForUrl (getItemUrl()); cached != juce::File() && cached.existsAsFile())
        colour = juce::Colour (0xffadff2f);

    return colour;
}

//==============================================================================
void CellComponent::paint (juce::Graphics& g)
{
    // An absolute path is shortened to its folder: "/a/b/c.wav" shows as "../b".
    auto text = getCellText();
    if (juce::File::isAbsolutePath (text))
        text = "../" + juce::File (text).getParentDirectory().getFileName();

    // Anything with a price above nothing can be bought while it is not owned ($0.50 too).
    if (isPriceColumn())
        buyButton.setEnabled (! table_cells::isOwned (item) && SearchResults::readPrice (item) > 0.0);

    g.setFont (juce::Font (14.0f, juce::Font::plain));
    g.setColour (getTextColour());

    const int w = getWidth(), h = getHeight();
    // With the buy button showing, the text starts past its square, which is as wide as the cell
    // is high, plus 4 pixels.
    const int x = buyButton.isVisible() ? h + 4 : 4;
    g.drawText (text, juce::Rectangle<int> (x, 4, w - x - 4, h - 8), juce::Justification::centredLeft, true);

    if (h > 0)
    {
        g.setColour (findColour (StyleSheet::panelColourId).withAlpha (0.8f));
        g.fillRect (w - 1, 0, 1, h);
    }
}

void CellComponent::resized()
{
    // The button is a square of the cell's height at its left edge.
    buyButton.setBounds (0, 0, getHeight(), getHeight());
}

void CellComponent::buttonClicked (juce::Button* button)
{
    if (button != &buyButton || ! isPriceColumn() || owner == nullptr)
        return;

    // No purchase is sent for an item without a store id.
    const int id = table_cells::storeId (item);
    bool bought = false;
    // A "searchtype" decides the purchase: "presets" goes to the web client and is skipped without
    // an id of at least 1, "clips" goes to the table's clip purchase, and any other type buys
    // nothing. Without a searchtype, an item with any "id" is treated as a clip.
    if (item.hasProperty ("searchtype"))
    {
        const auto type = item["searchtype"].toString();
        if (type == "presets")
            bought = id >= 1 && owner->getWebClient().purchasePreset (id);
        else if (type == "clips")
            bought = owner->purchaseClip (id);
    }
    else if (item.hasProperty ("id"))
        bought = owner->purchaseClip (id);

    if (bought)
    {
        // Marking the item owned makes the next paint disable the button and show "Owned".
        item.setProperty ("owned", true, nullptr);
        repaint();
    }
}

//==============================================================================
void CellComponent::mouseDown (const juce::MouseEvent& e)
{
    // A single press passes false as selectRow's second argument; a double click passes true.
    if (owner != nullptr)
        owner->selectRow (item, false);

    // forComponent hands the callback a null cell if this cell is deleted before the menu closes.
    if (sharedData->isAdminUser() && e.mods.isRightButtonDown())
        createAdminMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                         juce::ModalCallbackFunction::forComponent (menuItemChosen, this));
}

void CellComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    if (owner != nullptr)
        owner->selectRow (item, true);
}

void CellComponent::mouseDrag (const juce::MouseEvent& e)
{
    // A drag starts only after 10 pixels of movement and never while the table already runs one;
    // the drag's description is the item's location.
    if (owner == nullptr || owner->isDragAndDropActive() || e.getDistanceFromDragStart() < 10)
        return;

    auto label = item["title"].toString();
    if (label.isEmpty())
        label = item["name"].toString();
    const auto location = ValueTreeTable::getItemLocation (item);

    juce::Image image (juce::Image::RGB, 200, 20, true);
    {
        juce::Graphics g (image);
        const auto area = image.getBounds();
        fillPanel (g, area.toFloat(), findColour (StyleSheet::panelColourId));
        g.setColour (findColour (StyleSheet::textColourId));
        g.drawText (label, area.reduced (4), juce::Justification::centredLeft, true);
        g.setColour (findColour (StyleSheet::midtoneColourId));
        g.drawRect (area, 1);
    }

    startDragging (location, this, juce::ScaledImage (image, 1.0), true);
}

//==============================================================================
juce::PopupMenu CellComponent::createAdminMenu()
{
    using namespace table_cells;

    // The pack list is fetched again, synchronously on the message thread, each time the menu
    // opens.
    const auto reply = fetchJsonTree (API_Adaptor::endpoint ("presets/list_packs/")
                                          .withParameter ("product", MySharedData::getProductName()));

    juce::PopupMenu packs;
    const auto itemPack = item["pack"].toString();
    for (const auto& pack : reply.response.getChildWithName ("packs"))
    {
        // Ids outside 0 to 999 (largestPackId) are skipped so 1000 + id cannot reach the property
        // rows at 2000; the item's current pack, matched by name, is ticked.
        const int id = replyInt (pack, "id", -1);
        if (id < 0 || id > largestPackId)
            continue;
        const auto name = pack["name"].toString();
        packs.addItem (firstPackItem + id, name, true, name == itemPack);
    }

    juce::PopupMenu menu;
    menu.addSubMenu ("Packs", packs);
    menu.addItem (deleteItem, "Delete", storeId (item) >= 1);
    if (item.isValid())
    {
        menu.addSeparator();
        for (int i = 0; i < item.getNumProperties(); ++i)
        {
            // Property rows are numbered 2000 + index and are for display only: menuItemChosen
            // ignores them.
            const auto property = item.getPropertyName (i);
            menu.addItem (firstPropertyItem + i, property.toString() + ": " + item[property].toString());
        }
    }
    return menu;
}

void CellComponent::menuItemChosen (int result, CellComponent* cell)
{
    using namespace table_cells;
    // A null cell means the cell was deleted while the menu was open.
    if (cell == nullptr)
        return;

    const int id = storeId (cell->item);

    if (result == deleteItem)
    {
        // Nothing is deleted in the store without the item's id.
        if (id < 1)
            return;

        API_Adaptor client;
        // The request names the preset by its id and its "name", together with the signed-in
        // user's email.
        const auto reply = client.request (API_Adaptor::endpoint ("presets/delete/")
                                               .withParameter ("id", juce::String (id))
                                               .withParameter ("preset_name", cell->item["name"].toString())
                                               .withParameter ("email", cell->sharedData->getEmail()),
                                           true);

        // A delete the store refused or never answered leaves the cell as it was.
        if (! reply.succeeded())
            return;

        // The row stays in the table's tree; this cell shows "-" until it is given a row again.
        cell->item = juce::ValueTree();
        cell->repaint();
    }
    else if (result >= firstPackItem && result < firstPropertyItem)
    {
        if (id < 1)
            return;
        API_Adaptor client;
        // The pack id is the menu id less 1000: choosing 1007 adds the preset to pack 7.
        client.addPresetToPack (id, result - firstPackItem);
    }
}

//==============================================================================
ApiReply fetchJsonTree (const juce::URL& url)
{
    return API_Adaptor::fetchReply (url);
}
