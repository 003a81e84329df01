#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class QV_Slider;

// The text child of a QV_Slider: its name at rest, its formatted value for a second after each
// change, and the field in which a value is typed. Clicks pass through to the slider.
// Message thread.
class NameAndValueLabel : public juce::Label,
                          public juce::Timer
{
public:
    NameAndValueLabel (QV_Slider* slider, const juce::String& componentName, const juce::String& text);
    ~NameAndValueLabel() override;

    // Stores the text shown at rest and sets the component name.
    void setName (const juce::String& newName) override;

    // Shows the parameter's current value in its units for 1000 ms.
    void formatValue();

    // The text formatValue would show for the plain value `f` of the slider's parameter.
    juce::String formatPlainValue (float f) const;

    // Whether a value is being shown (the timer runs exactly then).
    bool isShowingValue() const { return isTimerRunning(); }
    const juce::String& getRestName() const noexcept { return restName; }

    void timerCallback() override;
    void paint (juce::Graphics&) override;

private:
    QV_Slider* slider;
    juce::String restName;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameAndValueLabel)
};
