#pragma once

#include "core/InternalPlugin.h"
#include "core/PostedWork.h"
#include "modules/autofilter/FilterHandover.h"
#include "modules/analyser/FFTProcessor.h"
#include "modules/wavegen/WaveGenProcessor.h"

#include <atomic>
#include <memory>

// A stereo filter module whose cutoff a low-frequency oscillator can sweep: one of nine RBJ
// designs (AutoFilterDesigns) run as a two-channel gliding filter, its cutoff taken from "Freq"
// plus 0.3 x the wave generator's value x "LFO Amp", and its output shown by its own analyser.
// The compressor runs one as its side-chain filter.
//
// Threads: the audio thread alone owns and runs the live filter. Type changes (message thread,
// load thread) build a new filter and hand it over through a FilterHandover; the old one is
// destroyed off the audio thread. Parameter changes are applied to a control-side twin of the
// filter (same design, one channel, never run) and travel to the live filter as values. The
// panel and getters read the live filter's values, which the audio thread publishes every block
// (the modulated cutoff among them), with control values it has not taken yet on top.
class AutoFilterProcessor : public InternalPlugin
{
public:
    AutoFilterProcessor();
    ~AutoFilterProcessor() override;

    enum ParameterIndex
    {
        enabledIndex = 0,
        mixIndex = 1,
        freqIndex = 2,
        resIndex = 3,
        lfoFreqIndex = 4,
        lfoAmpIndex = 5,
        lfoWarpIndex = 6,
        lfoPhaseIndex = 7
    };

    static constexpr int transitionSamples = 1024;

    const juce::String getName() const override { return "AutoFilter"; }
    void reset() override;
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    std::unique_ptr<juce::Component> createProcessorPanel() override;
    void restoreSubStates (juce::ValueTree tree) override;
    void addSubStates (juce::ValueTree tree) override;
    void parameterValueChanged (int parameterIndex, float newValue) override;

    // Selects design 1..9 (see AutoFilterDesigns); other numbers keep the current design. Not on
    // the audio thread.
    void setFilterType (int type);

    int getFilterType() const noexcept { return filterType.load(); }
    int getKind() const noexcept { return kind.load(); }

    // The running filter: its values as of its last block (the modulated cutoff included), with
    // values set since on top; until the audio thread runs a newly selected type, that type's
    // starting values. Message or load thread.
    Dsp::ParamValues getFilterParams() const;
    double getFilterParam (int index) const;
    int getFilterNumParams() const;
    Dsp::ParamInfo getFilterParamInfo (int index) const;
    std::string getFilterName() const;
    Dsp::Complex getFilterResponse (double normalisedFrequency) const;

    // The cutoff the modulation last gave the running filter (0 until it ran).
    float getLastCutoff() const noexcept { return lastCutoff.load(); }

    // Plain value of "Freq" mapped as the modulation maps it: normalised u, clamped to 0..1,
    // through the parameter's range.
    float cutoffForNormalised (double u) const;

    std::atomic<int> filterType { 0 };
    juce::AudioBuffer<float> workBuffer;
    std::atomic<float> lastCutoff { 0.0f };
    std::atomic<int> kind { Dsp::bandPass };

    FFTProcessor analyser;
    WaveGenProcessor waveGenerator;

private:
    enum PendingWork
    {
        freqWork = 1,
        resWork = 2,
        changeMessageWork = 4
    };

    void installFilter (std::unique_ptr<Dsp::Filter> live, std::unique_ptr<Dsp::Filter> control);
    void applyFcAndQ (bool publish);
    void setControlParam (int index, double value);
    void queueControlWork (int work);
    void runPendingWork(); // under controlLock
    void finishControlChange();

    struct Poster : public PostedWorkTarget
    {
        explicit Poster (AutoFilterProcessor& o) : owner (o) {}
        ~Poster() override { stopPostedWork(); }
        void performPostedWork() override;
        AutoFilterProcessor& owner;
    };

    juce::CriticalSection controlLock;
    std::unique_ptr<Dsp::Filter> controlFilter;
    std::unique_ptr<Dsp::Filter> viewFilter; // same design as the twin, set to the running values
    FilterHandover handover;
    std::atomic<int> pendingWork { 0 };
    std::atomic<float> pendingRes { 0.0f };
    uint32_t modulatedGeneration = 0; // audio thread: the filter the modulation last ran on
    Poster poster { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutoFilterProcessor)
};
