#pragma once

#include "ui/browser/PropertiesBox.h"
#include "ui/browser/SearchLayout.h"
#include "ui/toolkit/ColorShiftingComponent.h"

class InternalPlugin;

// The preset browser: the search panel for a processor's presets, over the whole browser. Its
// properties box and "Load" button stay hidden (loading goes through the results themselves),
// but a 100 ms timer keeps both on the result focused last. It is the content of a
// "<processor> Presets" SettingsWindow, which owns it and records the processor, so the
// browser goes before its processor does. Message thread only.
class PresetBrowserLayout : public ColorShiftingComponent,
                            public juce::Timer
{
public:
    explicit PresetBrowserLayout (InternalPlugin* processor);
    ~PresetBrowserLayout() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    // One 100 ms tick: a newly focused result goes to the properties box and enables "Load".
    void timerCallback() override;

    InternalPlugin* const plugin;
    juce::ValueTree preset { "preset" }; // the result the properties box shows
    juce::TextButton loadButton;
    SearchLayout searchLayout;
    PropertiesBox propertiesBox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserLayout)
};
