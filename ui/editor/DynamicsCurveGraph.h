#pragma once

#include "ui/toolkit/ColorShiftingComponent.h"

#include <memory>

class CompressorProcessor;

// A compressor's static transfer curve (input -60 ... 0 dB left to right, output -60 ... 0 dB
// bottom to top) with a fading trail of the current input/output level point and a bar of the
// detector envelope. Dragging sets the threshold (vertical) and the ratio (horizontal). Its 40 ms
// timer rebuilds the compressor's curve and knee when the compressor marks them dirty, also
// while the graph has no size. Message thread; the levels it reads are the audio thread's.
class DynamicsCurveGraph : public ColorShiftingComponent,
                           private juce::Timer
{
public:
    // `processor` must outlive the graph. The owner sets the bounds.
    explicit DynamicsCurveGraph (CompressorProcessor* processor);
    ~DynamicsCurveGraph() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    // One timer tick: rebuild the curve when dirty, repaint.
    void refresh();

    const juce::Image& getTrailImage() const noexcept { return trailImage; }

private:
    void timerCallback() override { refresh(); }
    void setFromPointer (const juce::MouseEvent&);

    CompressorProcessor* processor;
    juce::Image trailImage;
    std::unique_ptr<juce::Graphics> trailGraphics; // draws into trailImage; goes before it
    bool gestureOpen = false; // a press began the two gestures and its release has not ended them

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DynamicsCurveGraph)
};

// The background of a curve display with the curve fitted inside an 8 px margin; nothing when
// the component is narrower than 20 px. Colours are the component's own.
void drawCurvePath (juce::Graphics& g, juce::Component& component, juce::Path curve);

// A titled section box: a radial gradient from the mid tone at the top centre to the panel
// colour, the title in upper-case italics, and a line along the bottom.
void drawTitledSection (juce::Graphics& g, juce::Component& component, const juce::String& title,
                        juce::Rectangle<float> area);
