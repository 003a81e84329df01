#pragma once

#include "ui/toolkit/ColorShiftingComponent.h"

// The floating panel window. A window moved out onto the desktop lists itself in
// detachedSettingsWindows (core/Constants.h) and leaves the list when it is destroyed.
class SettingsWindow : public ColorShiftingComponent,
                       public juce::ComponentListener
{
public:
    SettingsWindow() = default;
    ~SettingsWindow() override;

    // Takes the window off its parent onto the desktop and lists it as detached.
    void detachToDesktop();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};

// Hides every window that was popped out onto the desktop. Message thread.
void hideDetachedWindows();
