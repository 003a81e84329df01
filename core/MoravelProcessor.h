#pragma once

#include "core/ButterworthLowPass.h"
#include "core/InternalPlugin.h"
#include "core/SaturationLimiter.h"
#include "modules/compressor/CompressorProcessor.h"
#include "modules/graphiceq/GraphicEQProcessor.h"

// The processor the host sees: a stereo effect that runs the graphic equaliser on a two-channel
// work buffer, then an optional limiter ("Use Limiter") and an optional 8 kHz low-pass
// ("Filter Mix"). It exposes "Enabled", "Mix", the two switches, the equaliser's "Q" and its 31
// band gains: 36 host parameters.
class MoravelProcessor : public InternalPlugin
{
public:
    MoravelProcessor();
    ~MoravelProcessor() override;

    const juce::String getName() const override { return "Moravel"; }
    juce::AudioProcessorEditor* createEditor() override;
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    std::unique_ptr<juce::Component> createProcessorPanel() override;
    void restoreSubStates (juce::ValueTree tree) override;
    void addSubStates (juce::ValueTree tree) override;
    // The modules' restores count too: they set the product's shared parameters after its own job.
    bool isRestoringState() const override;

    // Reports a usage session through a self-deleting web client.
    static void createUsageSessionClient();

    // Low-pass cut-off of "Filter Mix".
    static constexpr double lowPassFrequency = ButterworthLowPass::cutoffHz;

    // The limiter's two shapes, in place: tanh (x) / tanh (1), then the cubic soft clip.
    static void saturate (float* samples, int numSamples) noexcept;
    static void softClip (float* samples, int numSamples) noexcept;

    GraphicEQProcessor equaliser;
    // Built, preset, prepared, given the play head and saved with the product; the block never
    // runs it and none of its parameters is exposed to the host.
    CompressorProcessor compressor;
    juce::AudioBuffer<float> workBuffer; // 2 x the prepared block size
    juce::MidiBuffer pieceMidi;          // the MIDI of one piece of the block, for the equaliser
    SaturationLimiter limiter;   // "Use Limiter": both shapes in one vectorised pass
    ButterworthLowPass lowPass;  // "Filter Mix", both channels

    enum ParameterIndex
    {
        enabledIndex = 0,
        mixIndex = 1,
        limiterIndex = 2,
        qIndex = 3,
        filterIndex = 4,
        firstBandIndex = 5
    };
};
