/*
 * Builds the wave generator's editor: one slider per host parameter in parameter order, plus the
 * wave display. The display's pad is wired to the "Freq" and "Amp" parameters, and its wave box is
 * set from the oscillator's current wave type. resized() places the display in the upper half and
 * spreads the sliders evenly across the lower half.
 */
#include "ui/editor/LFOUI.h"

#include "modules/wavegen/WaveGenProcessor.h"

LFOUI::LFOUI (WaveGenProcessor* module)
    : juce::AudioProcessorEditor (module),
      processor (module),
      graph (&module->oscillator)
{
    const int count = processor->getParameters().size();
    for (int i = 0; i < count; ++i)
        addAndMakeVisible (sliders.add (new QV_Slider (processor->params[i])));

    addAndMakeVisible (graph);

    graph.xParam = processor->params[WaveGenProcessor::freqIndex];
    graph.yParam = processor->params[WaveGenProcessor::ampIndex];
    // The pad drives both axes or neither: if either parameter is missing, both are cleared.
    if (graph.xParam == nullptr || graph.yParam == nullptr)
        graph.xParam = graph.yParam = nullptr;

    // Copies only the explicit colours the editor has at this point.
    copyAllExplicitColoursTo (graph);

    graph.waveBox.setSelectedIndex (processor->oscillator.waveType.load());
    graph.waveBox.setVisible (true);

    setRepaintsOnMouseActivity (true);
    setSize (300, 200);
}

LFOUI::~LFOUI() = default;

void LFOUI::resized()
{
    const int W = getWidth(), H = getHeight();
    graph.setBounds (0, 5, W, H / 2);

    // The graph's lower 5 px lie over the sliders' top edge.
    const int k = sliders.size();
    if (k == 0)
        return;
    // The width may be fractional, and each x is truncated on its own so the columns do not drift;
    // with W = 300 and k = 7, w is about 42.86, giving x values 0, 42, 85, 128 and so on.
    const float w = (float) W / (float) k;
    for (int i = 0; i < k; ++i)
        sliders[i]->setBounds ((int) ((float) i * w), H / 2, (int) w, H / 2);
}
