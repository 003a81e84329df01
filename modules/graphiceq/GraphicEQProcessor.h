#pragma once

#include "core/InternalPlugin.h"
#include "core/PostedWork.h"
#include "modules/analyser/FFTProcessor.h"
#include "modules/graphiceq/GraphicEQBank.h"

#include <array>

// The 31-band graphic equaliser module: "Mix" (the base's, mirrored), "Q" and one gain per band,
// bands spaced evenly on the mel scale from 20 Hz. The product mirrors parameters 1 onwards.
// The audio work is GraphicEQBank's; the module feeds its output to its spectrum analyser.
//
// Threads: a "Q" change, from whichever thread, is posted to the message thread, which designs the
// new filters there; the audio thread takes them up at its next block (GraphicEQBank).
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

    // New filter coefficients for the current "Q" (message thread), then the response curve.
    void rebuildBandFilters();

    // The summed response of the bands, each weighted by the gain its ramp ends on (the gains the
    // audio thread last took, so all 0 before the first block), 256 points on the bands' mel
    // axis, each divided by the band count. Nothing in the product draws it. Called from the
    // thread that prepares and from the message thread; never on the audio thread.
    void computeResponse();

    // A copy of the curve as last computed (empty before the first preparation). Any thread but
    // the audio thread.
    juce::Array<float> getResponseCurve() const;

    float getQ() const;

    FFTProcessor analyser;
    int sampleRateInt = 0;
    GraphicEQBank bank;

private:
    struct RebuildPoster : public PostedWorkTarget
    {
        explicit RebuildPoster (GraphicEQProcessor& o) : owner (o) {}
        ~RebuildPoster() override { stopPostedWork(); }
        void performPostedWork() override { owner.rebuildBandFilters(); }
        GraphicEQProcessor& owner;
    };
    RebuildPoster rebuildPoster { *this };

    // Preparation and "Q" rebuilds run on different threads; each writes the curve whole.
    mutable juce::CriticalSection responseLock;
    juce::Array<float> responseCurve;

    // Audio thread: each band's last value in dB and its linear gain.
    std::array<float, numBands> bandDecibels, bandGains;
};
