#pragma once

#include "ui/toolkit/ColorShiftingComponent.h"

// The component that holds the keyboard focus, as the colour panel reads it. Tests replace the
// reader (a window without a display never takes the focus). Message thread.
namespace qv
{
    using FocusReader = juce::Component* (*) ();

    // The framework's focused component unless a reader is set.
    juce::Component* focusedComponent();

    // Replaces the reader; null restores the framework's.
    void setFocusReader (FocusReader reader);
} // namespace qv

// The small colour panel the main menu drops into the top centre of the editor frame: hue,
// saturation and brightness of the look's seed colour. Every change derives the palette anew and
// re-colours the whole window. It owns itself: once the keyboard focus is neither on it nor inside
// it, it takes itself out of its parent and deletes itself (checked every 100 ms). Message thread.
class ColorShifter : public ColorShiftingComponent,
                     public juce::Button::Listener,
                     public juce::Slider::Listener,
                     private juce::Timer,
                     public juce::DeletedAtShutdown
{
public:
    // `current`: the look's tint colour (the seed's hue and brightness, the scheme's saturation).
    explicit ColorShifter (juce::Colour current);
    ~ColorShifter() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDrag (const juce::MouseEvent&) override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override {}

    // Sends the sliders' colour to the look and re-colours the top-level component.
    void applySliders();

    // The seed colour last sent to the look.
    juce::Colour getSeedColour() const noexcept { return seedColour; }

    static constexpr int focusCheckMs = 100;

    juce::Slider hueSlider, contrastSlider, saturationSlider, brightnessSlider;

private:
    void timerCallback() override;

    juce::Colour seedColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColorShifter)
};
