/*
 * Designs second-order low-pass coefficients for a sample rate and runs them on two channels
 * through the vectorised biquad, which keeps the filter state between blocks.
 */
#include "core/ButterworthLowPass.h"

#include "core/simd/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <iterator>

ButterworthLowPass::Coefficients ButterworthLowPass::design (double sampleRate) noexcept
{
    Coefficients c;
    // Also rejects a rate that is zero, negative or NaN. The default coefficients (b0 = 1) pass
    // samples unchanged.
    if (! (sampleRate > 0.0) || cutoffHz >= 0.49 * sampleRate)
        return c;

    const double sqrt2 = 1.4142135623730951;
    // At 48 kHz n = cot(pi/6) ≈ 1.732, which gives b0 ≈ 0.155, b1 ≈ 0.310, a1 ≈ -0.620 and a2 ≈
    // 0.240, and unity gain at DC.
    const double n = 1.0 / std::tan (3.141592653589793 * cutoffHz / sampleRate);
    const double c1 = 1.0 / (1.0 + sqrt2 * n + n * n);
    c.b0 = static_cast<float> (c1);
    c.b1 = static_cast<float> (2.0 * c1);
    c.b2 = static_cast<float> (c1);
    c.a1 = static_cast<float> (2.0 * c1 * (1.0 - n * n));
    c.a2 = static_cast<float> (c1 * (1.0 - sqrt2 * n + n * n));
    return c;
}

void ButterworthLowPass::prepare (double sampleRate) noexcept
{
    coefficients = design (sampleRate);
}

void ButterworthLowPass::reset() noexcept
{
    std::fill (std::begin (state), std::end (state), 0.0f);
}

void ButterworthLowPass::process (float* left, float* right, int numSamples) noexcept
{
    const float k[] = { coefficients.b0, coefficients.b1, coefficients.b2, coefficients.a1, coefficients.a2 };
    qv::vecmath::biquadStereo (left, right, numSamples, k, state, level);
}
