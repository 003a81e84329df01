#include "core/ButterworthLowPass.h"

#include <cmath>

ButterworthLowPass::Coefficients ButterworthLowPass::design (double sampleRate) noexcept
{
    Coefficients c;
    if (! (sampleRate > 0.0) || cutoffHz >= 0.49 * sampleRate)
        return c;

    const double sqrt2 = 1.4142135623730951;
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
    state[0][0] = state[0][1] = state[1][0] = state[1][1] = 0.0f;
}

void ButterworthLowPass::process (float* left, float* right, int numSamples) noexcept
{
    const Coefficients c = coefficients;
    float l1 = state[0][0], l2 = state[0][1], r1 = state[1][0], r2 = state[1][1];

    // Both channels in one loop: their recursions are independent and overlap in the pipeline.
    for (int i = 0; i < numSamples; ++i)
    {
        const float xl = left[i], xr = right[i];
        const float yl = c.b0 * xl + l1;
        const float yr = c.b0 * xr + r1;
        left[i] = yl;
        right[i] = yr;
        l1 = c.b1 * xl - c.a1 * yl + l2;
        r1 = c.b1 * xr - c.a1 * yr + r2;
        l2 = c.b2 * xl - c.a2 * yl;
        r2 = c.b2 * xr - c.a2 * yr;
    }

    auto snap = [] (float v) { return (v < -1.0e-8f || v > 1.0e-8f) ? v : 0.0f; };
    state[0][0] = snap (l1);
    state[0][1] = snap (l2);
    state[1][0] = snap (r1);
    state[1][1] = snap (r2);
}
