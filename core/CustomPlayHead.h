#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <type_traits>

// The process's own play head: inside a host it mirrors the host's position once per block,
// stand-alone it runs by itself (120 bpm, 4/4).
//
// Shared by every instance of the process: the audio threads of several host-facing instances
// write it, and automators, modules and panels on any thread read it. The position is kept as a
// sequence-counted pair of copies in atomic words: a writer claims the counter (odd while it
// writes) and writes the copy readers are not pointed at, then publishes it; a writer that finds
// the counter claimed skips its block, as the other one copies the same host. A reader copies the
// published copy and never waits for a writer: it copies again only when two writes finished
// while it copied. No lock, no allocation.
class CustomPlayHead : public juce::AudioPlayHead,
                       public juce::ChangeBroadcaster
{
public:
    CustomPlayHead();
    ~CustomPlayHead() override = default;

    // Always holds a copy of the current position. Any thread.
    juce::Optional<PositionInfo> getPosition() const override;

    // The current position, whole. Any thread.
    PositionInfo getPositionInfo() const noexcept;

    // The last musical position taken from the host, or advanced to (any thread).
    double getLastPpq() const noexcept;

    // Copies the host's position (audio thread). A null host or a host without a position
    // changes nothing.
    void followHost (juce::AudioPlayHead* host);

    // Free running: advances by a block of numSamples at sampleRate (audio thread).
    void advancePlayHead (int numSamples, float sampleRate);

    // Replaces the position (any thread).
    void setPositionInfo (const PositionInfo& newPosition) noexcept;

    // Changes the position in place: change (PositionInfo&) runs with the position claimed.
    // Returns false, changing nothing, when another writer holds it. Any thread.
    template <typename Change>
    bool update (Change&& change)
    {
        Snapshot s;
        if (! claim (s))
            return false;
        change (s.position);
        publish (s);
        return true;
    }

    // Sets the tempo and returns it.
    double setBpm (float bpm);

private:
    struct Snapshot
    {
        PositionInfo position;
        double lastPpq = 0.0;
    };
    static_assert (std::is_trivially_copyable_v<Snapshot>);

    static constexpr size_t numWords = (sizeof (Snapshot) + sizeof (juce::uint64) - 1) / sizeof (juce::uint64);

    bool claim (Snapshot& current) noexcept;
    void publish (const Snapshot& s) noexcept;
    Snapshot read() const noexcept;
    void copyOut (int slot, Snapshot& s) const noexcept;
    // The copy readers are pointed at for a value of the counter.
    static int publishedSlot (juce::uint32 seq) noexcept { return (int) ((seq >> 1) & 1u); }

    mutable std::atomic<juce::uint32> sequence { 0 };
    std::atomic<juce::uint64> words[2][numWords] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomPlayHead)
};

// Tempo of a position, 120 when it has none.
double getHostBpm (const juce::AudioPlayHead::PositionInfo& position);

// Numerator of a position's time signature, 4 when it has none.
int getBeatsPerBar (const juce::AudioPlayHead::PositionInfo& position);
