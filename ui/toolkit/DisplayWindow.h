#pragma once

#include "ui/toolkit/ColorShiftingComponent.h"

#include <memory>

// The transient message popup: a short text in a small window in the middle of the main display
// (or of its parent, when a panel adds it), which shrinks and fades away within about two
// seconds and then deletes itself. Create it with `new` on the message thread (see showMessage);
// nobody keeps a reference. Message thread.
class DisplayWindow : public ColorShiftingComponent,
                      private juce::Timer,
                      public juce::DeletedAtShutdown
{
public:
    // Shows the text (at most maxCharacters of it, then "…"), 15 px per character + 80 wide,
    // 60 high, centred in its parent or on the main display. Starts its 50 ms timer.
    explicit DisplayWindow (const juce::String& text);
    ~DisplayWindow() override;

    void paint (juce::Graphics& g) override;

    // The text shown.
    const juce::String& getText() const noexcept { return text; }
    // Whether the first tick has put the popup on the desktop (also with no display).
    bool isShownOnDesktop() const noexcept { return onDesktop; }
    // Moves and fades the popup; panels that animate it themselves use it.
    juce::ComponentAnimator& getAnimator() noexcept { return *animator; }

    // Number of popups alive in the process (message thread).
    static int getNumAlive() noexcept;

    // The popup's text is cut to this many characters and "…" (server texts are shown verbatim).
    static constexpr int maxCharacters = 200;
    // `text` cut to maxCharacters and "…" when longer; otherwise unchanged.
    static juce::String shortened (const juce::String& text);

    static constexpr int showMilliseconds = 2000;

    // Timer ticks since the popup went onto the desktop; the background darkens to black over
    // the first 15.
    float ticks = 0.0f;

private:
    void timerCallback() override;

    juce::String text;
    std::unique_ptr<juce::ComponentAnimator> animator;
    bool onDesktop = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DisplayWindow)
};
