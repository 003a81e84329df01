#pragma once

#include "core/ParameterValueObject.h"
#include "modules/wavegen/BlepOscillator.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <limits>
#include <memory>

class MidiParam;
class MySharedData;

// Cycles per second of a cycle `measures` bars long: bpm 0 counts as 120 and beatsPerBar 0 as 4;
// below 1/256 measure the result is 1/256.
double tempoSyncedFrequency (double measures, double bpm, double beatsPerBar);

// A parameter's own low-frequency oscillator. While enabled, the parameter follows
// base + depth x wave each block, where the base is what the user or host last set (the
// parameter's setter routes into baseValue while this runs), depth a percentage and the wave one of
// the oscillator's waveforms, its rate tempo-synced in measures per cycle.
//
// Threads: processAutomation runs on the audio thread and neither locks nor allocates; it alone
// runs the oscillator, whose rate, skew, phase offset and sample rate the other threads hand
// over through atomics. baseValue and enabled are atomics written from the message thread, the
// load thread and the host's automation. The four settings objects are plain; their listener callbacks run on the
// thread that changed them (the automation editor or the state reader).
class ParameterAutomator : public ParameterValueObject::Listener,
                           public juce::ChangeBroadcaster
{
public:
    explicit ParameterAutomator (MidiParam* target);
    ~ParameterAutomator() override;

    // One block (audio thread). playHead may be null: the tempo is then 120.
    void processAutomation (int numSamples, juce::AudioPlayHead* playHead);

    // Recomputes the oscillator's increments from the rate, tempo, bar length and sample rate.
    void updateRate();

    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept { return enabled.load(); }
    void setBaseValue (float newBase);

    void valueObjectChanged (ParameterValueObject* source) override;

    // The automator's keys, then its oscillator's, into the "Automator" child of the parameter.
    void writeAutomatorState (juce::ValueTree tree);
    void readAutomatorState (juce::ValueTree tree);

    ParameterValueObject* getDepth() const noexcept { return depth.get(); }
    ParameterValueObject* getRate() const noexcept { return rate.get(); }
    ParameterValueObject* getSkew() const noexcept { return skew.get(); }
    ParameterValueObject* getPhase() const noexcept { return phase.get(); }
    MidiParam* getTarget() const noexcept { return target; }

    //==============================================================================================
    std::shared_ptr<MySharedData> sharedData;
    BlepOscillator oscillator;
    MidiParam* target = nullptr;
    std::atomic<float> baseValue { 0.0f };
    std::atomic<bool> enabled { false };
    double lastTempo = 120.0;
    ParameterValueObject::Ptr depth; // percent, 0..100
    ParameterValueObject::Ptr rate;  // measures per cycle
    ParameterValueObject::Ptr skew;  // percent, -100..100
    ParameterValueObject::Ptr phase; // degrees, -180..180

private:
    // Settings the control side hands to the oscillator, which the audio thread alone touches:
    // it adopts each at the start of its next block. NaN when nothing is waiting.
    std::atomic<float> pendingIncrement { std::numeric_limits<float>::quiet_NaN() };
    std::atomic<float> pendingSkew { std::numeric_limits<float>::quiet_NaN() };
    std::atomic<float> pendingPhaseOffset { std::numeric_limits<float>::quiet_NaN() };
    std::atomic<float> pendingSampleRate { std::numeric_limits<float>::quiet_NaN() };
    void adoptPendingSettings() noexcept;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ParameterAutomator)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterAutomator)
};
