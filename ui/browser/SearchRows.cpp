/*
 * Lists one pack's items as rows of a column. The column mirrors a list tree row for row: it
 * reuses rows and swaps their records in place, adds rows for new children, drops extra rows, and
 * stacks them at a fixed pitch above a "more" button. Each row keeps its item record and works out
 * from it where the item lives on disk and whether it can be played, bought or downloaded. It
 * draws this as a shaded bar with icons and the item's label. A row fades out its hover highlight
 * over 50 timer ticks and can be dragged out, carrying a path or link as its description.
 */
#include "ui/browser/SearchCols.h"

#include "core/Constants.h"
#include "core/MySharedData.h"
#include "presets/PresetAvailability.h"
#include "presets/PresetFiles.h"
#include "ui/browser/SearchResults.h"
#include "ui/toolkit/StyleSheet.h"
#include "web/LocalFiles.h"

namespace search_rows
{
// Rows are 20 pixels tall and placed every 24 pixels, leaving a 4-pixel gap.
constexpr int rowHeight = 20, rowPitch = 24;
constexpr int playIcon = 1, padlockIcon = 58, dollarIcon = 59, tickIcon = 60, cloudIcon = 64;

// A file named by a record's path property, when it is an absolute path.
juce::File namedFile (const juce::ValueTree& record, const juce::Identifier& key)
{
    const auto text = record[key].toString();
    return juce::File::isAbsolutePath (text) ? juce::File (text) : juce::File();
}

void drawIcon (juce::Graphics& g, juce::Component& c, int index, juce::Rectangle<float> area)
{
    if (auto icon = SearchCols::copyIcon (c, index))
        icon->drawWithin (g, area, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 0.5f);
}
} // namespace search_rows

//==============================================================================
SearchCols::PresetColumn::PresetColumn()
{
    moreButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff008000));
}

SearchCols::PresetColumn::~PresetColumn()
{
    rows.clear();
}

void SearchCols::PresetColumn::setItems (const juce::ValueTree& list)
{
    // An empty or invalid list removes every child, the more button included; resized adds the
    // button back.
    if (! list.isValid() || list.getNumChildren() == 0)
    {
        removeAllChildren();
        rows.clear();
    }

    items = list;
    for (int i = 0; i < list.getNumChildren(); ++i)
    {
        const auto child = list.getChild (i);
        // Rows match children by index: row i takes child i's record, so a reordered list repaints
        // existing rows instead of making new ones.
        if (i == rows.size())
            addAndMakeVisible (rows.add (new PresetItem (child)));
        else if (rows[i]->item != child)
        {
            rows[i]->item = child;
            rows[i]->repaint();
        }
    }

    while (rows.size() > list.getNumChildren())
    {
        removeChildComponent (rows.getLast());
        rows.removeLast();
    }

    resized();
    repaint();
}

// Inserts the row at the child's index in its parent, so the child must already be in the list
// that setItems was given. A child with no parent is ignored.
void SearchCols::PresetColumn::addItem (const juce::ValueTree& child)
{
    const auto parent = child.getParent();
    if (! parent.isValid())
        return;

    auto* row = new PresetItem (child);
    addAndMakeVisible (row);
    rows.insert (parent.indexOf (child), row);
    resized();
    repaint();
}

void SearchCols::PresetColumn::setSelectedItem (const juce::ValueTree& record)
{
    selectedItem = record;
    // Rows are selected by shared-tree identity, not by equal contents.
    for (auto* row : rows)
        row->selected = row->item == record;
    repaint();
}

int SearchCols::PresetColumn::indexOfRow (const juce::Component* c) const
{
    for (int i = 0; i < rows.size(); ++i)
        if (rows[i] == c)
            return i;
    return -1;
}

void SearchCols::PresetColumn::clear()
{
    removeAllChildren();
    rows.clear();
    selectedItem = {};
}

void SearchCols::PresetColumn::resized()
{
    using namespace search_rows;
    const int w = getWidth();
    for (int i = 0; i < rows.size(); ++i)
        rows[i]->setBounds (0, rowPitch * i, w, rowHeight);

    // Added hidden, and brought to the front so that the rows never cover it.
    if (moreButton.getParentComponent() != this)
        addChildComponent (moreButton);
    moreButton.toFront (true);
    // With 3 rows, the button sits at y = 24 × 3 + 8 = 80 and ends at 100, and the column becomes
    // 116 tall.
    moreButton.setBounds (0, rowPitch * rows.size() + 8, w, rowHeight);

    setBounds (getX(), getY(), w, moreButton.getBottom() + 16);
}

//==============================================================================
SearchCols::PresetColumn::PresetItem::PresetItem (juce::ValueTree record)
    : item (std::move (record)),
      sharedData (getSharedData())
{
}

SearchCols::PresetColumn::PresetItem::~PresetItem()
{
    stopTimer();
}

juce::File SearchCols::PresetColumn::PresetItem::getLocalFile() const
{
    using namespace SearchResults;
    const auto link = getResultLink (item);
    auto local = link.isEmpty() ? juce::File() : localFileForUrl (link);

    if (link.isEmpty() && item.hasProperty (Ids::path))
        for (const auto* key : { "path", "source", "originalFile" })
            if (const auto f = search_rows::namedFile (item, key); f.existsAsFile())
                local = f;

    // A preset in the user's preset folder; names from a server record must stay one plain name
    // each, or the file would lie outside that folder.
    const auto product = item["product_name"].toString();
    const auto pack = item[Ids::packName].toString();
    const auto label = getLabel (item);
    if (PresetFiles::isUsableName (product) && PresetFiles::isUsableName (pack) && PresetFiles::isUsableName (label))
    {
        const auto preset = userPresetsFolder.getChildFile (product).getChildFile (pack).getChildFile (label + ".fx");
        if (preset.existsAsFile())
            local = preset;
    }
    return local;
}

bool SearchCols::PresetColumn::PresetItem::isOnDisk() const
{
    const auto local = getLocalFile();
    // A link that has not been downloaded yet maps to a file that does not exist, so the item
    // counts as not on disk.
    return local != juce::File() && local.existsAsFile();
}

juce::String SearchCols::PresetColumn::PresetItem::getDragDescription() const
{
    // Read from the item itself, not from its asset child: "path", else "download_link", else
    // "preview_link".
    auto description = item["path"].toString();
    if (description.isEmpty())
        description = item["download_link"].toString();
    if (description.isEmpty())
        description = item["preview_link"].toString();
    return description;
}

void SearchCols::PresetColumn::PresetItem::mouseDrag (const juce::MouseEvent& event)
{
    // A drag starts only after the mouse has moved more than 9 pixels.
    if (juce::roundToInt (event.getDistanceFromDragStart()) <= 9)
        return;

    juce::Image image (juce::Image::ARGB, 200, 20, true);
    {
        juce::Graphics g (image);
        fillPanel (g, image.getBounds().toFloat(), findColour (StyleSheet::panelColourId));
        g.setColour (findColour (StyleSheet::textColourId));
        auto label = item["title"].toString();
        if (label.isEmpty())
            label = item["name"].toString();
        g.drawText (label, juce::Rectangle<int> (4, 4, 192, 12), juce::Justification::centredLeft, true);
        g.setColour (findColour (StyleSheet::midtoneColourId));
        g.drawRect (image.getBounds(), 1);
    }
    startDragging (getDragDescription(), this, juce::ScaledImage (image, 1.0), true, nullptr, &event.source);
}

void SearchCols::PresetColumn::PresetItem::timerCallback()
{
    // At 10 ms per tick, 50 ticks take about half a second; after that the timer stops.
    if (fadeCount >= 50)
    {
        stopTimer();
        return;
    }
    ++fadeCount;
    repaint();
}

void SearchCols::PresetColumn::PresetItem::paint (juce::Graphics& g)
{
    using namespace SearchResults;
    using namespace search_rows;
    const float w = (float) getWidth(), h = (float) getHeight();

    const auto link = getResultLink (item);
    const bool onDisk = isOnDisk();
    const bool clip = isClip (item);

    // An item on disk gets a dimmed panel colour, an online item gets translucent black, and an
    // item with neither gets translucent red.
    auto colour = onDisk ? timesBrightness (findColour (StyleSheet::panelColourId), 0.75f)
                         : (! link.isEmpty() ? juce::Colours::black.withAlpha ((juce::uint8) 0x40)
                                             : juce::Colour (0xffff0000).withAlpha ((juce::uint8) 0x40));
    const bool hovered = isMouseOver (false);
    if (selected)
        colour = timesBrightness (colour, 2.0f);
    else if (hovered)
    {
        // Each hovered paint resets the fade. Once the mouse leaves, brightness steps from 1.5
        // down to 1.0 over 50 ticks; at tick 25 the factor is 1.5 - 25 × 0.5 / 50 = 1.25.
        fadeCount = 0;
        startTimer (10);
        colour = timesBrightness (colour, 1.5f);
    }
    else if (fadeCount < 50)
        colour = timesBrightness (colour, 1.5f - (float) fadeCount * 0.5f / 50.0f);
    g.setColour (colour);
    g.fillAll();

    // Right-hand icon: where the item is and what it costs.
    const juce::Rectangle<float> iconArea (w - 0.8f * h - 0.2f * h, 0.1f * h, 0.8f * h, 0.8f * h);
    // The last 20 pixels of a hovered row show the price icon instead of the padlock.
    const bool inPriceZone = hovered && getMouseXYRelative().x > getWidth() - 20;
    const auto asset = item.getChildWithName (Ids::asset);
    int icon = -1;
    // Online-only items show a cloud. A clip shows a tick when its asset has a download link, and
    // is otherwise locked. A preset is locked when it is not available to the current user, or to
    // user -1 without shared data.
    if (! onDisk && ! link.isEmpty())
        icon = cloudIcon;
    else if (clip)
        icon = asset.hasProperty (Ids::downloadLink) ? tickIcon : (inPriceZone ? dollarIcon : padlockIcon);
    else if (! isPresetAvailable (item, sharedData != nullptr ? sharedData->getUserId() : -1))
        icon = inPriceZone ? dollarIcon : padlockIcon;
    if (icon >= 0)
        drawIcon (g, *this, icon, iconArea);

    juce::Rectangle<int> textArea (2, 0, getWidth() - 25, getHeight());
    // Playable items get a play icon, and their label moves right by the row height to make room
    // for it.
    if ((clip && (item.hasProperty (Ids::path) || item.hasProperty (Ids::previewLink))) || asset.hasProperty (Ids::previewLink))
    {
        drawIcon (g, *this, playIcon, { 4.0f, 4.0f, h - 8.0f, h - 8.0f });
        textArea = { getHeight(), 0, getWidth() - 25 - getHeight(), getHeight() };
    }

    g.setColour (findColour (StyleSheet::textColourId));
    g.drawText (getLabel (item), textArea, juce::Justification::centredLeft, true);
}
