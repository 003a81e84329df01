/*
 * Shows search results as a column of pack tiles. The column takes the "packs" child of a results
 * tree, adds one tile for each pack name it has not seen yet, selects the first tile when nothing
 * is selected, and stacks the tiles so that the selected one is square and the others are half as
 * tall. Each tile keeps its pack record and draws its cached artwork, title, item count and price,
 * with buttons that ask the store client for the pack's items, a purchase or the installer.
 * Artwork comes through the client's cache: a paint that finds no local file asks for a download,
 * and a later paint picks the file up. Administrators can drop an image on a tile to upload it as
 * the pack's picture, after which the pack record is asked for again.
 */
#include "ui/browser/SearchCols.h"

#include "core/Constants.h"
#include "core/MySharedData.h"
#include "presets/LibraryManager.h"
#include "ui/browser/ImageBoxes.h"
#include "ui/browser/SearchResults.h"
#include "ui/toolkit/StyleSheet.h"
#include "web/API_Adaptor.h"
#include "web/LocalFiles.h"
#include "core/ReplyValues.h"

namespace search_pack_tiles
{
constexpr int listIcon = 38, listOnIcon = 39, padlockIcon = 58, dollarIcon = 59, downloadIcon = 18;

// The "All" and "User" packs are made by the search itself, not by the store, so their tiles show
// no count, price or buttons.
bool isPseudoPack (const juce::String& name)
{
    return name == SearchResults::allPackName || name == SearchResults::userPackName;
}
} // namespace search_pack_tiles

//==============================================================================
SearchCols::PackColumn::PackColumn() = default;

SearchCols::PackColumn::~PackColumn()
{
    tiles.clear();
}

// Adds tiles and never removes them: a pack whose name already has a tile is skipped, and tiles
// whose packs have left the tree stay until clear(). Matching is by name, so two packs with the
// same name share one tile, which is the first tile made for that name.
void SearchCols::PackColumn::setItems (const juce::ValueTree& packs)
{
    for (const auto& child : packs)
    {
        const auto name = child[SearchResults::Ids::name].toString();
        bool known = false;
        for (auto* tile : tiles)
            known = known || tile->pack[SearchResults::Ids::name].toString() == name;
        if (! known)
            addAndMakeVisible (tiles.add (new PackItem (child)));
    }

    // A tile is chosen only when nothing was selected before, so later calls keep the current
    // choice.
    if (! selectedPack.isValid() && ! tiles.isEmpty())
        setSelectedPack (tiles.getFirst()->pack);

    resized();
    repaint();
}

void SearchCols::PackColumn::setSelectedPack (const juce::ValueTree& pack)
{
    selectedPack = pack;
    // ValueTree equality means the same shared tree, not equal contents, so passing a copy of a
    // pack record selects no tile.
    for (auto* tile : tiles)
        tile->selected = tile->pack == pack;
    resized();
    repaint();
}

// Asks the store for the items of the first selected tile's pack; with no selection, nothing
// happens.
void SearchCols::PackColumn::requestSelectedItems()
{
    for (auto* tile : tiles)
        if (tile->selected)
        {
            tile->requestItems();
            return;
        }
}

int SearchCols::PackColumn::indexOfTile (const juce::Component* c) const
{
    for (int i = 0; i < tiles.size(); ++i)
        if (tiles[i] == c)
            return i;
    return -1;
}

// Children are detached before the owned tiles are deleted, and the selection is reset so that the
// next setItems picks the first tile again.
void SearchCols::PackColumn::clear()
{
    removeAllChildren();
    tiles.clear();
    selectedPack = {};
}

void SearchCols::PackColumn::resized()
{
    const int w = getWidth();
    int y = 0;
    for (auto* tile : tiles)
    {
        // Tiles stack with a 2-pixel gap. At width 200, a selected tile above two others gives y =
        // 202 + 102 + 102 = 406, and the column becomes 422 tall.
        tile->setBounds (0, y, w, tile->selected ? w : w / 2);
        y += tile->getHeight() + 2;
    }
    // The column sizes itself to its tiles plus 16 pixels and keeps its position and width. This
    // nested setBounds calls resized only when the size changes, so the second pass stops.
    setBounds (getX(), getY(), w, y + 16);
}

//==============================================================================
SearchCols::PackColumn::PackItem::PackItem (juce::ValueTree packRecord)
    : sharedData (getSharedData()),
      pack (std::move (packRecord))
{
    using namespace search_pack_tiles;
    const juce::Colour gold (0xffffd700), green (0xff008000);

    {
        // The drawables are copied into the button, which keeps its own copies, so the icons
        // fetched here may be freed at the end of the block.
        auto normal = copyIcon (*this, listIcon);
        auto on = copyIcon (*this, listOnIcon);
        viewButton.setImages (normal.get(), nullptr, nullptr, nullptr, on.get());
    }
    viewButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    viewButton.setColour (juce::TextButton::buttonColourId, gold);
    viewButton.setColour (StyleSheet::midtoneColourId, gold);
    viewButton.setTooltip ("Explore");
    addAndMakeVisible (viewButton);

    {
        auto padlock = copyIcon (*this, padlockIcon);
        auto dollar = copyIcon (*this, dollarIcon);
        // The padlock is both the normal and the toggled-on image, and the dollar sign shows while
        // the mouse is over the button.
        buyButton.setImages (padlock.get(), dollar.get(), nullptr, nullptr, padlock.get());
    }
    buyButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    buyButton.setColour (juce::TextButton::buttonColourId, green);
    buyButton.setColour (StyleSheet::midtoneColourId, green);
    buyButton.setTooltip ("Unlock");
    addAndMakeVisible (buyButton);

    {
        auto download = copyIcon (*this, downloadIcon);
        downloadButton.setImages (download.get());
    }
    downloadButton.setTooltip ("Download");
    addAndMakeVisible (downloadButton);

    // Without shared data or a library there is no web client, and every store action and artwork
    // fetch below then does nothing.
    auto* library = sharedData != nullptr ? sharedData->getLibraryManager() : nullptr;
    webClient = library != nullptr ? &library->apiAdaptor : nullptr;

    viewButton.onClick = [this] { requestItems(); };
    buyButton.onClick = [this] { purchasePack(); };
    downloadButton.onClick = [this] { downloadInstaller(); };

    // Starts the artwork fetch at construction, so the download can begin before the first paint.
    refresh();
}

SearchCols::PackColumn::PackItem::~PackItem() = default;

void SearchCols::PackColumn::PackItem::refresh()
{
    // Clearing the path makes the next paint load the picture again. This fetch reads only
    // "image_link", while paint also falls back to "artwork_link".
    imagePath = {};
    const auto link = pack["image_link"].toString();
    if (link.isEmpty() || webClient == nullptr)
        return;

    const auto file = localFileForUrl (juce::URL (link));
    if (file == juce::File() || ! file.existsAsFile())
        webClient->downloadToCache (juce::URL (link));
}

juce::String SearchCols::PackColumn::PackItem::getTitle() const
{
    const auto name = pack[SearchResults::Ids::name].toString();
    // Records with an empty "name" are shown by "pack_name" instead.
    return name.isNotEmpty() ? name : pack["pack_name"].toString();
}

juce::String SearchCols::PackColumn::PackItem::getPriceText() const
{
    const auto price = SearchResults::readPrice (pack);
    // readPrice gives 0 for a missing or non-numeric price, so those prices, and any negative one,
    // show as "FREE".
    return price > 0.0 ? SearchResults::formatPrice (price) : juce::String ("FREE");
}

int SearchCols::PackColumn::PackItem::getPresetCount() const
{
    const int count = replyInt (pack, "preset_count", 0);
    // A "preset_count" that is 0 or missing falls back to counting the children of "presets"; a
    // pack that holds only "clips" then counts 0.
    return count != 0 ? count : pack.getChildWithName (SearchResults::Ids::presets).getNumChildren();
}

juce::Rectangle<int> SearchCols::PackColumn::PackItem::getPictureArea() const
{
    // A square as wide as the tile, centred vertically. On a half-height tile (h = w/2) its top is
    // at -w/4, so the picture is cut off at both edges.
    return { 0, (getHeight() - getWidth()) / 2, getWidth(), getWidth() };
}

void SearchCols::PackColumn::PackItem::resized()
{
    const int w = getWidth(), h = getHeight();
    const int c = w / 6;
    // Three buttons of side w/6 share the width with four equal gaps f = (w - 3c) / 4. At w = 120,
    // c = 20 and f = 15, so the buttons sit at x = 15, 50 and 85.
    const float f = (float) (w - 3 * c) * 0.25f;
    // The button row ends 4 pixels above the bottom of the centred picture square.
    const int y = h / 2 + w / 2 - c - 4;
    viewButton.setBounds ((int) f, y, c, c);
    downloadButton.setBounds ((int) (2.0f * f) + c, y, c, c);
    buyButton.setBounds ((int) (3.0f * f) + 2 * c, y, c, c);

    if (search_pack_tiles::isPseudoPack (pack[SearchResults::Ids::name].toString()))
    {
        viewButton.setVisible (false);
        downloadButton.setVisible (false);
        buyButton.setVisible (false);
    }
}

void SearchCols::PackColumn::PackItem::paint (juce::Graphics& g)
{
    using namespace search_pack_tiles;
    const int w = getWidth(), h = getHeight();

    // A selected tile is brightened by 1.25, a hovered one keeps the panel colour, and every other
    // tile is dimmed to 0.66.
    auto background = findColour (StyleSheet::panelColourId);
    if (selected)
        background = timesBrightness (background, 1.25f);
    else if (! isMouseOver (true))
        background = timesBrightness (background, 0.66f);
    g.fillAll (background);

    // The picture is loaded once per imagePath. Until the cached file exists, each paint asks
    // again for its download.
    if (imagePath.isEmpty())
    {
        auto link = pack["image_link"].toString();
        if (link.isEmpty())
            link = pack["artwork_link"].toString();

        if (link.isNotEmpty())
        {
            const auto file = localFileForUrl (juce::URL (link));
            if (file == juce::File() || ! file.existsAsFile())
            {
                if (webClient != nullptr)
                    webClient->downloadToCache (juce::URL (link));
            }
            else if (juce::ImageFileFormat::findImageFormatForFileExtension (file) != nullptr)
            {
                imagePath = file.getFullPathName();
                image = loadPictureFile (file); // a damaged PNG from the store reads as nothing
                // Halving the alpha lets the title show over the picture.
                if (image.isValid())
                    image.multiplyAllAlphas (0.5f);
                else if (file.isAChildOf (downloadsFolder))
                    file.deleteFile(); // a broken download: fetched again by a later paint
            }
        }
    }

    // Drawn into the same centred square that getPictureArea gives, and only ever scaled down.
    if (image.isValid())
        g.drawImageWithin (image, 0, (h - w) / 2, w, w, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);

    const auto title = getTitle();
    // Only the "All" pack gets a radial shade that fades outward from near the centre.
    if (title == SearchResults::allPackName)
    {
        const auto shade = findColour (StyleSheet::shadeColourId);
        g.setGradientFill (juce::ColourGradient (shade.withAlpha ((juce::uint8) 204), 0.52f * (float) w, 0.52f * (float) h,
                                                 shade.withAlpha ((juce::uint8) 115), 0.85f * (float) w, 0.85f * (float) h, true));
        g.fillAll();
    }

    g.setColour (findColour (StyleSheet::textColourId));
    g.setFont (juce::Font (juce::Font::getDefaultSansSerifFontName(), 20.0f, juce::Font::bold));
    g.drawFittedText (title, 0, 0, w, h, juce::Justification::centred, 1);

    if (! isPseudoPack (title))
    {
        // Count and price share a 10-pixel strip 4 pixels below the top of the centred picture
        // square: the count is on the left half and the price, in green, is on the right.
        const int y = h / 2 - w / 2 + 4;
        g.setFont (juce::Font (14.0f, juce::Font::plain));
        g.drawText (juce::String (getPresetCount()) + " presets", juce::Rectangle<int> (4, y, w / 2, 10), juce::Justification::centredLeft, true);
        g.setColour (juce::Colour (0xff008000));
        g.drawText (getPriceText(), juce::Rectangle<int> (w / 2, y, w / 2 - 8, 10), juce::Justification::centredRight, false);
    }

    // The download button is shown only when the pack has a Windows installer link.
    downloadButton.setVisible (pack.hasProperty ("installer_link_win"));

    drawFocusFrame (g, *this);
    StyleSheet::paintHighlight (g, *this);

    if (selected)
    {
        g.setColour (findColour (StyleSheet::textColourId).withAlpha (0.33f));
        g.drawRect (juce::Rectangle<float> (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f), 2.0f);
    }
}

void SearchCols::PackColumn::PackItem::requestItems()
{
    // The pseudo-pack "All" (id -1) and records without an id name no pack of the store.
    const int id = replyInt (pack, SearchResults::Ids::id, 0);
    if (webClient == nullptr || id < 1)
        return;

    // A "producer" property marks a clip pack, whose clips are searched by pack id. Other packs
    // ask for their preset list.
    if (pack.hasProperty ("producer"))
        webClient->searchPackClips (id, 1);
    else if (pack.hasProperty (SearchResults::Ids::id))
        webClient->getPackPresets (id);
}

void SearchCols::PackColumn::PackItem::purchasePack()
{
    // The pseudo-packs and records without an id are nothing the store can sell.
    const int id = replyInt (pack, SearchResults::Ids::id, -1);
    if (id >= 1 && webClient != nullptr)
        webClient->purchasePack (id);
}

void SearchCols::PackColumn::PackItem::downloadInstaller()
{
    // An empty or non-web link fails isProbablyAWebsiteURL, and nothing is fetched.
    const juce::URL url (pack.hasProperty ("installer_link_win") ? pack["installer_link_win"].toString() : juce::String());
    if (webClient != nullptr && juce::URL::isProbablyAWebsiteURL (url.toString (true)))
        webClient->downloadToCache (url);
}

bool SearchCols::PackColumn::PackItem::isInterestedInFileDrag (const juce::StringArray&)
{
    // Only administrators accept file drags.
    return sharedData != nullptr && sharedData->isAdminUser();
}

void SearchCols::PackColumn::PackItem::filesDropped (const juce::StringArray& files, int, int)
{
    if (sharedData == nullptr || ! sharedData->isAdminUser() || files.isEmpty() || webClient == nullptr)
        return;

    // Only the first dropped file is used, and only when its path is absolute and ends in "png" or
    // "jpeg".
    const auto path = files[0];
    if (! (path.endsWith ("png") || path.endsWith ("jpeg")) || ! juce::File::isAbsolutePath (path))
        return;

    const int id = replyInt (pack, SearchResults::Ids::id, -1);
    const bool clipPack = pack.hasProperty ("producer");
    // The image goes to the clip or the preset pack endpoint as "pack_image", together with the
    // pack's id; a pack without an id sends -1.
    const auto url = API_Adaptor::endpoint (clipPack ? "clips/pack/update/" : "presets/pack/update/")
                         .withParameter ("id", juce::String (id))
                         .withFileToUpload ("pack_image", juce::File (path), "image");
    webClient->enqueueRequest (url, 1, {});

    // After the upload is queued, the pack record is asked for again through the call that matches
    // the endpoint used.
    if (clipPack)
        webClient->getPackInfoById (id);
    else
        webClient->getPackById (id);
}
