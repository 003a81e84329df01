#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The transient message popup: shows a short text on the desktop for about two seconds and then
// deletes itself. Create it on the message thread (see showMessage); nobody keeps a reference.
class DisplayWindow : public juce::Component,
                      private juce::Timer
{
public:
    explicit DisplayWindow (const juce::String& text);
    ~DisplayWindow() override;

    void paint (juce::Graphics& g) override;

    const juce::String& getText() const noexcept { return text; }

    // Number of popups alive in the process (message thread).
    static int getNumAlive() noexcept;

    static constexpr int showMilliseconds = 2000;

private:
    void timerCallback() override;

    juce::String text;
    bool onDesktop = false;
    juce::uint32 shownAt = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayWindow)
};
