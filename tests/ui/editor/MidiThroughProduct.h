#pragma once

#include "PanelPointer.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <vector>

// The product as a host runs it for MIDI: prepared, past its start-up jobs, with a play head
// that plays, rendering blocks that carry MIDI messages.
namespace qvtest
{
    struct MidiTestTransport : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setIsPlaying (true);
            info.setBpm (120.0);
            info.setTimeInSamples ((juce::int64) 0);
            return info;
        }
    };

    struct MidiProductHost : ProductHost
    {
        MidiProductHost()
        {
            waitUntilRunning (*processor);
            processor->setPlayHead (&playing);
            // Mappings learned by an earlier run come back with the settings: start without any.
            for (auto* p : processor->params)
                p->clearMappings();
            settle();
        }

        ~MidiProductHost() override { processor->setPlayHead (nullptr); }

        // One block of 256 samples with the messages, in order, one sample apart. Any one thread.
        void render (const std::vector<juce::MidiMessage>& messages)
        {
            juce::AudioBuffer<float> buffer (2, 256);
            buffer.clear();
            juce::MidiBuffer midi;
            int position = 0;
            for (const auto& m : messages)
                midi.addEvent (m, position++);
            processor->processBlock (buffer, midi);
        }

        MidiTestTransport playing;
    };

    // Whether two messages have the same bytes.
    inline bool sameBytes (const juce::MidiMessage& a, const juce::MidiMessage& b)
    {
        return a.getRawDataSize() == b.getRawDataSize()
            && std::equal (a.getRawData(), a.getRawData() + a.getRawDataSize(), b.getRawData());
    }
} // namespace qvtest
