/*
 * Lays out and paints the account window and its vertical tab strip. The constructor builds all
 * three pages up front, in tab order, and listens to the tabs, the login form and the profile
 * page. Each of their change messages calls resized, which picks the login form or the tabs from
 * the shared user id and puts the selected page into the viewport. The tab strip only turns a
 * press into an index and broadcasts it, so the window reacts to tab changes through that callback
 * alone.
 */
#include "ui/browser/AccountUI.h"

#include "core/MySharedData.h"
#include "ui/browser/NewsList.h"
#include "ui/browser/SearchLayout.h"
#include "ui/browser/UserProfileLayout.h"
#include "ui/toolkit/StyleSheet.h"

const char* const AccountUI::SectionSelector::captions[3] = { "NEWS", "MY ACCOUNT", "LATEST PRESETS" };

//==============================================================================
void AccountUI::SectionSelector::mouseDown (const juce::MouseEvent& e)
{
    const int tabHeight = getHeight() / 3;
    if (tabHeight <= 0)
        return;

    // Integer division maps the press to a third: at a height of 300 each tab is 100 pixels, so a
    // press at y 250 picks 2.
    selectedIndex = juce::roundToInt (e.position.y) / tabHeight;
    repaint();
    sendChangeMessage();
    repaint();
}

void AccountUI::SectionSelector::paint (juce::Graphics& g)
{
    const int t = getHeight() / 3;
    const int w = getWidth();
    g.setFont (juce::Font (17.0f, juce::Font::plain));

    for (int k = 0; k < 3; ++k)
    {
        const int top = k * t;
        if (k == selectedIndex)
        {
            // The selected tab gets a half-transparent midtone fill and a 10-pixel accent bar
            // along its left edge.
            g.setColour (findColour (StyleSheet::midtoneColourId).withAlpha ((juce::uint8) 0x80));
            g.fillRect (4, top, w - 4, t);
            g.setColour (findColour (StyleSheet::accentColourId));
            g.drawLine (4.0f, (float) top, 4.0f, (float) (top + t), 10.0f);
        }
        else
        {
            g.setColour (findColour (StyleSheet::textColourId));
        }
        g.drawText (captions[k], 24, top, w, t, juce::Justification::centredLeft, true);
    }
}

//==============================================================================
AccountUI::AccountUI (InternalPlugin* p)
    : sharedData (getSharedData()),
      processor (p)
{
    addAndMakeVisible (tabs);
    addAndMakeVisible (loginForm);

    // The order of the adds is the tab order: tabs.selectedIndex indexes pages directly, and the
    // destructor reads the profile back as pages[1].
    pages.add (new NewsList());
    auto* profile = new UserProfileLayout();
    pages.add (profile);
    profile->addChangeListener (this);
    pages.add (new SearchLayout (processor));

    addAndMakeVisible (pageView);
    pageView.setScrollBarsShown (true, false, false, false);

    tabs.addChangeListener (this);
    loginForm.addChangeListener (this);

    setRepaintsOnMouseActivity (true);
    // This size is not kept: the first resized call snaps it to windowWidth by windowHeight.
    setBounds (getX(), getY(), 400, 300);
}

AccountUI::~AccountUI()
{
    tabs.removeChangeListener (this);
    loginForm.removeChangeListener (this);
    static_cast<UserProfileLayout*> (pages[1])->removeChangeListener (this);
    // The viewport is emptied without deleting anything, since the pages belong to the OwnedArray.
    pageView.setViewedComponent (nullptr, false);
}

void AccountUI::resized()
{
    // The window keeps its size whatever its owner asks.
    if (getWidth() != windowWidth || getHeight() != windowHeight)
    {
        setBounds (getX(), getY(), windowWidth, windowHeight); // lays out again
        return;
    }

    const int w = getWidth();
    const int h = getHeight();
    // A user id of -1 means nobody is signed in.
    const bool signedOut = sharedData->getUserId() == -1;

    loginForm.setVisible (signedOut);
    tabs.setVisible (! signedOut);
    loginForm.setBounds (20, 140, 200, h - 100);
    tabs.setBounds (20, 50, 200, h - 70);

    if (! signedOut && juce::isPositiveAndBelow (tabs.selectedIndex, pages.size()))
    {
        auto* page = pages[tabs.selectedIndex];
        // Passing false keeps the page owned by pages when the viewport swaps it for another tab's
        // page.
        pageView.setViewedComponent (page, false);
        page->setBounds (0, 0, w - 260, h - 40);
        page->setVisible (true);
        pageView.setBounds (250, 40, w - 260, h - 50);
    }

    pageView.setVisible (! signedOut);
}

void AccountUI::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::baseColourId));
}

void AccountUI::changeListenerCallback (juce::ChangeBroadcaster*)
{
    resized();
    repaint();
    tabs.repaint();
}
