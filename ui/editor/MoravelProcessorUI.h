#pragma once

#include "ui/toolkit/ColorShiftingComponent.h"
#include "ui/toolkit/QV_Button.h"
#include "ui/toolkit/QV_Slider.h"

#include <memory>

class MoravelProcessor;
class DynamicsCurveGraph;

// The product's panel inside the editor frame (670 x 280): the equaliser's panel on the left, and
// on the right the "Use Limiter" and "Filter Mix" switches over the "Q" and "Mix" knobs. It also
// holds a curve graph of the product's compressor with no size: its timer keeps the compressor's
// curve and knee current. Message thread.
class MoravelProcessorUI : public ColorShiftingComponent,
                           public juce::Value::Listener
{
public:
    explicit MoravelProcessorUI (MoravelProcessor& processor);
    ~MoravelProcessorUI() override;

    void resized() override;
    void valueChanged (juce::Value&) override {}

    static constexpr int defaultWidth = 670;
    static constexpr int defaultHeight = 280;

    // The knob of host parameter `index` (1 "Mix", 3 "Q" are placed; the others have no bounds).
    QV_Slider* getSlider (int index) const noexcept { return sliders[index]; }
    QV_Button& getLimiterButton() noexcept { return limiterButton; }
    QV_Button& getFilterButton() noexcept { return filterButton; }
    juce::Component* getEqualiserPanel() const noexcept { return eqPanel.get(); }
    DynamicsCurveGraph* getCurveGraph() const noexcept { return curveGraph.get(); }

private:
    // Destroyed in the reverse order: the switches first, the sliders last.
    MoravelProcessor& processor;
    juce::OwnedArray<QV_Slider> sliders;
    std::unique_ptr<DynamicsCurveGraph> curveGraph;
    std::unique_ptr<juce::Component> eqPanel;
    QV_Button limiterButton;
    QV_Button filterButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MoravelProcessorUI)
};
