#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

// A host play head whose transport plays at a fixed tempo: what processors that record only
// while the transport runs (the compressor's level histories) need to be fed in tests.
namespace qvtest
{
    struct RunningTransport : juce::AudioPlayHead
    {
        explicit RunningTransport (double beatsPerMinute = 120.0) : bpm (beatsPerMinute) {}

        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (bpm);
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
            info.setIsPlaying (true);
            return info;
        }

        double bpm;
    };
} // namespace qvtest
