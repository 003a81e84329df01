/*
 * Builds the preset browser's content: the search panel fills it, and a 100 ms timer polls the
 * search table for its focused result. Each new result goes to the hidden properties box and
 * enables the hidden "Load" button. Any press brings the window back to the front.
 */
#include "ui/browser/PresetBrowserLayout.h"

#include "core/InternalPlugin.h"
#include "ui/toolkit/StyleSheet.h"

// The properties box starts on the empty "preset" tree. That tree is built first because it is
// declared before the box.
PresetBrowserLayout::PresetBrowserLayout (InternalPlugin* processor)
    : plugin (processor),
      searchLayout (processor),
      propertiesBox (preset)
{
    addAndMakeVisible (loadButton);
    loadButton.setButtonText ("Load");
    loadButton.setConnectedEdges (juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight);
    loadButton.setEnabled (false);

    addAndMakeVisible (searchLayout);
    searchLayout.showModeButton = plugin->showSearchModeButton;

    addAndMakeVisible (propertiesBox);

    setVisible (true);
    setSize (450, 700);
    startTimer (100);
    setAlwaysOnTop (true);
    setRepaintsOnMouseActivity (true);
    toFront (true);
}

PresetBrowserLayout::~PresetBrowserLayout()
{
    stopTimer();
}

void PresetBrowserLayout::mouseDown (const juce::MouseEvent&)
{
    setAlwaysOnTop (true);
    toFront (true);
}

void PresetBrowserLayout::paint (juce::Graphics& g)
{
    g.fillAll (findColour (StyleSheet::baseColourId));
}

void PresetBrowserLayout::resized()
{
    const int w = getWidth(), h = getHeight();
    searchLayout.setBounds (4, 30, w - 8, h - 34);

    // Each layout hides the properties box and the button again. The button still takes the box's
    // width less 4 px on each side, 30 px above the bottom.
    propertiesBox.setVisible (false);

    loadButton.setBounds (propertiesBox.getX() + 4, h - 30, propertiesBox.getWidth() - 8, 26);
    loadButton.toFront (false);
    loadButton.setAlwaysOnTop (true);
    loadButton.setVisible (false);
}

void PresetBrowserLayout::timerCallback()
{
    // Polled: the table's focused-item tree is replaced by copies, and only a new one counts.
    const auto focused = searchLayout.table.getFocusedItem();
    if (focused == preset)
        return;

    preset = focused;
    propertiesBox.setItem (focused);
    loadButton.setEnabled (true);
}
