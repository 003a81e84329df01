#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// The compressor's lookahead: delays the first two channels of each block by a whole number of
// samples through a ring, so that the gain computed from the undelayed signal arrives early.
// Blocks of any length are handled: a block that would not fit beside the delay is run through
// the ring in segments, so the ring is never indexed past its end and the delay stays exact.
class LookaheadDelay
{
public:
    LookaheadDelay();

    // Resizes the ring (2 channels) when its length differs, clears it and restarts it.
    // Not on the audio thread.
    void setLength (int numSamples);
    int getLength() const noexcept { return ring.getNumSamples(); }

    // Clears the ring's content (audio thread safe).
    void clear() noexcept { ring.clear(); }

    // Delays the first min(2, channels) channels of the buffer by delaySamples, limited to
    // 0..length - 1.
    void process (juce::AudioBuffer<float>& buffer, int delaySamples) noexcept;

    int getWritePosition() const noexcept { return writePosition; }

private:
    juce::AudioBuffer<float> ring;
    int writePosition = 0;
};
