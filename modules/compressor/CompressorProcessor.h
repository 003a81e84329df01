#pragma once

#include "core/InternalPlugin.h"
#include "core/PostedWork.h"
#include "modules/autofilter/AutoFilterProcessor.h"
#include "modules/compressor/CompressorDetector.h"
#include "modules/compressor/GainComputer.h"
#include "modules/compressor/LookaheadDelay.h"

#include <atomic>

// A stereo dynamics module: four gain-computer modes (downward/upward compression and
// expansion) driven by a per-channel windowed-RMS or peak detector with attack and release, a
// lookahead delay reported as latency, mid/side processing, a stereo link, a "Sidechain" input
// bus, a side-chain filter (an AutoFilterProcessor), manual or automatic make-up gain and three
// parallel saturators. Level and gain histories go to the panel through lock-free FIFOs.
//
// Threads: process() on the audio thread; parameterValueChanged on the message thread. Settings
// and panel-facing fields cross threads as atomics. Once prepared, a block
// of at most the prepared size allocates nothing.
class CompressorProcessor : public InternalPlugin
{
public:
    CompressorProcessor();
    ~CompressorProcessor() override;

    enum ParameterIndex
    {
        preGainIndex = 0,
        thresholdIndex = 1,
        ratioIndex = 2,
        attackIndex = 3,
        releaseIndex = 4,
        kneeIndex = 5,
        lookaheadIndex = 6,
        windowIndex = 7,
        postGainIndex = 8,
        autoMakeupIndex = 9,
        sidechainIndex = 10,
        midSideIndex = 11,
        stereoLinkIndex = 12,
        autoReleaseIndex = 13,
        feedbackIndex = 14,
        usePeakIndex = 15,
        softClipIndex = 16,
        saturationIndex = 17,
        tanhSaturationIndex = 18,
        filterEnabledIndex = 19,
        filterFreqIndex = 20,
        filterResIndex = 21,
        mixIndex = 22
    };

    const juce::String getName() const override { return "Compressor"; }
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    std::unique_ptr<juce::Component> createProcessorPanel() override;
    void restoreSubStates (juce::ValueTree tree) override;
    void addSubStates (juce::ValueTree tree) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    // Stores the mode and marks the transfer curve for rebuilding.
    void setCompressorMode (int mode);

    // The detector loop: one gain per sample of the detector buffer's channels 0 and 1.
    void computeGainCurves (const juce::AudioBuffer<float>& detector);

    // Rebuilds the transfer curve (and takes the knee amount from "Knee") when it is marked
    // dirty. Message thread.
    void buildTransferCurve();

    // The static curve with the present threshold, ratio, knee amount and mode.
    GainComputerSettings getCurveSettings() const noexcept;

    // The transfer curve as last built (message thread).
    juce::Path getTransferCurve() const { return transferCurve; }

    // Gains of the last block (audio thread, or tests after a block).
    const float* getGainCurve (int channel) const noexcept { return detector.getGainCurve (channel); }

    //==============================================================================
    LookaheadDelay delayLine;
    AutoFilterProcessor sidechainFilter;

    // Latched settings, written by the parameter listener and prepare, read per block. Attack and
    // release are in milliseconds, also when their parameters are in measures; those two are
    // worked out again at the start of every block's detector pass.
    std::atomic<float> threshold { -15.0f };
    std::atomic<float> ratio { 0.5f };
    std::atomic<float> attackMs { 0.0f };
    std::atomic<float> releaseMs { 0.0f };
    std::atomic<float> lookaheadMs { 0.0f };
    std::atomic<float> window { 16.0f };

    float previousPreGain = 0.0f;
    std::atomic<float> kneeAmount { 0.0f };

    CompressorDetector detector;

    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> makeupSmoothers[2];

    juce::AudioBuffer<float> detectorBuffer, midSideBuffer, saturationBuffer;

    // Panel-facing state.
    std::atomic<bool> listen { false };
    std::atomic<float> historyRate { 200.0f };
    std::atomic<bool> curveDirty { true };
    std::atomic<float> saturationLevelChange { 0.0f };
    std::atomic<int> compressorMode { downwardCompression };
    std::atomic<bool> useMidSideMode { false };
    std::atomic<int> midCompBy { 0 };
    std::atomic<int> sideCompBy { 2 };
    std::atomic<int> feedback { 0 };
    std::atomic<float> latchedEnvelopes[2] {};
    std::atomic<float> inputLevel { 0.0f };
    std::atomic<float> outputLevelAfterGain { 0.0f };
    std::atomic<float> inputLevels[2] {};
    std::atomic<float> outputLevels[2] {};

private:
    void readLatchedSettings();
    // Attack and release in milliseconds from their parameters, by the kind of their units (any
    // thread).
    void updateTimes();
    void updateLatency (double sampleRate);
    void recoverFromNonFinite (juce::AudioBuffer<float>& buffer) noexcept;

    juce::Path transferCurve;

    // Change messages asked for off the message thread are sent from it.
    struct Poster : public PostedWorkTarget
    {
        explicit Poster (CompressorProcessor& o) : owner (o) {}
        ~Poster() override { stopPostedWork(); }
        void performPostedWork() override { owner.sendChangeMessage(); }
        CompressorProcessor& owner;
    };

    Poster poster { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorProcessor)
};
