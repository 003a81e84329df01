#include "ui/toolkit/SettingsWindow.h"

#include "core/Constants.h"

SettingsWindow::~SettingsWindow()
{
    detachedSettingsWindows.removeFirstMatchingValue (this);
    detachedSettingsWindows.minimiseStorageOverheads();
}

void SettingsWindow::detachToDesktop()
{
    if (auto* parent = getParentComponent())
    {
        const auto screenPos = getScreenPosition();
        parent->removeChildComponent (this);
        setTopLeftPosition (screenPos);
    }

    if (! isOnDesktop())
        addToDesktop (juce::ComponentPeer::windowHasDropShadow);

    detachedSettingsWindows.addIfNotAlreadyThere (this);
}

void hideDetachedWindows()
{
    for (auto* window : detachedSettingsWindows)
        if (window != nullptr)
            window->setVisible (false);
}
