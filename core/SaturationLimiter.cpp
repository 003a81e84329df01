/*
 * Applies the limiter curve in place, per channel through the vectorised routine, or to one sample
 * in scalar code.
 */
#include "core/SaturationLimiter.h"

#include "core/simd/VectorMath.h"

#include <algorithm>
#include <cmath>

void SaturationLimiter::process (float* const* channels, int numChannels, int numSamples) const noexcept
{
    for (int channel = 0; channel < numChannels; ++channel)
        qv::vecmath::tanhLimit (channels[channel], channels[channel], numSamples, level);
}

float SaturationLimiter::processSample (float x) noexcept
{
    // Dividing by tanh(1) puts x = 1 at u = 1, where the cubic 1.5u - 0.5u³ peaks at exactly 1.
    const float u = std::clamp (std::tanh (x) / qv::vecmath::tanhOfOne, -1.0f, 1.0f);
    return std::clamp (u * (1.5f - 0.5f * u * u), -1.0f, 1.0f);
}
