#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class InternalPlugin;

// The frame of the editor: holds the processor's panel (and, later, the header around it) and
// carries out the main menu's choices. Message thread.
class AP_Layout : public juce::Component
{
public:
    // processor: the editor's processor (may be null), whose shared data the menu uses.
    explicit AP_Layout (std::unique_ptr<juce::Component> panel, InternalPlugin* processor = nullptr);
    ~AP_Layout() override;

    void resized() override;
    juce::Component* getPanel() const noexcept { return panel.get(); }

    // The main menu's result: 5 opens the updates panel; 7 to 11 start the content job of mode
    // id - 7, for an admin account only. Other ids are handled elsewhere or ignored.
    void menuItemChosen (int itemId);

    // Shows the updates panel in a "Quenford Software Plugins" window inside a new overlay;
    // makes the shared data's updater when it has none (not started).
    void openUpdaterScreen();

    // The overlay last opened here, while it exists (for tests; nothing owns it here).
    juce::Component* getLastOverlay() const { return lastOverlay.getComponent(); }

private:
    std::unique_ptr<juce::Component> panel;
    InternalPlugin* processor = nullptr;
    juce::Component::SafePointer<juce::Component> lastOverlay;
};

// The editor every processor returns: its panel inside the layout frame. It restores its size
// from the shared user data when made and stores it when destroyed. For the host-facing
// processor it applies the colour scheme stored in the product settings ("UISeedColor", "sat",
// "contrast").
class AP_Editor : public juce::AudioProcessorEditor
{
public:
    AP_Editor (std::unique_ptr<juce::Component> panel, InternalPlugin* processor);
    ~AP_Editor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    AP_Layout& getLayout() noexcept { return layout; }

    static constexpr int defaultWidth = 960;
    static constexpr int defaultHeight = 560;

private:
    void applyStoredColourScheme();

    InternalPlugin& owner;
    AP_Layout layout;
};
