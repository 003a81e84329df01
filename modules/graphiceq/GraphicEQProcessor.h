#pragma once

#include "core/InternalPlugin.h"

// The 31-band graphic equaliser module: "Mix" (the base's, mirrored), "Q" and one gain per band,
// bands spaced evenly on the mel scale from 20 Hz. The product mirrors parameters 1 onwards.
class GraphicEQProcessor : public InternalPlugin
{
public:
    GraphicEQProcessor();
    ~GraphicEQProcessor() override;

    static constexpr int numBands = 31;

    // Crossover frequency f(j) of the mel-spaced band edges, in single precision.
    static float bandFrequency (int j) noexcept;

    const juce::String getName() const override { return "Graphic Equalizer"; }
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    std::unique_ptr<juce::Component> createProcessorPanel() override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    // New filter coefficients after a change of the sample rate or "Q" (message thread).
    void rebuildBandFilters();

    int sampleRateInt = 0;
};
