#pragma once

#include "core/ProcessorLife.h"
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
// (setProcessor) and is closed when that processor goes (closeWindowsOf). Once that processor's
// life has ended (it goes on another thread and the window closes at the next turn of the
// message loop after it has gone), the window paints nothing of its content and takes no mouse; the content is
// painted only inside a use of the processor's life. Message thread.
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
    // The recorded processor's life (null without one, or for a processor not of the product).
    const std::shared_ptr<ProcessorLife>& getProcessorLife() const noexcept { return life; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::DrawableButton& getPopOutButton() noexcept { return popOutButton; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void componentVisibilityChanged (juce::Component&) override;
    bool hitTest (int x, int y) override;

private:
    friend void hideDetachedWindows();
    struct ContentGate;

    void paintPanel (juce::Graphics&, const juce::String& titleText);

    std::shared_ptr<MySharedData> sharedData;
    juce::String title;
    std::unique_ptr<juce::Component> content;
    juce::TextButton closeButton;
    juce::DrawableButton popOutButton { "Desktop", juce::DrawableButton::ImageOnButtonBackground };
    juce::ComponentDragger dragger;
    bool onDesktop = false;
    const juce::AudioProcessor* processor = nullptr; // compared only, never used
    std::shared_ptr<ProcessorLife> life;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};

// Takes every popped-out window off the desktop and hides it; they stay listed. Message thread.
void hideDetachedWindows();

// Deletes every popped-out window that records no processor, with its panel (the host-facing
// processor is going and such panels may refer to it); windows of other processors stay.
// Message thread.
void deleteDetachedWindows();

// The processor is going: deletes every window that records it, with its panel and overlay,
// popped out or not, and ends its life (ProcessorLife). On the message thread the windows go at
// once, while the processor is still whole for their panels to let go of, and the life ends
// after. On any other thread only the life ends (from then on no window or panel touches the
// processor; a use in progress is waited for); the windows are deleted at the next turn of the
// message loop after the processor has gone entirely (ProcessorLifeKeeper posts it). Nothing
// waits for the message thread. Any thread.
void closeWindowsOf (const juce::AudioProcessor* processor);

// Deletes every window whose processor has gone entirely. Message thread.
void closeWindowsOfGoneProcessors();

// The windows that record `processor`, oldest first. Message thread.
juce::Array<SettingsWindow*> getWindowsOf (const juce::AudioProcessor* processor);
