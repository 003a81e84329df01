#pragma once

#include "ui/editor/AutoFilterUI.h"
#include "ui/editor/DynamicsCurveGraph.h"
#include "ui/editor/HistoryGraph.h"
#include "ui/toolkit/AudioLevelIndicator.h"
#include "ui/toolkit/QV_Button.h"
#include "ui/toolkit/QV_Slider.h"

#include <atomic>
#include <functional>
#include <memory>

class CompressorProcessor;

// The compressor's panel: the level history across the top, the detector filter's response
// chart and the transfer curve below it, meters with the gain faders at the sides, and buttons
// for the mode, the mid/side routing, the saturators and the detector input. 600 x 500; below
// 300 x 300 a compact layout of meters, four knobs and the history. The buttons write the
// compressor's mode and routing directly; any change message of the compressor brings them back
// in line. Message thread; the lamp and the readouts read the audio thread's levels unlocked.
class CompressorUI : public ColorShiftingComponent,
                     public juce::ChangeListener
{
public:
    // The saturation lamp: brightness follows the level the saturators took away.
    class ShaperLED : public juce::Component,
                      private juce::Timer
    {
    public:
        explicit ShaperLED (const std::atomic<float>* level);
        ~ShaperLED() override;

        void paint (juce::Graphics&) override;
        float getLevel() const noexcept { return level != nullptr ? level->load() : 0.0f; }

    private:
        void timerCallback() override { repaint(); }
        const std::atomic<float>* level;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ShaperLED)
    };

    // Two linear levels shown in dB (one decimal, silence as -100) after the label's name.
    class RMSLabel : public juce::Component,
                     private juce::Timer
    {
    public:
        using Reader = std::function<float()>;
        RMSLabel (Reader first, Reader second);
        ~RMSLabel() override;

        void paint (juce::Graphics&) override;
        float getValue (int which) const { return which == 0 ? first() : second(); }
        static float toDecibels (float linear) noexcept;

    private:
        void timerCallback() override { repaint(); }
        Reader first, second;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RMSLabel)
    };

    // `processor` must outlive the panel. Starts at 600 x 500.
    explicit CompressorUI (CompressorProcessor* processor);
    ~CompressorUI() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Buttons, enablement and visibility from the compressor's state.
    void updateControls();

    // What the panel's children are, for its owner's tests and layout checks.
    QV_Slider* getSlider (int index) const noexcept { return sliders[index]; }
    DynamicsCurveGraph& getCurveGraph() noexcept { return *curveGraph; }
    HistoryGraph& getHistoryGraph() noexcept { return historyGraph; }
    BrickWallChart& getFilterChart() noexcept { return *filterChart; }
    AudioLevelIndicator& getInMeter() noexcept { return inMeter; }
    AudioLevelIndicator& getOutMeter() noexcept { return outMeter; }
    ShaperLED& getShaperLed() noexcept { return shaperLed; }
    RMSLabel& getRmsLabel (int which) noexcept { return which == 0 ? rmsIn : which == 1 ? rmsOut : rmsGr; }
    juce::ComboBox& getDetectorInputBox() noexcept { return detectorInputBox; }

    QV_Button autoReleaseButton, feedbackButton, peakButton, detectorFilterButton, autoMakeupButton;
    juce::TextButton softButton { "Soft" }, tradButton { "Trad" }, tapeButton { "Tape" };
    juce::TextButton compressButton { "Compress" }, expandButton { "Expand" }, upButton { "Up" }, downButton { "Down" };
    juce::TextButton midByMidButton { "M" }, midBySideButton { "S" }, sideByMidButton { "M" }, sideBySideButton { "S" };
    juce::TextButton midSideButton;
    juce::TextButton auditionButton { "audition" };
    QV_Slider ratioSlider, thresholdSlider;

private:
    void setMode (int mode);
    void saturatorClicked (juce::TextButton& button, int parameterIndex);
    void detectorInputChosen();
    void layOutFull (int w, int h);
    void layOutCompact (int w, int h);

    CompressorProcessor* processor;
    juce::OwnedArray<QV_Slider> sliders;
    std::unique_ptr<DynamicsCurveGraph> curveGraph;
    HistoryGraph historyGraph;
    AudioLevelIndicator inMeter, outMeter;
    ShaperLED shaperLed;
    RMSLabel rmsIn, rmsOut, rmsGr;
    juce::ComboBox detectorInputBox;
    std::unique_ptr<BrickWallChart> filterChart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorUI)
};
