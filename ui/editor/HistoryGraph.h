#pragma once

#include "ui/toolkit/ColorShiftingComponent.h"

#include <memory>

class CompressorProcessor;

// The scrolling level history of a compressor, newest on the right: the detector's input level,
// its level after the gain change and the gain change itself, over a background whose dark band
// marks the threshold. Only the newly arrived points are drawn each frame; the rest of the
// picture moves left inside a cached image. A vertical drag sets "Threshold" (no gesture, as a
// background control); the pointer shows the three values under it. The zoom button in the
// top-right corner sets how many points per second the compressor records.
// Message thread; the paint is the one reader of the compressor's channel-0 history FIFOs.
class HistoryGraph : public ColorShiftingComponent,
                     private juce::Timer
{
public:
    // Drag it right or up to record more points per second, left or down for fewer
    // (100 ... 2000); its plus sign grows with the rate.
    class ZoomButton : public juce::Component
    {
    public:
        explicit ZoomButton (CompressorProcessor* processor);

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

    private:
        CompressorProcessor* processor;
        float dragStartRate = 200.0f;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomButton)
    };

    // `processor` must outlive the graph. The owner sets the bounds.
    explicit HistoryGraph (CompressorProcessor* processor);
    ~HistoryGraph() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    const juce::Image& getHistoryImage() const noexcept { return historyImage; }
    int getRingLength() const noexcept { return ringLength; }
    int getRingPosition() const noexcept { return ringPosition; }
    ZoomButton& getZoomButton() noexcept { return zoomButton; }

    // The value (dB) that a trace shows at column x: 0 the input level, 1 the output level, 2 the
    // gain change.
    float valueAt (int trace, int x) const;

    // Where the pointer's readouts go for a value: level (dB) or gain change (dB) at height h.
    static int levelReadoutY (float db, int h) noexcept;
    static int gainReadoutY (float db, int h) noexcept;

private:
    void timerCallback() override { repaint(); }
    // Reads the new points and draws them into the image; false when fewer than 10 were ready.
    bool addSegment();
    void drawReadouts (juce::Graphics&, int mouseX);

    CompressorProcessor* processor;
    juce::Image historyImage;
    std::unique_ptr<juce::Graphics> historyGraphics; // draws into historyImage; goes before it
    juce::Array<float> inputRing, outputRing, reductionRing;
    int ringLength = 500;
    int ringPosition = 0;
    float lastInput = 100.0f, lastOutput = 100.0f, lastReduction = 100.0f;
    int hoverX = -1; // the pointer's x while it is over the graph itself, else -1
    ZoomButton zoomButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryGraph)
};
