#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One popup-menu row with a vector icon, an optional text and a tick mark, for the program's
// icon menus. The row keeps its own copy of the icon. Message thread.
class CustomMenuItem : public juce::PopupMenu::CustomComponent
{
public:
    CustomMenuItem (const juce::DrawablePath& icon, const juce::String& text, bool ticked);

    // 100 x 25; the menu widens and resizes rows to its own minimums.
    void getIdealSize (int& idealWidth, int& idealHeight) override;
    void paint (juce::Graphics&) override;

    juce::DrawablePath icon;
    juce::String text;
    bool ticked = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomMenuItem)
};
