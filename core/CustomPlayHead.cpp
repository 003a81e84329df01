#include "core/CustomPlayHead.h"

#include <cstring>
#include <thread>

CustomPlayHead::CustomPlayHead()
{
    PositionInfo position;
    position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    position.setFrameRate (juce::AudioPlayHead::FrameRate().withBaseRate (30));
    position.setBpm (120.0);
    position.setPpqPosition (0.0);
    position.setPpqPositionOfLastBarStart (0.0);
    position.setIsPlaying (true);
    setPositionInfo (position);
}

//==============================================================================
void CustomPlayHead::copyOut (int slot, Snapshot& s) const noexcept
{
    juce::uint64 buffer[numWords] {};
    for (size_t i = 0; i < numWords; ++i)
        buffer[i] = words[slot][i].load (std::memory_order_relaxed);
    std::memcpy (static_cast<void*> (&s), buffer, sizeof (Snapshot));
}

CustomPlayHead::Snapshot CustomPlayHead::read() const noexcept
{
    Snapshot s;
    for (;;)
    {
        // The published copy is only written again by the second writer after this read began,
        // so a writer stopped half-way (pre-empted) never holds a reader up.
        const auto before = sequence.load (std::memory_order_acquire);
        copyOut (publishedSlot (before), s);
        std::atomic_thread_fence (std::memory_order_acquire);
        if (sequence.load (std::memory_order_relaxed) - (before & ~1u) <= 2u)
            return s;
    }
}

bool CustomPlayHead::claim (Snapshot& current) noexcept
{
    auto expected = sequence.load (std::memory_order_relaxed);
    if ((expected & 1u) != 0
        || ! sequence.compare_exchange_strong (expected, expected + 1u, std::memory_order_acquire, std::memory_order_relaxed))
        return false;

    // Whoever sees a word this writer stores next also sees the claim.
    std::atomic_thread_fence (std::memory_order_release);
    copyOut (publishedSlot (expected), current); // nobody else writes while it is claimed
    return true;
}

void CustomPlayHead::publish (const Snapshot& s) noexcept
{
    // Claimed: the counter is odd, and the copy readers are not pointed at is the other one.
    const auto claimed = sequence.load (std::memory_order_relaxed);
    const int slot = 1 - publishedSlot (claimed);
    juce::uint64 buffer[numWords] {};
    std::memcpy (buffer, static_cast<const void*> (&s), sizeof (Snapshot));
    for (size_t i = 0; i < numWords; ++i)
        words[slot][i].store (buffer[i], std::memory_order_relaxed);
    sequence.store (claimed + 1u, std::memory_order_release); // even again, pointing readers at slot
}

juce::Optional<juce::AudioPlayHead::PositionInfo> CustomPlayHead::getPosition() const
{
    return getPositionInfo();
}

juce::AudioPlayHead::PositionInfo CustomPlayHead::getPositionInfo() const noexcept
{
    return read().position;
}

double CustomPlayHead::getLastPpq() const noexcept
{
    return read().lastPpq;
}

void CustomPlayHead::setPositionInfo (const PositionInfo& newPosition) noexcept
{
    // A writer in the middle of a block finishes first; this one is rare and must not be lost.
    for (int attempt = 0; ! update ([&] (PositionInfo& p) { p = newPosition; }); ++attempt)
        if (attempt % 64 == 63)
            std::this_thread::yield();
}

void CustomPlayHead::followHost (juce::AudioPlayHead* host)
{
    if (host == nullptr)
        return;

    const auto hostPosition = host->getPosition();
    if (! hostPosition.hasValue())
        return;

    const auto& h = *hostPosition;

    Snapshot s;
    if (! claim (s))
        return; // another instance copies the same host right now

    auto& position = s.position;
    if (auto sig = h.getTimeSignature())
        position.setTimeSignature (*sig);

    if (auto bpm = h.getBpm())
        position.setBpm (*bpm);
    else
        position.setBpm (getHostBpm (position));

    position.setIsPlaying (h.getIsPlaying());
    position.setIsRecording (h.getIsRecording());
    position.setIsLooping (h.getIsLooping());

    const double ppq = h.getPpqPosition().orFallback (s.lastPpq);
    position.setPpqPosition (ppq);
    s.lastPpq = ppq;

    position.setPpqPositionOfLastBarStart (h.getPpqPositionOfLastBarStart().orFallback (0.0));

    position.setFrameRate (h.getFrameRate());
    position.setTimeInSeconds (h.getTimeInSeconds());
    position.setTimeInSamples (h.getTimeInSamples());
    publish (s);
}

void CustomPlayHead::advancePlayHead (int numSamples, float sampleRate)
{
    Snapshot s;
    if (! claim (s))
        return;

    auto& position = s.position;
    auto& lastPpq = s.lastPpq;
    const auto previousSamples = position.getTimeInSamples().orFallback (0);
    const auto samples = (juce::int64) ((float) previousSamples + (float) numSamples);
    position.setTimeInSamples (samples);
    position.setIsPlaying (true);

    lastPpq = position.getPpqPosition().orFallback (0.0);

    const auto bpm = getHostBpm (position);
    // No rate, no musical time: 1/0 would make the position NaN for good.
    const float increment = sampleRate > 0.0f ? (float) numSamples * (float) bpm * 0.016666668f * (1.0f / sampleRate)
                                              : 0.0f;
    const double ppq = lastPpq + (double) increment;
    position.setPpqPosition (ppq);

    if (sampleRate > 0.0f)
        position.setTimeInSeconds ((double) ((float) samples / sampleRate));

    // Stand-alone there is no host to tell where bars start: keep the last bar start on the
    // bar that holds the current position.
    const auto sig = position.getTimeSignature().orFallback (juce::AudioPlayHead::TimeSignature {});
    const double barLength = sig.denominator > 0 ? sig.numerator * 4.0 / sig.denominator : 0.0;
    if (barLength > 0.0)
    {
        const double barStart = position.getPpqPositionOfLastBarStart().orFallback (0.0);
        if (ppq - barStart >= barLength)
            position.setPpqPositionOfLastBarStart (barStart + std::floor ((ppq - barStart) / barLength) * barLength);
    }

    publish (s);
}

double CustomPlayHead::setBpm (float bpm)
{
    auto position = getPositionInfo();
    position.setBpm ((double) bpm);
    setPositionInfo (position);
    return (double) bpm;
}

double getHostBpm (const juce::AudioPlayHead::PositionInfo& position)
{
    return position.getBpm().orFallback (120.0);
}

int getBeatsPerBar (const juce::AudioPlayHead::PositionInfo& position)
{
    if (auto sig = position.getTimeSignature())
        return sig->numerator;

    return 4;
}
