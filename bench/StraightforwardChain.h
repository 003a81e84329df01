/*
 * StraightforwardEQ keeps, per band and channel, an optional low-pass and high-pass at the
 * neighbouring crossovers plus a gain ramp. prepare builds them, and setGainDb only stores a
 * target. process takes the targets up, filters a copy of the input per band and sums the scaled
 * bands back into the buffer. StraightforwardChain runs that equaliser in place, then the limiter
 * and the low-pass on the same buffer.
 */
#pragma once

// The product's audio path written the straightforward way: one juce::dsp::IIR::Filter per
// crossover filter, band by band through a band buffer, summed with JUCE's gain ramps, then a
// per-sample tanhf limiter and a juce::IIRFilter low-pass. It is the yardstick for the
// vectorised bank (speed in the benchmarks, output in the tests).

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

class StraightforwardEQ
{
public:
    static constexpr int numBands = 31;

    // Worked values: j = 0 gives about 20 Hz and j = 29 about 16 kHz, rising faster than linearly
    // in between.
    static float bandFrequency (int j)
    {
        return (std::pow (10.0f, ((float) j / 31.0f * 3785.165f + 31.748415f) / 2595.0f) - 1.0f) * 700.0f;
    }

    void prepare (double sampleRate, int blockSize, float q)
    {
        sr = (int) sampleRate;
        // Crossover j splits band j (its low-pass) from band j + 1 (its high-pass), so band 0
        // never gets a high-pass and band 30 never a low-pass; those stay null and process skips
        // them. Filters are made once, and later calls change only their coefficients.
        for (int j = 0; j < numBands - 1; ++j)
            for (int c = 0; c < 2; ++c)
            {
                if (bands[(size_t) j].lowPass[c] == nullptr)
                    bands[(size_t) j].lowPass[c] = std::make_unique<juce::dsp::IIR::Filter<float>>();
                if (bands[(size_t) j + 1].highPass[c] == nullptr)
                    bands[(size_t) j + 1].highPass[c] = std::make_unique<juce::dsp::IIR::Filter<float>>();
                bands[(size_t) j].lowPass[c]->coefficients = juce::dsp::IIR::Coefficients<float>::makeLowPass (sr, bandFrequency (j), q);
                bands[(size_t) j + 1].highPass[c]->coefficients = juce::dsp::IIR::Coefficients<float>::makeHighPass (sr, bandFrequency (j), q);
            }
        // Gain ramps last 10 ms, which is 480 samples at 48 kHz.
        for (auto& band : bands)
            band.gain.reset ((int) std::floor (sr * 0.01));
        sum.setSize (2, blockSize);
        bandBuffer.setSize (2, blockSize);
    }

    void setGainDb (int band, float dB) { targetDb[(size_t) band] = dB; }

    void process (juce::AudioBuffer<float>& buffer)
    {
        const int n = buffer.getNumSamples();
        // Resized only when the block length changes, keeping existing data and allocation where
        // they fit.
        if (n != sum.getNumSamples())
        {
            sum.setSize (2, n, true, true, true);
            bandBuffer.setSize (2, n, true, true, true);
        }
        sum.clear();

        for (int k = 0; k < numBands; ++k)
        {
            auto& band = bands[(size_t) k];
            const float v = targetDb[(size_t) k];
            // -100 dB and below counts as silence, making the target exactly 0 so a fully muted
            // band reaches the skip below; +6 dB gives about 1.995.
            band.gain.setTargetValue (v <= -100.0f ? 0.0f : std::pow (10.0f, 0.05f * v));
            const float start = band.gain.getCurrentValue();
            const float end = band.gain.skip (n);
            // A band that is silent for the whole block is neither filtered nor summed.
            if (start == 0.0f && end == 0.0f)
                continue;

            for (int c = 0; c < 2; ++c)
            {
                bandBuffer.copyFrom (c, 0, buffer, c, 0, n);
                float* data = bandBuffer.getWritePointer (c);
                juce::dsp::AudioBlock<float> block (&data, 1, (size_t) n);
                juce::dsp::ProcessContextReplacing<float> context (block);
                if (band.lowPass[c] != nullptr)
                {
                    band.lowPass[c]->process (context);
                    band.lowPass[c]->snapToZero();
                }
                if (band.highPass[c] != nullptr)
                {
                    band.highPass[c]->process (context);
                    band.highPass[c]->snapToZero();
                }
            }
            for (int c = 0; c < 2; ++c)
            {
                // A settled ramp adds with one constant gain; a moving one ramps linearly from
                // start to end across the block.
                if (juce::approximatelyEqual (start, end))
                    sum.addFrom (c, 0, bandBuffer, c, 0, n, start);
                else
                    sum.addFromWithRamp (c, 0, bandBuffer.getReadPointer (c), n, start, end);
            }
        }
        // The output is the band sum alone; the dry input is not mixed back.
        buffer.makeCopyOf (sum, true);
    }

private:
    struct Band
    {
        std::unique_ptr<juce::dsp::IIR::Filter<float>> lowPass[2], highPass[2];
        juce::SmoothedValue<float> gain;
    };
    std::array<Band, numBands> bands;
    std::array<float, numBands> targetDb {};
    juce::AudioBuffer<float> sum, bandBuffer;
    int sr = 0;
};

// The equaliser followed by the limiter (per-sample tanhf and the cubic soft clip) and the
// 8 kHz low-pass, each as a plain loop.
class StraightforwardChain
{
public:
    void prepare (double sampleRate, int blockSize, float q)
    {
        eq.prepare (sampleRate, blockSize, q);
        // One 8 kHz coefficient set serves both channels, while each juce::IIRFilter keeps its own
        // state.
        const auto c = juce::IIRCoefficients::makeLowPass (sampleRate, 8000.0);
        lowPass[0].setCoefficients (c);
        lowPass[1].setCoefficients (c);
    }

    StraightforwardEQ eq;

    void process (juce::AudioBuffer<float>& buffer, bool limiterOn, bool filterOn)
    {
        eq.process (buffer);
        if (limiterOn)
            for (int c = 0; c < 2; ++c)
            {
                float* x = buffer.getWritePointer (c);
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                {
                    // Scaled so that x = ±1 gives u = ±1, then clamped, so any |x| ≥ 1 stays at u
                    // = ±1.
                    const float u = std::clamp (std::tanh (x[i]) / 0.7615942f, -1.0f, 1.0f);
                    // The cubic maps u = ±1 to ±1 with zero slope, so the output never exceeds 1;
                    // x = 0.5 gives u ≈ 0.607 and an output of about 0.798.
                    x[i] = u * (1.5f - 0.5f * u * u);
                }
            }
        if (filterOn)
            for (int c = 0; c < 2; ++c)
                lowPass[c].processSamples (buffer.getWritePointer (c), buffer.getNumSamples());
    }

private:
    juce::IIRFilter lowPass[2];
};
