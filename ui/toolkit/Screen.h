#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The dimmed overlay in which dialog-like panels are shown: a window of its own covering the
// main display's user area, with one content component centred on it. It owns the content and
// deletes itself (and the content) when the content is hidden; when the content is removed or
// deleted elsewhere it deletes only itself. Make it with `new` and let go of it; a click on the
// dimmed area does nothing. Message thread.
class Screen : public juce::Component,
               public juce::ComponentListener,
               public juce::DeletedAtShutdown
{
public:
    // Takes the content (a zero-width content is shown at 300 x 450) and shows the overlay.
    // With a null content nothing is shown and the overlay never deletes itself.
    explicit Screen (juce::Component* contentToShow, std::function<void (juce::Component*)> onClosed = {});
    // Calls onClosed with the content, then deletes the content.
    ~Screen() override;

    // Whether the overlay was put on the desktop (also true with no display, where the
    // framework makes no window).
    bool isShownOnDesktop() const noexcept { return onDesktop; }
    // The content, null once it has left the overlay.
    juce::Component* getContent() const noexcept { return content; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void childrenChanged() override;
    void componentVisibilityChanged (juce::Component&) override;
    void componentBeingDeleted (juce::Component&) override;

private:
    juce::Component* content = nullptr;
    std::function<void (juce::Component*)> onClosed;
    bool onDesktop = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Screen)
};
