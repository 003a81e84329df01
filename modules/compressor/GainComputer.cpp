/*
 * Implements the compressor's static gain computer and its helpers. Levels go to dB through
 * levelToDb, hardReduction picks the reduction by mode, and compressorGain replaces it near the
 * threshold with a quadratic Bezier whose end points come from hardReduction at the knee edges.
 * buildTransferPath samples compressorGain to draw the curve. readCircular and writeCircular copy
 * out of or into a ring in wrapping segments under one continuous gain ramp, and tempoSyncedMs
 * turns bars into milliseconds.
 */
#include "modules/compressor/GainComputer.h"

#include <cmath>

namespace GainComputer
{
    float levelToDb (float x) noexcept
    {
        // The negated test also sends NaN to the floor, because every comparison with NaN is
        // false.
        if (! (x > 0.0f))
            return levelFloorDb;

        return juce::jmax (levelFloorDb, 20.0f * std::log10 (x));
    }

    float dbToGain (float db) noexcept
    {
        // Example: -6 dB gives about 0.501, while -100 dB itself gives 0, so the floor is
        // exclusive.
        return db > gainFloorDb ? std::pow (10.0f, db * 0.05f) : 0.0f;
    }

    float historyDb (float v) noexcept
    {
        if (! (v > 0.0f))
            return gainFloorDb;

        // Capping at 20 keeps every history value at or below about 26 dB.
        return juce::jmax (20.0f * std::log10 (juce::jmin (v, historyLimit)), gainFloorDb);
    }
} // namespace GainComputer

namespace
{
    float hardReduction (const GainComputerSettings& s, float levelDb) noexcept
    {
        const float t = s.threshold;
        const float slope = s.ratio;

        // Example with threshold -15 and slope 0.5: downward compression turns a -5 dB level into
        // a 5 dB reduction, and upward compression turns a -25 dB level into -5 (a 5 dB boost).
        // Downward expansion gives -25 dB a 5 dB cut, and upward expansion gives -5 dB a 5 dB
        // boost. Unknown modes change nothing.
        switch (s.mode)
        {
            case downwardCompression: return levelDb > t ? slope * (levelDb - t) : 0.0f;
            case upwardCompression: return levelDb < t ? -slope * (t - levelDb) : 0.0f;
            case downwardExpansion: return levelDb < t ? slope * (t - levelDb) : 0.0f;
            case upwardExpansion: return levelDb > t ? slope * (t - levelDb) : 0.0f;
            default: return 0.0f;
        }
    }

    // The knee edges are evaluated as levels again, so that they see exactly what a level at the
    // edge sees.
    float reductionAtEdge (const GainComputerSettings& s, float edgeDb) noexcept
    {
        // Edges at or below -200 dB become level 0, which levelToDb maps back to the same floor.
        const float x = edgeDb <= GainComputer::levelFloorDb ? 0.0f : std::pow (10.0f, edgeDb * 0.05f);
        return hardReduction (s, GainComputer::levelToDb (x));
    }
} // namespace

float kneeBezier (float t, float p0, float p1, float p2) noexcept
{
    t = juce::jlimit (0.0f, 1.0f, t);
    // The two bracketed terms are the linear interpolations between neighbouring control points,
    // blended once more by t.
    return ((1.0f - t) * p0 + t * p1) * (1.0f - t) + ((1.0f - t) * p1 + t * p2) * t;
}

float compressorGain (const GainComputerSettings& s, float level) noexcept
{
    const float levelDb = GainComputer::levelToDb (level);

    if (s.knee != 0.0f)
    {
        // Example: knee 0.5 gives a half-width of 12 dB on each side of the threshold.
        const float halfWidth = GainComputer::kneeScaleDb * s.knee;

        // Levels outside the knee, or within 0.1 dB of either edge, take the hard curve.
        if (halfWidth - GainComputer::kneeEntryMarginDb > std::abs (levelDb - s.threshold))
        {
            const float a = s.threshold - halfWidth;
            const float b = s.threshold + halfWidth;
            // Control points are input plus reduction at each edge, with the threshold as the
            // middle point. Example: threshold -15, ratio 0.5 and knee 0.5 give a = -27, b = -3,
            // p0 = -27 and p2 = 3. A -15 dB level then has t = 0.5, the Bezier gives -13.5, and
            // the reduction is 1.5 dB where the hard curve gives 0.
            const float p0 = a + reductionAtEdge (s, a);
            const float p2 = b + reductionAtEdge (s, b);
            const float t = (levelDb - a) / (2.0f * halfWidth);
            return kneeBezier (t, p0, s.threshold, p2) - levelDb;
        }
    }

    return hardReduction (s, levelDb);
}

juce::Path buildTransferPath (const GainComputerSettings& settings)
{
    juce::Path path;
    // Two lone points at (0, 0) and (100, -60) keep the path's bounds spanning the full grid,
    // however short the drawn curve is.
    path.startNewSubPath (0.0f, 0.0f);
    path.startNewSubPath ((float) GainComputer::transferCurvePoints, -60.0f);

    for (int k = 0; k < GainComputer::transferCurvePoints; ++k)
    {
        // k runs from 0 to 99, so inputs run from -60 dB to 0 dB in steps of 60/99 dB.
        const float input = (float) k * GainComputer::transferCurveStepDb - 60.0f;
        const float x = input <= GainComputer::gainFloorDb ? 0.0f : std::pow (10.0f, input * 0.05f);
        // Output is input minus reduction, so the upward modes can lift it above the input.
        const float out = input - compressorGain (settings, x);
        const float y = out < -60.0f ? -60.0f : juce::jmin (out, 0.0f);

        // The first point always starts the curve. After it, drawing stops at the first output
        // clamped to 0 dB.
        if (k == 0)
            path.startNewSubPath ((float) k, y);
        else if (y < 0.0f)
            path.lineTo ((float) k, y);
        else
            break;
    }

    // Negating y puts louder outputs higher on screen.
    path.applyTransform (juce::AffineTransform::scale (1.0f, -1.0f));
    return path;
}

void readCircular (juce::AudioBuffer<float>& destination,
                   const juce::AudioBuffer<float>& ring,
                   int readPosition,
                   float startGain,
                   float endGain) noexcept
{
    const int ringLength = ring.getNumSamples();
    const int length = destination.getNumSamples();

    if (readPosition < 0 || readPosition >= ringLength || length <= 0)
        return;

    const int channels = juce::jmin (destination.getNumChannels(), ring.getNumChannels());
    // The ramp spans the whole destination, and each segment takes its start and end gains from
    // its offset done, so a wrap does not restart the ramp.
    const float gainPerSample = (endGain - startGain) / (float) length;

    for (int ch = 0; ch < channels; ++ch)
    {
        // Segment by segment, so that a destination longer than the ring wraps again instead of
        // reading past the ring's end.
        int done = 0;
        int position = readPosition;

        while (done < length)
        {
            // Example: with a ring of 441, read position 400 and 100 samples, the segments are 41
            // samples, then 59 from position 0.
            const int count = juce::jmin (length - done, ringLength - position);
            destination.copyFromWithRamp (ch,
                                          done,
                                          ring.getReadPointer (ch, position),
                                          count,
                                          startGain + gainPerSample * (float) done,
                                          startGain + gainPerSample * (float) (done + count));
            done += count;
            position = 0;
        }
    }
}

void writeCircular (juce::AudioBuffer<float>& ring,
                    int writePosition,
                    const juce::AudioBuffer<float>& source,
                    float startGain,
                    float endGain) noexcept
{
    const int ringLength = ring.getNumSamples();
    const int length = source.getNumSamples();

    if (writePosition < 0 || writePosition >= ringLength || length <= 0)
        return;

    const int channels = juce::jmin (ring.getNumChannels(), source.getNumChannels());
    const float gainPerSample = (endGain - startGain) / (float) length;

    for (int ch = 0; ch < channels; ++ch)
    {
        int done = 0;
        int position = writePosition;

        while (done < length)
        {
            // A source longer than the ring wraps more than once, and later segments overwrite
            // earlier ones, so only its last ring-length samples remain.
            const int count = juce::jmin (length - done, ringLength - position);
            ring.copyFromWithRamp (ch,
                                   position,
                                   source.getReadPointer (ch, done),
                                   count,
                                   startGain + gainPerSample * (float) done,
                                   startGain + gainPerSample * (float) (done + count));
            done += count;
            position = 0;
        }
    }
}

void tanhDrive (juce::AudioBuffer<float>& buffer, float factor) noexcept
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        float* samples = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = std::tanh (factor * samples[i]);
    }
}

double tempoSyncedMs (double bars, double tempo, double beatsPerBar) noexcept
{
    // A zero tempo or zero beats per bar would divide by zero, so they fall back to 120 bpm and 4
    // beats.
    if (tempo == 0.0)
        tempo = 120.0;
    if (beatsPerBar == 0.0)
        beatsPerBar = 4.0;

    // A bar lasts beatsPerBar x 60 / tempo seconds. Example: one bar at 120 bpm with 4 beats is
    // 2000 ms.
    return bars / (tempo / (beatsPerBar * 60.0)) * 1000.0;
}
