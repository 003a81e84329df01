#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MoravelProcessor;

// The product's panel inside the editor frame.
class MoravelProcessorUI : public juce::Component
{
public:
    explicit MoravelProcessorUI (MoravelProcessor& processor);
    ~MoravelProcessorUI() override;

    void paint (juce::Graphics& g) override;

private:
    MoravelProcessor& processor;
};
