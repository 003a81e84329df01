#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class InternalPlugin;

// The frame of the editor: holds the processor's panel (and, later, the header around it).
class AP_Layout : public juce::Component
{
public:
    explicit AP_Layout (std::unique_ptr<juce::Component> panel);
    ~AP_Layout() override;

    void resized() override;
    juce::Component* getPanel() const noexcept { return panel.get(); }

private:
    std::unique_ptr<juce::Component> panel;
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
