#pragma once

#include "ui/toolkit/ColorShiftingComponent.h"

#include <memory>

class AudioNode;
class MidiParam;
class MySharedData;
class QV_Slider;

// A stereo level meter of an AudioNode's input or output, with falling hold markers and a gain
// fader laid over it. It reads the node's levels at each paint (every 40 ms) and never writes
// the fader's parameter itself. The node must outlive the meter. Message thread.
class AudioLevelIndicator : public ColorShiftingComponent,
                            public juce::Timer
{
public:
    // Meters `node`'s output (or input) levels, with a fader on its "Volume" spanning its range.
    AudioLevelIndicator (AudioNode& node, const juce::String& name, bool output);
    ~AudioLevelIndicator() override;

    // Replaces the fader with one on `param`; with takeRange the meter spans the parameter's range.
    void setGainParameter (MidiParam* param, bool takeRange);
    QV_Slider* getGainSlider() const noexcept { return gainSlider.get(); }
    float getHeld (int channel) const noexcept { return held[channel & 1]; }

    void timerCallback() override { repaint(); }
    void resized() override;
    void paint (juce::Graphics&) override;

    float minDb = -80.0f;
    float maxDb = 0.0f;
    bool showGainSlider = true;

private:
    AudioNode* node;
    bool output;
    std::shared_ptr<MySharedData> sharedData;
    juce::ColourGradient gradient;
    std::unique_ptr<QV_Slider> gainSlider;
    float held[2] { 0.0f, 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioLevelIndicator)
};
