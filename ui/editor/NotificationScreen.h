#pragma once

#include "ui/toolkit/ColorShiftingComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class InternalPlugin;

// A translucent overlay over the whole editor frame, shown while the processor's web client
// downloads (with a progress bar) or the processor loads a state, with animated dots. Clicks
// pass through it. It takes its parent's size when the parent is resized and on every tick,
// never while painting. Message thread.
class NotificationScreen : public ColorShiftingComponent,
                           public juce::Timer
{
public:
    explicit NotificationScreen (InternalPlugin* plugin);
    ~NotificationScreen() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void parentSizeChanged() override;
    void parentHierarchyChanged() override;

    // One 100 ms tick (tests call it in place of waiting).
    void timerCallback() override;

    int getDotCount() const noexcept { return dotCount; }
    // The line the overlay shows now (" Downloading ...", " Loading ."), empty when idle.
    juce::String getStateText() const;

private:
    void followParentSize();

    juce::WeakReference<InternalPlugin> plugin;
    int dotCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationScreen)
};

// The header's processor-load meter: a bar and a percentage that rise at once and fall slowly
// (5 % of the shown value per repaint). Repaints every 100 ms. Message thread.
class CPU_Monitor : public juce::Component,
                    public juce::Timer
{
public:
    explicit CPU_Monitor (InternalPlugin* plugin);
    ~CPU_Monitor() override;

    void paint (juce::Graphics& g) override;
    void timerCallback() override;

    float getShownLoad() const noexcept { return shownLoad; }
    // The figure drawn: the shown load in whole percent, "%" after it.
    juce::String getLoadText() const;

private:
    InternalPlugin* plugin = nullptr;
    float shownLoad = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CPU_Monitor)
};
