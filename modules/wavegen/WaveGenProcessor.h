#pragma once

#include "core/InternalPlugin.h"
#include "core/PostedWork.h"
#include "modules/wavegen/BlepOscillator.h"

#include <atomic>

class WaveGeneratorGraph;

// The wave generator module: one band-limited oscillator whose rate is given in hertz, in
// measures of the host's bar, as a cycle length or as a note. Run as an audio module it replaces
// its two output channels with the oscillator's signal; while the rate is in measures, the phase
// jumps forward to where the bar position puts it when the host transport starts. The auto filter
// holds one as its low-frequency oscillator and reads its oscillator directly.
//
// Parameters, in host order: "Freq", "Amp", "Warp" (shown as "Skew"), "Phase", "Tone",
// "Tone Depth", "Pitch Offset".
//
// Threads: process, renderOscillator and alignToHostPosition run on the audio thread,
// parameterValueChanged on the message thread. The oscillator's settings are plain fields
// written from both. State is read and written on the
// thread that saves or restores the module. The units of "Freq" and "Amp" are text that the
// control side may replace at any time: the audio path reads only the kind of units their value
// objects publish.
class WaveGenProcessor : public InternalPlugin
{
public:
    WaveGenProcessor();
    ~WaveGenProcessor() override;

    enum ParameterIndex
    {
        freqIndex = 0,
        ampIndex,
        warpIndex,
        phaseIndex,
        toneIndex,
        toneDepthIndex,
        pitchOffsetIndex,
        numParameters
    };

    const juce::String getName() const override { return "LFO"; }
    void setPlayHead (juce::AudioPlayHead* newPlayHead) override;

    void prepare (double sampleRate, int blockSize) override;
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    // The module's editor (LFOUI), for whoever shows the module on its own; not wrapped in a shell.
    juce::AudioProcessorEditor* createEditor() override;
    // A new LFOUI; the caller owns it.
    std::unique_ptr<juce::Component> createProcessorPanel() override;
    // A wave display of the oscillator whose pad drives "Freq" and "Amp" (message thread).
    std::unique_ptr<WaveGeneratorGraph> createGraph();
    void restoreSubStates (juce::ValueTree tree) override;
    void addSubStates (juce::ValueTree tree) override;

    void parameterValueChanged (int parameterIndex, float newValue) override;

    // Recomputes the oscillator's increments from "Freq" read by its units (public: the auto
    // filter calls it when the tempo changes). Does nothing until a play head has been set and
    // while the shared sample rate is 0. Unknown units of "Freq" are switched to measures at mid
    // travel on the message thread.
    void updateFrequency();

    // Renders n samples into the work buffer with the output gain ramped from the last block's.
    void renderOscillator (int n);

    // On transport start, with "Freq" in measures: moves the phase forward (at most 15000
    // samples' worth) to where a cycle begun at the bar's start would stand now.
    void alignToHostPosition (const juce::AudioPlayHead::PositionInfo& position);

    // The fraction of the bar that the position has run through; 0 without a position.
    static double barFraction (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position);

    // The modulation value after advancing n samples, with the tempo check the auto filter does.
    double nextModulationValue (int n);

    BlepOscillator oscillator;
    double lastTempo = 0.0;
    double lastGain = 0.0;
    bool wasPlaying = false;
    juce::AudioBuffer<float> workBuffer;

private:
    double currentSampleRate() const;
    void sendModuleChange();

    ParameterValueObject::UnitKind unitKindOf (int parameterIndex) noexcept;
    void switchUnknownUnitsToMeasures();

    std::atomic<bool> unknownUnitsSeen { false };

    // Change messages and units switches asked for off the message thread are done there.
    struct ChangePoster : public PostedWorkTarget
    {
        explicit ChangePoster (WaveGenProcessor& o) : owner (o) {}
        ~ChangePoster() override { stopPostedWork(); }
        void performPostedWork() override;
        WaveGenProcessor& owner;
    };

    ChangePoster changePoster { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveGenProcessor)
};
