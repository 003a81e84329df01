#include "modules/compressor/LookaheadDelay.h"

#include "modules/compressor/GainComputer.h"

LookaheadDelay::LookaheadDelay()
{
    ring.setSize (2, 441);
    ring.clear();
}

void LookaheadDelay::setLength (int numSamples)
{
    numSamples = juce::jmax (1, numSamples);

    if (ring.getNumSamples() != numSamples)
        ring.setSize (2, numSamples);

    ring.clear();
    writePosition = 0;
}

void LookaheadDelay::process (juce::AudioBuffer<float>& buffer, int delaySamples) noexcept
{
    const int length = ring.getNumSamples();
    const int channels = juce::jmin (2, buffer.getNumChannels());
    const int numSamples = buffer.getNumSamples();

    if (length <= 0 || channels <= 0 || numSamples <= 0)
        return;

    const int delay = juce::jlimit (0, length - 1, delaySamples);

    // Samples still to be read must not be overwritten by this segment's write.
    const int maxSegment = length - delay;

    for (int done = 0; done < numSamples;)
    {
        const int count = juce::jmin (maxSegment, numSamples - done);

        // A view of this segment of the first channels; refers to the buffer, allocates nothing.
        float* pointers[2] = { buffer.getWritePointer (0, done), channels > 1 ? buffer.getWritePointer (1, done) : nullptr };
        juce::AudioBuffer<float> segment (pointers, channels, count);

        writeCircular (ring, writePosition, segment, 1.0f, 1.0f);
        readCircular (segment, ring, (writePosition - delay + length) % length, 1.0f, 1.0f);

        writePosition = (writePosition + count) % length;
        done += count;
    }
}
