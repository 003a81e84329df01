/*
 * Lays out the product's panel. It creates one knob per host parameter, the equaliser's own panel
 * (if the equaliser supplies one) and the two switches, then sizes the panel to its defaults.
 * resized() gives the equaliser all but a 58 px right column, and that column holds the switches
 * stacked over the "Q" and "Mix" knobs.
 */
#include "ui/editor/MoravelProcessorUI.h"

#include "core/MoravelProcessor.h"
#include "ui/editor/DynamicsCurveGraph.h"

MoravelProcessorUI::MoravelProcessorUI (MoravelProcessor& p)
    : processor (p),
      limiterButton (p.params[MoravelProcessor::limiterIndex]),
      filterButton (p.params[MoravelProcessor::filterIndex])
{
    setName ("Moravel");

    // One knob per host parameter, in parameter order; only "Q" and "Mix" get a place.
    const int numHostParameters = processor.getParameters().size();
    for (int i = 0; i < numHostParameters; ++i)
    {
        auto* slider = sliders.add (new QV_Slider (processor.params[i]));
        // Every knob gets the same look and circular dragging, whether or not it is placed.
        slider->style = 7;
        slider->circularDrag = true;
        addAndMakeVisible (slider);
    }

    // Never given bounds: it only keeps the compressor's curve and knee current.
    curveGraph = std::make_unique<DynamicsCurveGraph> (&processor.compressor);
    addAndMakeVisible (*curveGraph);

    eqPanel = processor.equaliser.createProcessorPanel();
    // The equaliser may return no panel; resized() then leaves the space empty.
    if (eqPanel != nullptr)
        addAndMakeVisible (*eqPanel);

    addAndMakeVisible (limiterButton);
    addAndMakeVisible (filterButton);
    setSize (defaultWidth, defaultHeight);
}

MoravelProcessorUI::~MoravelProcessorUI() = default;

void MoravelProcessorUI::resized()
{
    const int W = getWidth(), H = getHeight();

    juce::Rectangle<int> eqArea (0, 4, W - 58, H - 4);
    if (eqPanel != nullptr)
        eqPanel->setBounds (eqArea);

    const int x = eqArea.getRight() + 4;
    limiterButton.setBounds (x, 4, 50, 22);
    filterButton.setBounds (x, limiterButton.getBottom(), 50, 22);

    int y = filterButton.getBottom() + 4;
    // At 670 x 280, x is 616 and y is 52, so each knob is 110 px tall: "Q" sits at y 52 and "Mix"
    // at y 166, and both are 50 px wide.
    const int h = (int) ((float) (H - y - 8) * 0.5f);

    // An out-of-range index gives null from the OwnedArray, so a missing knob is skipped.
    if (auto* q = sliders[MoravelProcessor::qIndex])
        q->setBounds (x, y, W - x - 4, h);
    y += h + 4;
    if (auto* mix = sliders[MoravelProcessor::mixIndex])
        mix->setBounds (x, y, W - x - 4, h);
}
