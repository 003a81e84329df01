#pragma once

#include "core/simd/SimdLevel.h"

// The product's "Use Limiter" stage: each sample x becomes softClip (tanh (x) / tanh (1)), the
// "Saturation" shape followed by the cubic soft clip, fused into one vectorised pass. The output
// never leaves [-1, 1], and a loud input reaches exactly +-1.
class SaturationLimiter
{
public:
    explicit SaturationLimiter (qv::simd::Level level = qv::simd::detectedLevel()) noexcept
        : level (qv::simd::clampToSupported (level)) {}

    // Audio thread; in place; no allocation, no lock.
    void process (float* const* channels, int numChannels, int numSamples) const noexcept;

    // One sample, the same curve (for displays and tests).
    static float processSample (float x) noexcept;

private:
    qv::simd::Level level;
};
