#pragma once

#include "ui/editor/WaveGeneratorGraph.h"
#include "ui/toolkit/QV_Slider.h"

#include <juce_audio_processors/juce_audio_processors.h>

class WaveGenProcessor;

// The wave generator module's own editor: the wave display, whose pad drives "Freq" (across) and
// "Amp" (upwards), over a row of one slider per parameter. Message thread.
class LFOUI : public juce::AudioProcessorEditor
{
public:
    // `module` must outlive the editor. Starts at 300 x 200.
    explicit LFOUI (WaveGenProcessor* module);
    ~LFOUI() override;

    void resized() override;

    QV_Slider* getSlider (int index) const noexcept { return sliders[index]; } // of parameter `index`, or null
    WaveGeneratorGraph& getGraph() noexcept { return graph; }

private:
    WaveGenProcessor* processor;
    juce::OwnedArray<QV_Slider> sliders;
    WaveGeneratorGraph graph; // destroyed before the sliders

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LFOUI)
};
