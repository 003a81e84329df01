#include "ui/editor/MoravelProcessorUI.h"

#include "core/MoravelProcessor.h"

MoravelProcessorUI::MoravelProcessorUI (MoravelProcessor& p) : processor (p)
{
    setName ("Moravel");
}

MoravelProcessorUI::~MoravelProcessorUI() = default;

void MoravelProcessorUI::paint (juce::Graphics& g)
{
    g.fillAll (findColour (juce::ResizableWindow::backgroundColourId));
    g.setColour (findColour (juce::Label::textColourId));
    g.drawText (processor.getName(), getLocalBounds(), juce::Justification::centred);
}
