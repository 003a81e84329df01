/*
 * Designs and runs the equaliser's crossover bank. Off the audio thread, prepare and setQ build a
 * full coefficient set through designSection and design, then hand it over with publish. At the
 * start of process, the audio thread picks the set up in adoptPendingSet, resets the gain ramps
 * and clears the state of filters the set leaves out. process then turns each band's ramped gain
 * into per-lane start gains and steps, marks which lane vectors must run, and feeds the SIMD
 * kernels in chunks.
 */
#include "modules/graphiceq/GraphicEQBank.h"

#include <cmath>
#include <complex>

using namespace qv::eqkernel;

float GraphicEQBank::bandFrequency (int j) noexcept
{
    // Equal steps in mel are converted back to Hz; j = 0 gives about 20 Hz.
    const float mel = static_cast<float> (j) / static_cast<float> (numBands) * 3785.165f + 31.748415f;
    return (std::pow (10.0f, mel / 2595.0f) - 1.0f) * 700.0f;
}

float GraphicEQBank::gainFromDecibels (float decibels) noexcept
{
    // Example: -6 dB gives about 0.501, and -100 dB or below gives exactly 0.
    return decibels <= silentGainDecibels ? 0.0f : std::pow (10.0f, 0.05f * decibels);
}

// The requested level is clamped to one the machine supports before the matching kernels are
// chosen.
GraphicEQBank::GraphicEQBank (qv::simd::Level requested)
    : level (qv::simd::clampToSupported (requested)),
      kernels (qv::eqkernel::kernelsFor (level))
{
}

GraphicEQBank::Section GraphicEQBank::designSection (int band, int stage, int sampleRate, float q) noexcept
{
    Section section;
    const int crossover = stage == 0 ? band : band - 1; // low-pass at the upper edge, high-pass at the lower
    // Band 0 has no high-pass (crossover -1) and band 30 no low-pass (crossover 30), so those
    // stages come back absent.
    if (sampleRate <= 0 || crossover < 0 || crossover >= numCrossovers)
        return section;

    const double sr = sampleRate;
    const double f = bandFrequency (crossover);
    // Example: at 44100 Hz, any crossover at or above 21609 Hz comes back absent.
    if (f >= highestCrossoverFraction * sr)
        return section;

    // Second-order sections by the bilinear transform, designed in double:
    // low-pass c (1 + 2 z^-1 + z^-2) / A(z), high-pass c (1 - 2 z^-1 + z^-2) / A(z).
    const double invQ = 1.0 / juce::jlimit (0.01f, 20.0f, q);
    // Bilinear prewarping: t = tan (pi f / sr) puts the digital cutoff exactly at f.
    const double t = std::tan (juce::MathConstants<double>::pi * f / sr);
    // The low-pass uses n = 1/t and the high-pass uses n = t, so one set of formulas serves both.
    const double n = stage == 0 ? 1.0 / t : t, n2 = n * n;
    const double c1 = 1.0 / (1.0 + invQ * n + n2);

    // The feedback terms run in single precision. Near 20 Hz their rounding moves the pass-band
    // gain by up to a percent, so the factor c is taken from the rounded values: the low-pass
    // then has exactly unit gain at DC and the high-pass at Nyquist.
    const auto toFloat = [] (double v) { return static_cast<double> (static_cast<float> (v)); };
    section.k1 = stage == 0 ? 2.0 : -2.0;
    section.a1 = toFloat (stage == 0 ? 2.0 * c1 * (1.0 - n2) : 2.0 * c1 * (n2 - 1.0));
    section.a2 = toFloat (c1 * (1.0 - invQ * n + n2));
    // With the rounded a1 and a2, the low-pass gain at DC (z = 1) is 4c / (1 + a1 + a2) = 1, and
    // the high-pass gain at Nyquist (z = -1) is 4c / (1 - a1 + a2) = 1.
    section.c = (1.0 + (stage == 0 ? section.a1 : -section.a1) + section.a2) / 4.0;
    section.present = true;
    return section;
}

double GraphicEQBank::bandMagnitude (int band, double hz, double sampleRate, float q) noexcept
{
    // Truncated to whole Hz as prepare does, so the magnitude matches the set actually designed.
    const int sr = static_cast<int> (sampleRate);
    if (! juce::isPositiveAndBelow (band, numBands) || sr <= 0)
        return 0.0;
    // A band whose lower crossover is out of reach passes nothing, matching the silent flag that
    // design sets for it.
    if (band > 0 && bandFrequency (band - 1) >= highestCrossoverFraction * sr)
        return 0.0;

    // z1 is z^-1 on the unit circle at hz. Each present section's transfer function is evaluated
    // there and multiplied into h.
    const auto z1 = std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * hz / sr);
    std::complex<double> h = 1.0;
    for (int stage = 0; stage < 2; ++stage)
    {
        const auto s = designSection (band, stage, sr, q);
        if (s.present)
            h *= s.c * (1.0 + s.k1 * z1 + z1 * z1) / (1.0 + s.a1 * z1 + s.a2 * z1 * z1);
    }
    return std::abs (h);
}

void GraphicEQBank::design (CoefficientSet& set, int sampleRate, float q) const noexcept
{
    // Lanes from numBands up to lanesPerChannel are padding and get the pass-through section.
    for (int band = 0; band < lanesPerChannel; ++band)
    {
        double scale = 1.0;
        for (int stage = 0; stage < 2; ++stage)
        {
            // A missing stage is the exact pass-through k1 = 0, a1 = 0, a2 = 1.
            const auto section = band < numBands ? designSection (band, stage, sampleRate, q) : Section {};
            const int base = stage == 0 ? k1A : k1B;
            // Feedback terms are stored negated, so an absent stage writes 0, 0 and -1, which is
            // a2 = 1.
            const double values[] = { section.present ? section.k1 : 0.0,
                                      section.present ? -section.a1 : 0.0,
                                      section.present ? -section.a2 : -1.0 };
            // Channel 0 uses lanes 0 to lanesPerChannel - 1 and channel 1 the next lanesPerChannel
            // lanes, both with the same coefficients.
            for (int row = 0; row < 3; ++row)
                for (int channel = 0; channel < 2; ++channel)
                    set.rows[base + row][channel * lanesPerChannel + band] = static_cast<float> (values[row]);

            if (band < numBands)
                set.hasFilter[band][stage] = section.present;
            // The numerator factors c stay out of the rows and are multiplied into bandScale,
            // which process folds into the band's gain.
            scale *= section.present ? section.c : 1.0;
        }

        if (band < numBands)
        {
            set.bandScale[band] = static_cast<float> (scale);
            // A band whose lower crossover is out of reach loses its high-pass but must pass
            // nothing, unlike band 0, so it is flagged silent here.
            set.bandSilent[band] = band > 0 && bandFrequency (band - 1) >= highestCrossoverFraction * sampleRate;
        }
    }

    set.sampleRate = sampleRate;
    // Example: 48000 Hz gives a 480-sample ramp.
    set.rampLength = static_cast<int> (std::floor (sampleRate * 0.01));
    set.valid = sampleRate > 0;
}

void GraphicEQBank::publish (CoefficientSet*& written)
{
    const int index = static_cast<int> (written - sets.data());
    // The set goes out with the fresh bit. The low two bits of the returned value name the set the
    // writer fills next: either the one the audio thread handed back, or a set it never adopted,
    // which is then overwritten.
    const int previous = handover.exchange (index | freshBit, std::memory_order_acq_rel);
    written = &sets[(size_t) (previous & (freshBit - 1))];
}

void GraphicEQBank::prepare (double sampleRate, float q)
{
    const std::lock_guard<std::mutex> lock (writerLock);
    designedSampleRate = static_cast<int> (sampleRate);
    designedQ = q;
    design (*writing, designedSampleRate, designedQ);
    publish (writing);
}

void GraphicEQBank::setQ (float q)
{
    const std::lock_guard<std::mutex> lock (writerLock);
    designedQ = q;
    // Before the first prepare only q is stored, and prepare designs with it later.
    if (designedSampleRate <= 0)
        return;
    design (*writing, designedSampleRate, designedQ);
    publish (writing);
}

void GraphicEQBank::adoptPendingSet() noexcept
{
    // Only the audio thread clears the fresh bit, so a bit seen here is still set at the exchange.
    // The relaxed check only skips the exchange when nothing is new.
    if ((handover.load (std::memory_order_relaxed) & freshBit) == 0)
        return;

    const int index = static_cast<int> (active - sets.data());
    // Handing back its old set without the fresh bit lets the writer reuse it.
    const int previous = handover.exchange (index, std::memory_order_acq_rel);
    active = &sets[(size_t) (previous & (freshBit - 1))];

    // reset with a step count also sets each ramp's current value to its target, ending any ramp
    // in progress.
    for (auto& gain : gains)
        gain.reset (active->rampLength);

    // Filters that are left out carry no state; when they come back they start cleared.
    for (int band = 0; band < numBands; ++band)
        for (int channel = 0; channel < 2; ++channel)
        {
            const int lane = channel * lanesPerChannel + band;
            const bool silent = active->bandSilent[band];
            if (silent || ! active->hasFilter[band][0])
                state[s1A][lane] = state[s2A][lane] = 0.0f;
            if (silent || ! active->hasFilter[band][1])
                state[s1B][lane] = state[s2B][lane] = 0.0f;
        }
}

void GraphicEQBank::setTargetGain (int band, float linearGain) noexcept
{
    // Out-of-range bands are ignored, and the target takes effect at the next process.
    if (juce::isPositiveAndBelow (band, numBands))
        targets[(size_t) band] = linearGain;
}

void GraphicEQBank::process (const float* const* input, float* const* output, int numSamples) noexcept
{
    adoptPendingSet();

    const CoefficientSet& set = *active;
    const int n = juce::jmax (0, numSamples);
    bool anySilentLane = false;

    for (int band = 0; band < numBands; ++band)
    {
        auto& gain = gains[(size_t) band];
        gain.setTargetValue (targets[(size_t) band]);
        // The settled gain reports the target as soon as a block takes it, before the ramp reaches
        // it.
        settledGains[(size_t) band].store (gain.getTargetValue(), std::memory_order_relaxed);
        const float start = gain.getCurrentValue();
        // skip advances the ramp by the whole block and returns the gain at the block's end.
        const float end = gain.skip (n);

        // A band with zero gain at both ends of the block needs no filtering.
        const bool silent = ! set.valid || set.bandSilent[band] || (start == 0.0f && end == 0.0f);
        bandRan[(size_t) band] = ! silent && n > 0;
        anySilentLane = anySilentLane || silent;

        const float scale = set.valid ? set.bandScale[band] : 0.0f;
        const float g = silent ? 0.0f : start * scale;
        // The step spreads the block's gain change evenly over its samples and is scaled like the
        // start. Example: start 0.5, end 1, 480 samples and scale 1 give a step of about 0.00104.
        const float step = (silent || n == 0 || juce::approximatelyEqual (start, end))
                               ? 0.0f
                               : (end - start) / static_cast<float> (n) * scale;
        for (int channel = 0; channel < 2; ++channel)
        {
            laneGain[channel * lanesPerChannel + band] = g;
            laneStep[channel * lanesPerChannel + band] = step;
        }
    }

    // An empty block still takes the targets and advances nothing else, so no filter runs.
    if (n == 0)
        return;

    // A vector of lanes runs when any of its bands is audible.
    const int width = kernels.width;
    const int vectorsPerChannel = lanesPerChannel / width;
    // Bit v covers bands v x width to (v + 1) x width - 1. Example: with a width of 8, band 9 sets
    // bit 1.
    unsigned mask = 0;
    for (int v = 0; v < vectorsPerChannel; ++v)
        for (int band = v * width; band < juce::jmin (numBands, (v + 1) * width); ++band)
            if (bandRan[(size_t) band])
                mask |= 1u << v;

    // Silent bands that share a vector with audible ones run along, but keep their state.
    if (anySilentLane && mask != 0)
        std::copy (&state[0][0], &state[0][0] + numStateRows * numLanes, &savedState[0][0]);

    // Blocks are fed in chunks of at most maxChunk samples, with the same state and gain arrays
    // passed to every chunk.
    for (int offset = 0; offset < n; offset += maxChunk)
    {
        const int length = juce::jmin (maxChunk, n - offset);

        Job job;
        job.coefficients = &set.rows[0][0];
        job.state = &state[0][0];
        job.gain = laneGain;
        job.gainStep = laneStep;
        job.vectorMask = mask;
        job.numSamples = length;
        job.scratch = scratch;
        for (int channel = 0; channel < 2; ++channel)
        {
            job.input[channel] = input[channel] + offset;
            job.output[channel] = output[channel] + offset;
        }
        kernels.run (job);
    }

    // The kernel also advanced silent bands that share a vector with audible ones. Those bands get
    // their state from the copy taken before the chunks, on both channels.
    if (anySilentLane && mask != 0)
        for (int band = 0; band < numBands; ++band)
            if (! bandRan[(size_t) band])
                for (int channel = 0; channel < 2; ++channel)
                    for (int row = 0; row < numStateRows; ++row)
                        state[row][channel * lanesPerChannel + band] = savedState[row][channel * lanesPerChannel + band];
}
