/*
 * Packs each MIDI message of up to seven bytes into one 64-bit word, so that a slot is written and
 * read in a single atomic step. The write counter only grows, and its value modulo the slot count
 * picks where the next message goes. Readers unpack a slot's word back into a message.
 */
#include "core/MidiMonitorRing.h"

// Each slot is one 64-bit atomic, so these atomics must never fall back to a hidden lock on the
// audio thread.
static_assert (std::atomic<juce::uint64>::is_always_lock_free);

// For example, a note-on with bytes 0x90 0x3C 0x64 and a length of 3 packs to 0x643C9003.
juce::uint64 MidiMonitorRing::pack (const juce::uint8* data, int numBytes) noexcept
{
    // Byte 0 holds the length, bytes 1 to 7 the message.
    juce::uint64 word = (juce::uint64) numBytes;
    for (int i = 0; i < numBytes; ++i)
        word |= (juce::uint64) data[i] << (8 * (i + 1));
    return word;
}

MidiMonitorRing::MidiMonitorRing() noexcept
{
    const juce::uint8 noteOn[] = { 0x90, 0x01, 0x7f };
    for (auto& slot : slots)
        slot.store (pack (noteOn, 3), std::memory_order_relaxed);
}

void MidiMonitorRing::record (const juce::MidiMessage& message) noexcept
{
    const auto numBytes = message.getRawDataSize();
    if (numBytes <= 0 || numBytes > 7)
        return;

    // Wrap example: with 20 slots, the 23rd message (counter value 22) overwrites slot 2, which
    // held the oldest message.
    const auto slot = recorded.fetch_add (1, std::memory_order_relaxed) % (juce::uint64) size;
    slots[slot].store (pack (message.getRawData(), numBytes), std::memory_order_release);
}

juce::MidiMessage MidiMonitorRing::getMessage (int slot) const
{
    if (! juce::isPositiveAndBelow (slot, size))
        return {};

    const auto word = slots[slot].load (std::memory_order_acquire);
    // The low byte holds the length, so a slot that was never recorded into unpacks as the
    // three-byte note-on the constructor stored.
    const auto numBytes = (int) (word & 0xff);
    juce::uint8 data[7] {};
    for (int i = 0; i < numBytes; ++i)
        data[i] = (juce::uint8) (word >> (8 * (i + 1)));
    return juce::MidiMessage (data, numBytes, 0.0);
}

int MidiMonitorRing::getWriteIndex() const noexcept
{
    // This is the slot that record's next fetch_add will claim.
    return (int) (recorded.load (std::memory_order_relaxed) % (juce::uint64) size);
}
