/*
 * The search panel's message-thread side. The constructor wires the columns, search box, table,
 * buttons and the library client to one results tree, then runs the first search. Each query
 * resets the results, restarts the local walk and asks the client for the current page of the
 * shared search block. Each client change message goes through handleReplies, which reads the
 * cached replies from newest to oldest and acts on the newest one it knows. Result lists are
 * merged into packs by rebuildPackList, and purchases go through markOwned. Every callback first
 * takes a use of the processor's life and does nothing without it.
 */
#include "ui/browser/SearchLayout.h"

#include "core/InternalPlugin.h"
#include "core/MySharedData.h"
#include "presets/LibraryManager.h"
#include "ui/browser/SearchResults.h"
#include "ui/toolkit/StyleSheet.h"
#include "core/ReplyValues.h"

namespace search_layout
{
    // The clip product, whose panels search clips.
    const juce::String clipProduct { "Tamberlin" };

    // The vector icon of the "Library" toggle.
    constexpr int libraryIcon = 38;
} // namespace search_layout

SearchLayout::SearchLayout (InternalPlugin* processor)
    : sharedData (getSharedData()),
      plugin (processor),
      pluginLife (processor->getLife()),
      cols (processor)
{
    setName ("search layout");
    adaptor = &sharedData->getLibraryManager()->apiAdaptor;

    addAndMakeVisible (cols);
    // The columns are given the current tree and listen on this handle. resetResults later assigns
    // a new tree to this same handle, which JUCE reports to its listeners as a redirect, so the
    // columns follow without being registered again.
    cols.setResultsTree (results);
    results.addListener (&cols);

    // The shared search block asks for the processor's product.
    adaptor->searchParams.productName = plugin->getName();

    addAndMakeVisible (searchBox);
    searchBox.setEditable (true, false, false);
    searchBox.addListener (this);

    addAndMakeVisible (table);
    table.setColumns ({ "name", "user_name" });

    setAlwaysOnTop (true);
    setRepaintsOnMouseActivity (true);
    toFront (true);

    addChildComponent (modeButton);
    modeButton.setButtonText ("Presets");
    modeButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    modeButton.addListener (this);
    modeButton.setTooltip ("Search Audio or Presets");
    modeButton.setToggleState (false, juce::dontSendNotification);
    modeButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff00008b));
    modeButton.setColour (StyleSheet::midtoneColourId, juce::Colour (0xff0000ff).withAlpha (0.2f));

    addAndMakeVisible (libraryButton);
    if (auto* sheet = dynamic_cast<StyleSheet*> (&getLookAndFeel()))
        libraryButton.setImages (&sheet->getIcon (search_layout::libraryIcon));
    libraryButton.setTooltip ("Search online or local presets");
    libraryButton.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
    libraryButton.setClickingTogglesState (true);
    libraryButton.setToggleState (false, juce::dontSendNotification);
    libraryButton.addListener (this);
    libraryButton.setVisible (false);

    adaptor->addChangeListener (this);
    table.addChangeListener (this);

    // Assigning a ValueTree shares its object, so this handle sees the table's focused item as it
    // changes.
    focused = table.focusedItem;

    showModeButton = plugin->showSearchModeButton;
    updateModeButton();

    setInterceptsMouseClicks (true, true);
    addMouseListener (this, true);

    // Presets by default. For the clip product the mode becomes clips and the button reads
    // "Audio"; updateModeButton below recomputes the button's visibility from the toggle and
    // showModeButton.
    adaptor->searchParams.mode = SearchParams::presets;

    if (plugin->getName() == search_layout::clipProduct)
    {
        showModeButton = true;
        updateModeButton();
        adaptor->searchParams.mode = SearchParams::clips;
        modeButton.setButtonText ("Audio");
        modeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffff4500));
        modeButton.setVisible (false);
    }

    // The first search, as runSearch does it.
    resetResults();
    buildLocalResults();
    adaptor->searchPage (adaptor->searchParams);
    updateModeButton();
    updateModeButton();
}

SearchLayout::~SearchLayout()
{
    adaptor->removeChangeListener (this);
    // The processor's own client is reached only while its life can still be used.
    if (const auto use = ProcessorLife::use (pluginLife))
        plugin->apiAdaptor.removeChangeListener (this);
    table.removeChangeListener (this);
    searchBox.removeListener (this);
    removeMouseListener (this);

    // The walk stops at its next entry; what it found is not filed.
    searchThread.stop();
    results.removeListener (&cols);
}

//==============================================================================
void SearchLayout::runSearch()
{
    resetResults();
    buildLocalResults();
    adaptor->searchPage (adaptor->searchParams);
    updateModeButton();
}

void SearchLayout::resetResults()
{
    // A walk carries the generation it started under, and fileLocalResults drops it when a newer
    // reset has bumped this counter.
    ++generation;
    // The table keeps the tree it was built on; only listeners on this handle move to the new
    // tree.
    results = juce::ValueTree (SearchResults::Ids::resetResults);
}

void SearchLayout::updateModeButton()
{
    // Modes other than these four leave the text and colour unchanged.
    const int mode = adaptor->searchParams.mode;
    if (mode == SearchParams::presets || mode == SearchParams::presetPacks)
    {
        modeButton.setButtonText ("Presets");
        modeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffff4500));
    }
    else if (mode == SearchParams::clips || mode == SearchParams::clipPacks)
    {
        modeButton.setButtonText ("Audio");
        modeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff008080));
    }

    // The mode button is hidden while the "Library" toggle is on.
    modeButton.setVisible (! libraryButton.getToggleState() && showModeButton);
    resized();
}

void SearchLayout::resized()
{
    const int w = getWidth(), h = getHeight();

    // Wide layout when the width is more than twice the height. For example, w = 808 and h = 200
    // give q = 200: the toggle spans 4–34, the mode button 34–79, and the search box starts at 79
    // with width 200 − 79 − 4 = 117. The table starts at 208 with width 800 × 0.75 − 4 = 596 and
    // height 192.
    if (2 * h < w)
    {
        const auto q = (float) (w - 8) * 0.25f;
        libraryButton.setBounds (4, 4, 30, 20);
        // Here visibility follows showModeButton alone, whatever the toggle's state.
        modeButton.setVisible (showModeButton);
        modeButton.setBounds (libraryButton.getRight(), 4, 45, 20);
        const int x = modeButton.getRight();
        searchBox.setBounds (x, 4, (int) (q - (float) x - 4.0f), 20);
        table.setBounds ((int) (q + 8.0f), 4, (int) ((float) (w - 8) * 0.75f - 4.0f), h - 8);
        table.setVisible (true);
    }
    else
    {
        // Narrow layout: the columns and the hidden table share the area under the bar. For w =
        // 400 the search box spans 100–300, the mode button starts at 304, and both sit above y0 =
        // 24.
        if (libraryButton.isVisible())
            libraryButton.setBounds (0, 0, 25, 20);
        searchBox.setBounds (w / 4, 0, w / 2, 20);
        modeButton.setBounds (searchBox.getRight() + 4, 0, 40, 20);
        const int y0 = searchBox.getBottom() + 4;
        table.setBounds (0, y0, w, h - y0);
        cols.setBounds (0, y0, w, h - y0);
        table.setVisible (false);
    }
}

//==============================================================================
void SearchLayout::labelTextChanged (juce::Label* label)
{
    const auto use = ProcessorLife::use (pluginLife);
    if (! use)
        return;

    if (label != &searchBox)
        return;

    auto& params = adaptor->searchParams;
    const auto text = searchBox.getText();

    // Any text other than the placeholder is a new query. It starts at page 1 with no pack filter
    // (packId −1).
    if (text != searchBox.placeholder)
    {
        params.query = text;
        params.page = 1;
        params.packId = -1;
    }
    else
    {
        // Coming back to the placeholder searches again only when a query was set. The page and
        // the pack filter stay as they were.
        if (params.query.isEmpty())
            return;
        params.query = {};
    }

    runSearch();
}

void SearchLayout::buttonClicked (juce::Button* button)
{
    const auto use = ProcessorLife::use (pluginLife);
    if (! use)
        return;

    // Neither button changes the mode; the toggle only hides the mode button while it is on.
    if (button == &modeButton)
        runSearch();
    else if (button == &libraryButton)
    {
        // Visibility is updated before the search, so the mode button follows the toggle's new
        // state.
        updateModeButton();
        runSearch();
    }
}

//==============================================================================
void SearchLayout::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    const auto use = ProcessorLife::use (pluginLife);
    if (! use)
        return;

    if (source == adaptor)
        handleReplies();
    else if (source == &table)
    {
        // A focus change in the table loads the focused preset by name; an item with no name loads
        // nothing.
        const auto name = table.getFocusedItem()[SearchResults::Ids::name].toString();
        if (name.isNotEmpty())
            plugin->loadPresetByName (name);
    }

    if (adaptor->searchParams.query.isEmpty())
        updateModeButton();
}

void SearchLayout::handleReplies()
{
    using namespace SearchResults;

    const auto replies = adaptor->snapshotReplies();

    // Compares without GET parameters (toString (false)), so a reply matches its endpoint whatever
    // query it carried.
    const auto is = [] (const juce::String& address, const char* path) { return address == API_Adaptor::endpoint (path).toString (false); };

    bool handled = false;
    juce::ValueTree taken, handledResponse;

    for (int i = replies.size(); --i >= 0 && ! handled;)
    {
        const auto reply = replies.getReference (i);
        const auto address = reply.url.toString (false);
        auto r = reply.response;

        // A finished download goes to the processor's hook; the replies before it are still read.
        if (address.startsWith ("file"))
        {
            plugin->secondReplyHook (reply);
            continue;
        }

        // Assumed handled until the final else. The loop then stops, so only the newest known
        // reply is acted on; "presets/search_packs/" counts as handled but takes nothing.
        handled = true;
        if (is (address, "audioclip/search_audio/") || is (address, "presets/get_presets/"))
        {
            // Set without notification, so syncing the box to the query does not call
            // labelTextChanged and start another search.
            if (searchBox.getText() != adaptor->searchParams.query)
                searchBox.setText (adaptor->searchParams.query, juce::dontSendNotification);
            taken = r;
        }
        else if (is (address, "pack/search/") || is (address, "customer/get_purchases/"))
            taken = r;
        else if (is (address, "presets/search_packs/"))
        {
        }
        else if (is (address, "presets/get_pack/") || is (address, "pack/get_pack_info/"))
        {
            taken = r;
            // Clip pack records name themselves "pack_name". That value is copied onto the name so
            // the record reads like a preset pack before it is stored and matched.
            const bool clipPack = is (address, "pack/get_pack_info/");
            if (clipPack && r.hasProperty ("pack_name"))
                r.setProperty (Ids::name, r["pack_name"], nullptr);

            const auto name = clipPack ? r["pack_name"].toString() : r[Ids::name].toString();
            if (clipPack ? r.hasProperty ("pack_name") : r.hasProperty (Ids::name))
            {
                auto packs = getPacks (results, true);
                // Stored in the library under the clip product or the processor's product. The
                // matching pack in the results is updated in place, unless it is the reply tree
                // itself.
                sharedData->getLibraryManager()->storePack (clipPack ? search_layout::clipProduct : plugin->getName(), r);
                auto pack = findPack (packs, name);
                if (pack.isValid() && pack != r)
                    pack.copyPropertiesFrom (r, nullptr);
            }
        }
        else if (is (address, "presets/purchase/") || is (address, "clips/purchase"))
        {
            // A clip purchase reports "clip_id", a preset purchase "preset_id". A missing or
            // non-positive id marks nothing.
            const int id = replyInt (r, is (address, "clips/purchase") ? "clip_id" : "preset_id", -1);
            if (id > 0)
                markOwned (results, id);
        }
        else
            handled = false;

        if (handled)
            handledResponse = r;
    }

    if (handled)
    {
        // Paging comes from the handled reply. Each missing value falls back to 1.
        const auto pagination = handledResponse.getChildWithName ("pagination");
        if (pagination.isValid())
        {
            adaptor->searchParams.page = replyInt (pagination, "page", 1);
            adaptor->searchParams.pageCount = replyInt (pagination, "pages", 1);
        }
        updateModeButton();
    }

    // Merged only while the columns show. The copy keeps the results from sharing the tree held in
    // the client's reply cache.
    if (cols.isVisible() && taken.isValid())
        rebuildPackList (taken.createCopy());
}

void SearchLayout::rebuildPackList (juce::ValueTree reply)
{
    using namespace SearchResults;

    // Presets are looked for first, then clips; a reply with neither adds nothing.
    if (! reply.isValid() || reply.getNumChildren() == 0)
        return;

    auto source = reply.getChildWithName (Ids::presets);
    if (! source.isValid())
        source = reply.getChildWithName (Ids::clips);
    if (! source.isValid())
        return;

    auto packs = getPacks (results, true);
    auto all = findPack (packs, allPackName);
    // When an "all" pack exists, its list gathers every entry once, next to the entry's own pack.
    auto allList = all.isValid() ? all.getOrCreateChildWithName (Ids::presets, nullptr) : juce::ValueTree();

    // Matches by id, so reading the same reply again adds no duplicate rows.
    const auto holdsId = [] (const juce::ValueTree& list, const juce::var& id) {
        for (const auto& child : list)
            if (child[Ids::id] == id)
                return true;
        return false;
    };

    for (const auto& entry : source)
    {
        // Entries naming no pack are filed under the user pack.
        auto packName = entry[Ids::packName].toString();
        if (packName.isEmpty())
            packName = userPackName;

        auto pack = findOrAddPack (packs, packName);
        auto packList = pack.getOrCreateChildWithName (Ids::presets, nullptr);

        const auto id = entry[Ids::id];
        if (allList.isValid() && ! holdsId (allList, id))
            allList.appendChild (entry.createCopy(), nullptr);
        if (! holdsId (packList, id))
            packList.appendChild (entry.createCopy(), nullptr);
    }
}

void SearchLayout::markOwned (juce::ValueTree tree, int id)
{
    using namespace SearchResults;

    for (auto child : tree)
    {
        if (replyInt (child, Ids::id, -1) == id)
        {
            // Asked again only when this marks it: the purchase reply stays in the client's cache
            // and is read on every change message, and each record reply sends one.
            const bool newlyOwned = ! (bool) child[Ids::owned];
            child.setProperty (Ids::owned, true, nullptr);
            if (newlyOwned)
            {
                // Only clip records carry a title, so its presence chooses between asking for clip
                // info and asking for the preset record.
                if (child.hasProperty (Ids::title))
                    adaptor->getClipInfo (id, false, false);
                else
                    adaptor->getPresetById (id);
            }
        }
        // Every child is searched in turn, matched or not, so items of that id at any depth are
        // marked.
        markOwned (child, id);
    }
}
