#include "ui/toolkit/SettingsWindow.h"

#include "core/Constants.h"
#include "core/MySharedData.h"
#include "ui/toolkit/DisplayArea.h"
#include "ui/toolkit/StyleSheet.h"

namespace
{
    constexpr int titleHeight = 30;
    constexpr int popOutIcon = 37;

    // Windows that record a processor. Never destroyed: windows may still go while statics do.
    juce::Array<SettingsWindow*>& windowsWithProcessor()
    {
        static auto* list = new juce::Array<SettingsWindow*>();
        return *list;
    }
} // namespace

// Paints the content only while its processor can be used, and holds it meanwhile: a processor
// that goes on another thread waits for a paint in progress, and later paints draw nothing.
struct SettingsWindow::ContentGate : juce::CachedComponentImage
{
    ContentGate (SettingsWindow& w, juce::Component& c) : window (w), content (c) {}

    void paint (juce::Graphics& g) override
    {
        if (const auto use = ProcessorLife::use (window.life))
            content.paintEntireComponent (g, false);
    }
    bool invalidateAll() override { return true; }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}

    SettingsWindow& window;
    juce::Component& content;
};

SettingsWindow::SettingsWindow (const juce::String& titleText, juce::Component* ownedContent)
    : sharedData (getSharedData())
    , title (titleText)
{
    setTitle (titleText); // what screen readers announce
    if (ownedContent != nullptr)
    {
        content.reset (ownedContent);
        addAndMakeVisible (*content);
        content->addComponentListener (this);
        content->setCachedComponentImage (new ContentGate (*this, *content));
    }

    addAndMakeVisible (closeButton);
    closeButton.setButtonText ("X");
    closeButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    closeButton.onClick = [this] { delete this; };

    addAndMakeVisible (popOutButton);
    ensureStyleSheet();
    if (auto* look = dynamic_cast<StyleSheet*> (&juce::LookAndFeel::getDefaultLookAndFeel()))
    {
        auto icon = look->getIcon (popOutIcon).createCopy();
        popOutButton.setImages (icon.get());
    }
    popOutButton.onClick = [this] { detachToDesktop(); };

    if (content != nullptr)
        setBounds (getX(), getY(), content->getWidth() + 20, content->getHeight() + 40);
    setOpaque (false);
}

SettingsWindow::~SettingsWindow()
{
    if (processor != nullptr)
        windowsWithProcessor().removeFirstMatchingValue (this);
    detachedSettingsWindows.removeFirstMatchingValue (this);
    detachedSettingsWindows.minimiseStorageOverheads();

    if (content != nullptr)
        content->removeComponentListener (this);
    content.reset();
}

void SettingsWindow::setProcessor (const juce::AudioProcessor* newProcessor)
{
    auto& list = windowsWithProcessor();
    list.removeFirstMatchingValue (this);
    processor = newProcessor;
    life = ProcessorLife::of (newProcessor);
    if (processor != nullptr)
        list.add (this);
}

void SettingsWindow::paint (juce::Graphics& g)
{
    paintPanel (g, title);
}

void SettingsWindow::paintPanel (juce::Graphics& g, const juce::String& titleText)
{
    const auto bounds = getLocalBounds();
    fillPanel (g, bounds.toFloat(), findColour (StyleSheet::panelColourId));

    const auto bar = bounds.withHeight (titleHeight);
    g.setColour (findColour (StyleSheet::midtoneColourId).withAlpha ((juce::uint8) 0x99));
    g.fillRoundedRectangle (bar.toFloat(), 4.0f);

    g.setColour (findColour (StyleSheet::accentColourId));
    g.setFont (juce::Font (20.0f));
    g.drawText (titleText, bar, juce::Justification::centred, true);
}

void SettingsWindow::resized()
{
    const int w = getWidth(), h = getHeight();
    if (content != nullptr)
        content->setBounds (10, titleHeight, w - 20, h - 40);
    closeButton.setBounds (w - 25, 5, 20, 20);
    popOutButton.setBounds (w - 47, 5, 20, 20);
    popOutButton.setVisible (! onDesktop);
}

void SettingsWindow::childBoundsChanged (juce::Component* child)
{
    if (child == nullptr || child != content.get())
        return;

    const int w = content->getWidth() + 20, h = content->getHeight() + 40;
    if (getParentComponent() != nullptr)
        centreWithSize (w, h);
    else
        setBounds (DisplayArea::mainUserArea().withSizeKeepingCentre (w, h));
}

void SettingsWindow::mouseDown (const juce::MouseEvent& e)
{
    if (e.originalComponent != this || e.y >= titleHeight)
        return;

    detachToDesktop();
    dragger.startDraggingComponent (this, e);
}

void SettingsWindow::mouseDrag (const juce::MouseEvent& e)
{
    if (onDesktop)
        dragger.dragComponent (this, e, nullptr);
}

void SettingsWindow::componentVisibilityChanged (juce::Component& c)
{
    if (&c == content.get() && ! c.isVisible())
        delete this;
}

bool SettingsWindow::hitTest (int x, int y)
{
    // Clicks between the end of its processor and the window's close reach nothing in it.
    return ! ProcessorLife::hasEnded (life) && juce::Component::hitTest (x, y);
}

void SettingsWindow::detachToDesktop()
{
    auto* parent = getParentComponent();
    if (onDesktop || parent == nullptr)
        return;

    const auto screenPosition = getScreenPosition();
    parent->removeChildComponent (this); // an overlay deletes itself here, leaving the window
    setTopLeftPosition (screenPosition);
    addToDesktop (juce::ComponentPeer::windowIsTemporary);
    onDesktop = true;
    detachedSettingsWindows.add (this);
    resized();
}

void hideDetachedWindows()
{
    for (auto* window : detachedSettingsWindows)
    {
        if (window == nullptr)
            continue;
        if (window->isOnDesktop())
            window->removeFromDesktop();
        window->onDesktop = false;
        window->setVisible (false);
    }
}

void deleteDetachedWindows()
{
    // Windows of a processor go with that processor, not with whichever instance goes first.
    juce::Array<juce::Component::SafePointer<SettingsWindow>> kept;
    while (! detachedSettingsWindows.isEmpty())
    {
        auto* window = detachedSettingsWindows.getLast();
        detachedSettingsWindows.removeLast(); // also left by the destructor; never loop on a stray entry
        if (window != nullptr && window->getProcessor() != nullptr)
            kept.insert (0, window);
        else
            delete window;
    }
    for (auto& window : kept)
        if (window != nullptr)
            detachedSettingsWindows.add (window.getComponent());
}

juce::Array<SettingsWindow*> getWindowsOf (const juce::AudioProcessor* processor)
{
    juce::Array<SettingsWindow*> result;
    if (processor != nullptr)
        for (auto* window : windowsWithProcessor())
            if (window->getProcessor() == processor)
                result.add (window);
    return result;
}

void closeWindowsOf (const juce::AudioProcessor* processor)
{
    if (processor == nullptr)
        return;
    const auto life = ProcessorLife::of (processor);

    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        // One at a time: deleting a window may delete others (a panel that owns windows).
        for (;;)
        {
            const auto windows = getWindowsOf (processor);
            if (windows.isEmpty())
                break;
            auto* window = windows.getLast();
            window->setProcessor (nullptr);
            delete window; // its overlay, if any, deletes itself when the window goes
        }
        if (life != nullptr)
            life->end();
        return;
    }

    // Processors may go on other threads (a host's, a test's), and the message thread may be
    // waiting for that very thread: the windows are left to it, never waited for.
    if (life != nullptr)
        life->end();
}

void closeWindowsOfGoneProcessors()
{
    for (;;)
    {
        SettingsWindow* gone = nullptr;
        for (auto* window : windowsWithProcessor())
            if (const auto& life = window->getProcessorLife(); life != nullptr && life->isGone())
                gone = window;
        if (gone == nullptr)
            break;
        delete gone; // unlists itself; its overlay goes with it
    }
}
