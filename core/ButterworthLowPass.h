#pragma once

#include "core/simd/SimdLevel.h"

// The product's "Filter Mix" stage: a second-order Butterworth low-pass at 8 kHz on two channels,
// designed by the bilinear transform in double precision and run in single precision, in direct
// form I so that the recursion costs one multiply-add per sample. Unlike a JUCE filter it takes
// no lock: prepare() runs while the audio thread is not processing.
class ButterworthLowPass
{
public:
    static constexpr double cutoffHz = 8000.0;

    struct Coefficients
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
    };

    // Designs for the rate; filter states are kept. When 8 kHz is at or above 0.49 x the rate
    // (rates below about 16.3 kHz) there is nothing to remove and the filter passes samples
    // unchanged, rather than becoming unstable at Nyquist.
    void prepare (double sampleRate) noexcept;

    void reset() noexcept;

    // Audio thread: filters channels 0 and 1 in place. Output states within +-1e-8 snap to 0
    // after each block.
    void process (float* left, float* right, int numSamples) noexcept;

    const Coefficients& getCoefficients() const noexcept { return coefficients; }
    static Coefficients design (double sampleRate) noexcept;

private:
    Coefficients coefficients;
    float state[8] {};
    qv::simd::Level level = qv::simd::detectedLevel();
};
