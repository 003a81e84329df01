#pragma once

#include "ui/editor/FFTGraphView.h"
#include "ui/toolkit/QV_Slider.h"

class GraphicEQProcessor;

// The graphic equaliser's panel: 31 band bars side by side over the live spectrum of the
// equaliser's output. A press or a drag anywhere on the panel sets the band under the pointer to
// the pointer's height, so one stroke draws a curve across the bands. Message thread.
class GraphicEQUI : public ColorShiftingComponent
{
public:
    // A band bar: paints the band's gain and leaves presses and drags to the panel; a release ends
    // the band's gesture and a double click resets it to 0 dB, as any slider does.
    class EQSlider : public QV_Slider
    {
    public:
        explicit EQSlider (MidiParam* param);

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override {}
        void mouseDrag (const juce::MouseEvent&) override {}
    };

    // `processor` must outlive the panel. Starts at 450 x 150.
    explicit GraphicEQUI (GraphicEQProcessor& processor);
    ~GraphicEQUI() override;

    void resized() override;
    void paint (juce::Graphics&) override;

    // The panel hears the presses and drags of all its children too.
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    // The slider of parameter `index` (0 "Mix", 1 "Q", 2 + k band k), or null.
    EQSlider* getSlider (int index) const noexcept { return sliders[index]; }
    FFTGraphView& getSpectrumView() noexcept { return *spectrumView; }

private:
    void setBandFromPointer (const juce::MouseEvent&);

    GraphicEQProcessor& processor;
    std::unique_ptr<FFTGraphView> spectrumView;
    juce::OwnedArray<EQSlider> sliders; // destroyed before the spectrum view

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GraphicEQUI)
};
