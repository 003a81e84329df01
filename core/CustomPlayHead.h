#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

// The process's own play head: inside a host it mirrors the host's position once per block,
// stand-alone it runs by itself (120 bpm, 4/4). Written by the audio thread of the host-facing
// processor and read without a lock by everyone else in the same block.
class CustomPlayHead : public juce::AudioPlayHead,
                       public juce::ChangeBroadcaster
{
public:
    CustomPlayHead();
    ~CustomPlayHead() override = default;

    // Always holds a copy of the current position.
    juce::Optional<PositionInfo> getPosition() const override;

    // Copies the host's position (audio thread). A null host or a host without a position
    // changes nothing.
    void followHost (juce::AudioPlayHead* host);

    // Free running: advances by a block of numSamples at sampleRate (audio thread).
    void advancePlayHead (int numSamples, float sampleRate);

    // Sets the tempo and returns it.
    double setBpm (float bpm);

    PositionInfo position;
    double lastPpq = 0.0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomPlayHead)
};

// Tempo of a position, 120 when it has none.
double getHostBpm (const juce::AudioPlayHead::PositionInfo& position);

// Numerator of a position's time signature, 4 when it has none.
int getBeatsPerBar (const juce::AudioPlayHead::PositionInfo& position);
