#pragma once

#include "core/MidiParam.h"
#include "ui/toolkit/ColorShiftingComponent.h"
#include "ui/toolkit/ComboBoxes.h"
#include "ui/toolkit/XYPadGestures.h"

#include <memory>

class BlepOscillator;
class MySharedData;

// The wave display: a scrolling scope of an oscillator's output, a waveform selector in its
// top-right corner that sets the oscillator's waveform, and an XY pad for two parameters its owner
// picks. The selector hides at rest, fades in while the mouse is over the graph and fades out
// during a press. Message thread; the paint is the one reader of the oscillator's scope ring.
class WaveGeneratorGraph : public ColorShiftingComponent,
                           public juce::ChangeListener,
                           private juce::Timer
{
public:
    // `oscillator` (may be null: then no scope) is not owned and must outlive the graph.
    explicit WaveGeneratorGraph (BlepOscillator* oscillator);
    ~WaveGeneratorGraph() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Selector fades (ms).
    static constexpr int enterFadeMs = 250, pressFadeMs = 500, exitFadeMs = 1000;

    BlepOscillator* source = nullptr; // drawn, and set by the selector; not owned, may be null
    // The pad's parameters: x across, y upwards (which also scales the drawn scope). Set both or
    // neither; with none the pad sets nothing.
    MidiParam* xParam = nullptr;
    MidiParam* yParam = nullptr;
    WaveformComboBox waveBox { "wave" }; // the waveform selector: its owner makes it visible
    bool fadeWithMouse = true;           // a press fades the selector out, its release back in

private:
    void timerCallback() override;
    bool isPad() const noexcept { return xParam != nullptr && yParam != nullptr; }
    void readScope();

    juce::Image scopeImage;
    juce::ComponentAnimator animator; // destroyed before the selector it fades
    std::shared_ptr<MySharedData> sharedData; // the process's shared data lives while a graph does
    juce::Array<float> scopeRing;     // the newest scope samples, as a ring
    int ringPosition = 0;
    float lastY = 0.0f;
    XYPadGestures pad; // the gestures a press began, ended on release

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveGeneratorGraph)
};
