#include "core/CustomPlayHead.h"

CustomPlayHead::CustomPlayHead()
{
    position.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    position.setFrameRate (juce::AudioPlayHead::FrameRate().withBaseRate (30));
    position.setBpm (120.0);
    position.setPpqPosition (0.0);
    position.setPpqPositionOfLastBarStart (0.0);
    position.setIsPlaying (true);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> CustomPlayHead::getPosition() const
{
    return position;
}

void CustomPlayHead::followHost (juce::AudioPlayHead* host)
{
    if (host == nullptr)
        return;

    const auto hostPosition = host->getPosition();
    if (! hostPosition.hasValue())
        return;

    const auto& h = *hostPosition;

    if (auto sig = h.getTimeSignature())
        position.setTimeSignature (*sig);

    if (auto bpm = h.getBpm())
        position.setBpm (*bpm);
    else
        position.setBpm (getHostBpm (position));

    position.setIsPlaying (h.getIsPlaying());
    position.setIsRecording (h.getIsRecording());
    position.setIsLooping (h.getIsLooping());

    const double ppq = h.getPpqPosition().orFallback (lastPpq);
    position.setPpqPosition (ppq);
    lastPpq = ppq;

    position.setPpqPositionOfLastBarStart (h.getPpqPositionOfLastBarStart().orFallback (0.0));

    position.setFrameRate (h.getFrameRate());
    position.setTimeInSeconds (h.getTimeInSeconds());
    position.setTimeInSamples (h.getTimeInSamples());
}

void CustomPlayHead::advancePlayHead (int numSamples, float sampleRate)
{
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
}

double CustomPlayHead::setBpm (float bpm)
{
    position.setBpm ((double) bpm);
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
