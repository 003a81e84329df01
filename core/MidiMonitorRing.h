#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

// The last few MIDI messages the host-facing instances of the process received, for the MIDI
// monitor. Several audio threads record at once: each claims its slot with one atomic step and
// stores the message's bytes in one atomic word, so a reader always sees a whole message. No
// lock, no allocation.
class MidiMonitorRing
{
public:
    static constexpr int size = 20;

    MidiMonitorRing() noexcept; // every slot holds a note-on (0x90 0x01 0x7F)

    // Records a message of up to 7 bytes; a longer one (sysex) is left out. Any thread.
    void record (const juce::MidiMessage& message) noexcept;

    // The message in a slot, 0 <= slot < size. Any thread but the audio thread (it allocates
    // nothing for short messages, but JUCE does not promise it).
    juce::MidiMessage getMessage (int slot) const;

    // The slot the next message goes into. Any thread.
    int getWriteIndex() const noexcept;

private:
    static juce::uint64 pack (const juce::uint8* data, int numBytes) noexcept;

    std::atomic<juce::uint64> slots[size];
    std::atomic<juce::uint64> recorded { 0 };
};
