#pragma once

#include "ui/editor/WaveGeneratorGraph.h"
#include "ui/toolkit/ComboBoxes.h"
#include "ui/toolkit/QV_Slider.h"
#include "ui/toolkit/XYPadGestures.h"

#include <memory>

class AutoFilterProcessor;
class MidiParam;

// Selector entries of the filter types: seven entries for types 1, 2, 4, 5, 6, 7 and 8. Types
// without an entry (0 before any is set, 3 and 9) show no entry (-1).
namespace FilterTypeEntries
{
    constexpr int numEntries = 7;
    int indexForType (int type) noexcept; // -1 for a type without an entry
    int typeForIndex (int index) noexcept; // 0 for an index outside the entries

    // Adds the look's seven filter-type icons to the box, in entry order.
    void addIcons (QV_IconComboBox& box);
} // namespace FilterTypeEntries

// The auto filter's magnitude response over the spectrum of its analyser, with an XY pad for
// "Freq" (across) and "Res" (upwards) and a filter-type selector in the top-right corner that is
// hidden until its owner shows it or the mouse enters. The selector follows the processor's type
// without telling anyone; only a choice made in it sets the type.
// Message thread; the response is read from the processor on each paint.
class BrickWallChart : public ColorShiftingComponent,
                       public juce::ChangeListener,
                       private juce::Timer
{
public:
    // `processor` must outlive the chart. The owner sets the bounds.
    explicit BrickWallChart (AutoFilterProcessor* processor);
    ~BrickWallChart() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void focusLost (FocusChangeType) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Rebuilds responsePath from the processor's filter: one point per pixel column of the inner
    // width (width - 6), fitted to the chart with a 4 px margin, larger magnitudes up.
    void updateResponse();
    const juce::Path& getResponsePath() const noexcept { return responsePath; }
    // The transform that fits `path`'s bounds to the chart (see updateResponse).
    juce::AffineTransform getResponseTransform (const juce::Path& path);
    // One tick of the timer: a repaint while the module is enabled.
    void tick();

    static constexpr int enterFadeMs = 250, pressFadeMs = 500, exitFadeMs = 1000;

    MidiParam* xParam = nullptr; // "Freq"; with yParam null the pad sets nothing
    MidiParam* yParam = nullptr; // "Res"
    QV_IconComboBox typeBox { juce::String() };
    bool fadeWithMouse = false; // a press fades the selector out, its release back in
    juce::Component* getSpectrumView() const noexcept { return spectrumView.get(); }

private:
    void timerCallback() override { tick(); }

    AutoFilterProcessor* processor;
    juce::Path responsePath;
    juce::AffineTransform responseTransform;
    std::unique_ptr<juce::Component> spectrumView;
    juce::ComponentAnimator animator; // destroyed before the selector it fades
    XYPadGestures pad; // the gestures a press began, ended on release or when the focus goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrickWallChart)
};

// The auto filter's panel ("tt filter control"): the response chart with its pad and selector,
// the LFO's wave graph (pad: the LFO's "Freq" across, "Amp" upwards) and one slider per
// parameter around them. Opening it changes nothing in the processor. Message thread.
class AutoFilterUI : public ColorShiftingComponent,
                     public juce::ChangeListener
{
public:
    // `processor` must outlive the panel. Starts at 500 x 250.
    explicit AutoFilterUI (AutoFilterProcessor* processor);
    ~AutoFilterUI() override;

    void paint (juce::Graphics&) override {}
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Slider names, the LFO's waveform and the type entry from the processor.
    void refreshFromProcessor();

    QV_Slider* getSlider (int index) const noexcept { return sliders[index]; }
    BrickWallChart& getChart() noexcept { return *filterChart; }
    WaveGeneratorGraph& getLfoGraph() noexcept { return *lfoGraph; }
    QV_IconComboBox& getHiddenTypeBox() noexcept { return typeBox; }

private:
    AutoFilterProcessor* processor;
    QV_IconComboBox typeBox { juce::String() }; // never shown
    juce::OwnedArray<QV_Slider> sliders;
    std::unique_ptr<BrickWallChart> filterChart;
    std::unique_ptr<WaveGeneratorGraph> lfoGraph;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoFilterUI)
};
