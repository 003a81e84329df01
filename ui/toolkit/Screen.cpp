/*
 * Shows one content component centred on a dimmed, always-on-top desktop window over the main user
 * area, and ties the overlay's life to the content. Hiding the content deletes the overlay and the
 * content; removing or deleting the content elsewhere deletes only the overlay. The destructor
 * passes the content to onClosed before deleting it.
 */
#include "ui/toolkit/Screen.h"

#include "ui/toolkit/DisplayArea.h"

Screen::Screen (juce::Component* contentToShow, std::function<void (juce::Component*)> closed)
    : content (contentToShow)
    , onClosed (std::move (closed))
{
    if (content == nullptr)
        return;

    addAndMakeVisible (content, 0);
    content->addComponentListener (this);
    content->toFront (true);
    content->setAlwaysOnTop (true);
    content->setVisible (true);

    // A content with zero width gets 300 x 450 before centring.
    if (content->getWidth() == 0)
        content->setBounds (content->getX(), content->getY(), 300, 450);

    content->centreWithSize (content->getWidth(), content->getHeight());
    content->setRepaintsOnMouseActivity (true);

    setVisible (true);
    setOpaque (false);
    setAlwaysOnTop (true);
    toFront (false);
    setInterceptsMouseClicks (true, true);
    setBounds (DisplayArea::mainUserArea());

    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    onDesktop = true;

    // Centres again now that the overlay has its final bounds.
    content->centreWithSize (content->getWidth(), content->getHeight());
    repaint();
}

Screen::~Screen()
{
    // Clearing content first means that, when the content's deletion removes it, childrenChanged
    // finds null and does not delete this again.
    auto* owned = std::exchange (content, nullptr);
    if (onClosed)
        onClosed (owned);

    if (owned != nullptr)
    {
        owned->removeComponentListener (this);
        delete owned;
    }
}

void Screen::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xB2000000));
}

void Screen::resized()
{
    if (content != nullptr)
        content->centreWithSize (content->getWidth(), content->getHeight());
    repaint();
}

void Screen::childrenChanged()
{
    if (content != nullptr && ! getChildren().contains (content))
    {
        content->removeComponentListener (this);
        content = nullptr;
        // delete this must come last; no member may be touched after it.
        delete this;
    }
}

void Screen::componentVisibilityChanged (juce::Component&)
{
    delete this;
}

void Screen::componentBeingDeleted (juce::Component& c)
{
    c.removeComponentListener (this);
    // Cleared before removal so the childrenChanged it triggers does not delete this, and the
    // destructor does not delete c a second time.
    content = nullptr;
    removeChildComponent (&c);
    delete this;
}
