#pragma once

#include "ui/toolkit/ColorShiftingComponent.h"

#include <memory>

class MySharedData;

namespace juce
{
    class AudioProcessor;
}

// The frame of every dialog-like panel: a titled panel around one owned content, with an "X"
// that deletes the window and a pop-out button (or a press on the title bar) that takes it out
// of its overlay onto the desktop, where the title bar drags it. A window on the desktop lists
// itself in detachedSettingsWindows (core/Constants.h) until it is destroyed. The window is
// always its content's size plus 20 x 40. A window whose panel keeps a processor records it
// (setProcessor) and is closed when that processor goes (closeWindowsOf). Message thread.
class SettingsWindow : public ColorShiftingComponent,
                       public juce::ComponentListener
{
public:
    // Takes ownership of `content` (may be null).
    explicit SettingsWindow (const juce::String& title = {}, juce::Component* content = nullptr);
    ~SettingsWindow() override;

    // Takes the window off its parent onto the desktop and lists it as detached.
    void detachToDesktop();
    // Whether the window was put on the desktop (also without a display, where the framework
    // makes no window).
    bool isDetached() const noexcept { return onDesktop; }

    juce::Component* getContent() const noexcept { return content.get(); }

    // The processor the panel keeps a pointer to, or null; the window goes with it, in its
    // overlay or popped out.
    void setProcessor (const juce::AudioProcessor* processor);
    const juce::AudioProcessor* getProcessor() const noexcept { return processor; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::DrawableButton& getPopOutButton() noexcept { return popOutButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void componentVisibilityChanged (juce::Component&) override;

private:
    friend void hideDetachedWindows();

    void paintPanel (juce::Graphics&, const juce::String& titleText);

    std::shared_ptr<MySharedData> sharedData;
    juce::String title;
    std::unique_ptr<juce::Component> content;
    juce::TextButton closeButton;
    juce::DrawableButton popOutButton { "Desktop", juce::DrawableButton::ImageOnButtonBackground };
    juce::ComponentDragger dragger;
    bool onDesktop = false;
    const juce::AudioProcessor* processor = nullptr; // compared only, never used

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};

// Takes every popped-out window off the desktop and hides it; they stay listed. Message thread.
void hideDetachedWindows();

// Deletes every popped-out window that records no processor, with its panel (the host-facing
// processor is going and such panels may refer to it); windows of other processors stay.
// Message thread.
void deleteDetachedWindows();

// Deletes every window that records `processor`, with its panel and overlay, popped out or not
// (the processor is going). Message thread; elsewhere it does nothing.
void closeWindowsOf (const juce::AudioProcessor* processor);

// The windows that record `processor`, oldest first. Message thread.
juce::Array<SettingsWindow*> getWindowsOf (const juce::AudioProcessor* processor);
