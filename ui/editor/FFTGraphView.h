#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class FFTProcessor;

// The live spectrum of an analyser: the mel curve drawn into an off-screen image whose older
// frames fade, drift up and to the right and turn grey while no audio arrives. Draws no
// background and takes no clicks. Message thread; each paint is the analyser's one spectrum reader.
class FFTGraphView : public juce::Component,
                     private juce::Timer
{
public:
    // `analyser` must outlive the view. Starts at 300 x 300 with its 50 ms timer running.
    explicit FFTGraphView (FFTProcessor& analyser);
    ~FFTGraphView() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void lookAndFeelChanged() override;

    // Rebuilds the curve from a new mel read of the analyser (takes a frame from its queue).
    void updatePath();

    // One tick of the activity fade: the trace strengthens by 10 % while blocks arrive and weakens
    // by 5 % once they have stopped for 100 ms. The timer runs it while the view is on screen.
    void updateActivity();

    // Curve points asked of the analyser at a view width: 128 up to 300 px, 256 up to 640, else 512.
    static int pointsForWidth (int width) noexcept;

    void setFadeFactor (float factor) noexcept { fadeFactor = factor; }
    float getLevel() const noexcept { return level; }   // trace strength, 0 ... 100
    bool isActive() const noexcept { return active; }   // audio within the last 100 ms
    const juce::Image& getImage() const noexcept { return image; } // the off-screen history

    float fadeFactor = 0.85f; // the image's alpha is multiplied by it on every paint

private:
    void timerCallback() override;

    juce::Image image;
    std::unique_ptr<juce::Graphics> imageGraphics;
    juce::Path spectrumPath;
    FFTProcessor* processor;
    bool active = false;
    float level = 0.0f;
    const float maxLevel = 100.0f;
    juce::ColourGradient gradient;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTGraphView)
};

// A scrolling spectrogram of an analyser: one line of linear-frequency colours per tick (hue
// follows frequency, brightness the level from -20 dB to 60 dB), moving up a row per paint.
// The product does not show it. Message thread.
class FFTHistogram : public juce::Component,
                     private juce::Timer
{
public:
    // `analyser` must outlive the view. Starts at 300 x 300 with its 50 ms timer running.
    explicit FFTHistogram (FFTProcessor& analyser);
    ~FFTHistogram() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    // The activity step of FFTGraphView, then the next line from the analyser.
    void updateActivity();
    void drawNextLine();

    // Draws the bottom row from the bin magnitudes m[0 .. numBins - 1].
    void drawLine (const float* magnitudes, int numBins);

    float getLevel() const noexcept { return level; }   // as FFTGraphView's
    bool isActive() const noexcept { return active; }
    const juce::Image& getImage() const noexcept { return image; } // the lines, newest at the bottom

private:
    void timerCallback() override;

    juce::Image image;
    FFTProcessor* processor;
    bool active = false;
    float level = 0.0f;
    const float maxLevel = 100.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FFTHistogram)
};
