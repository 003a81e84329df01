/*
 * Requests the news endpoint once at construction. When the client reports, the list rebuilds its
 * items from that endpoint's reply, one NewsItem per child of the reply tree, stacked at a row
 * height derived from the width. Each item shows the entry's "news_image", headline and body. Its
 * action button appears only when the entry names an "action", and it opens "action_url" in the
 * browser or, for a ".zip", hands it to the library manager.
 */
#include "ui/browser/NewsList.h"

#include "core/MySharedData.h"
#include "platform/PlatformShell.h"
#include "presets/LibraryManager.h"
#include "ui/toolkit/StyleSheet.h"

//==============================================================================
NewsList::NewsItem::NewsItem (juce::ValueTree e)
    : entry (e),
      sharedData (getSharedData())
{
    addAndMakeVisible (picture);
    if (entry.hasProperty ("news_image"))
        picture.setImageFromUrl (entry["news_image"].toString());

    actionButton.addListener (this);
    addChildComponent (actionButton);
    updateActionButton();
}

NewsList::NewsItem::~NewsItem()
{
    actionButton.removeListener (this);
}

void NewsList::NewsItem::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The picture is a square filling the height minus 8-pixel margins: at height 120 it is 104 by
    // 104, and paint starts the text 16 pixels past it at x 128.
    const int p = h - 16;
    picture.setBounds (8, 8, p, p);
    actionButton.setBounds (w - 110, h - 30, 100, 25);
}

void NewsList::NewsItem::paint (juce::Graphics& g)
{
    updateShiftedColours();

    const int w = getWidth();
    const int h = getHeight();
    fillPanel (g, getLocalBounds().toFloat(), findColour (StyleSheet::panelColourId));

    const int x = h + 8;
    const int tw = w - (h + 8) - 16;
    g.setColour (findColour (StyleSheet::textColourId));
    g.setFont (g.getCurrentFont().withHeight (15.0f));
    g.drawText (entry["headline"].toString(), x, 4, tw, h / 3 - 4, juce::Justification::centredLeft, true);

    g.setFont (g.getCurrentFont().withHeight (12.5f));
    g.drawFittedText (entry["body"].toString(), x, h / 3 + 4, tw, 2 * h / 3 - 8, juce::Justification::topLeft, 5, 0.0f);

    // The entry may have changed under the item.
    updateActionButton();
}

void NewsList::NewsItem::updateActionButton()
{
    const auto action = entry["action"].toString();
    if (action.isNotEmpty())
        actionButton.setButtonText (action);
    actionButton.setVisible (action.isNotEmpty());
}

void NewsList::NewsItem::buttonClicked (juce::Button*)
{
    const auto address = entry["action_url"].toString();
    const juce::URL url (address);

    // Only web addresses: a news reply must not reach local files or other schemes.
    if (! platform::isWebPageAddress (url))
        return;

    // The test is case-sensitive on the whole address, so a ".zip" followed by a query string goes
    // to the browser.
    if (address.endsWith (".zip"))
        sharedData->getLibraryManager()->addFromUrl (url);
    else
        platform::openInBrowser (url);
}

//==============================================================================
NewsList::NewsList()
{
    client.addChangeListener (this);
    client.request (API_Adaptor::endpoint (newsEndpoint).withParameter ("OS", "Windows"), false);
}

NewsList::~NewsList()
{
    client.removeChangeListener (this);
    removeAllChildren();
    items.clear();
}

void NewsList::changeListenerCallback (juce::ChangeBroadcaster*)
{
    const auto replies = client.snapshotReplies();

    const auto address = API_Adaptor::endpoint (newsEndpoint).toString (false);
    for (const auto& reply : replies)
    {
        // The comparison leaves out parameters, so the "OS" parameter added in the request does
        // not stop the match; the first matching reply is used.
        if (reply.url.toString (false) == address)
        {
            buildItems (reply.response);
            return;
        }
    }
}

void NewsList::buildItems (const juce::ValueTree& news)
{
    // Children are removed before the items are cleared; an empty reply leaves no items, and
    // resized then keeps the list's size.
    removeAllChildren();
    items.clear();

    for (const auto& entry : news)
        addAndMakeVisible (items.add (new NewsItem (entry)));

    resized();
}

void NewsList::resized()
{
    if (items.isEmpty())
        return;

    const int w = getWidth();
    // Each row is width / 2.5 high: at 500 wide the rows are 200 apart and each item is 198 high
    // and 486 wide; three items end at 600, so the list grows to 604. It only grows and never
    // shrinks.
    const double s = w / 2.5;
    for (int i = 0; i < items.size(); ++i)
        items[i]->setBounds (2, (int) (i * s + 2), w - 14, (int) (s - 2));

    const int bottom = items.getLast()->getBottom() + 4;
    if (bottom > getHeight())
        setSize (w, bottom);
}

void NewsList::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::baseColourId));
}
