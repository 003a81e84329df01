#pragma once

#include "core/simd/SimdLevel.h"

// Vectorised element-wise maths for the audio path. Each call dispatches to the widest kernel
// the CPU offers (or to `level`, lowered to what the CPU supports). Source and destination may
// be the same array; none of these allocate or lock.
namespace qv::vecmath
{
    // dst[i] = outScale * tanh (inScale * src[i]), tanh within a few ulp of the exact value.
    void scaledTanh (float* dst, const float* src, int count, float inScale, float outScale,
                     simd::Level level = simd::detectedLevel()) noexcept;

    // dst[i] = 1.5 (u - u^3 / 3) for |u| <= 1, sign (u) beyond, u = src[i].
    void cubicSoftClip (float* dst, const float* src, int count,
                        simd::Level level = simd::detectedLevel()) noexcept;

    // The product's limiter in one pass: cubicSoftClip (tanh (x) / tanh (1)).
    void tanhLimit (float* dst, const float* src, int count,
                    simd::Level level = simd::detectedLevel()) noexcept;

    // A second-order IIR section on two channels in place, direct form I:
    //   y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2]
    // coefficients = { b0, b1, b2, a1, a2 }; state = { x1, x2, y1, y2 } per channel (8 floats).
    // The recursion's critical path is a single multiply-add per sample.
    void biquadStereo (float* left, float* right, int count, const float* coefficients, float* state,
                       simd::Level level = simd::detectedLevel()) noexcept;

    // The sum of the squares of x[0..count) and the largest magnitude, for level meters.
    // (Partial sums run in single precision across the vector lanes.)
    struct SumAndPeak
    {
        double sumOfSquares = 0.0;
        float peak = 0.0f;
    };
    SumAndPeak sumOfSquaresAndPeak (const float* x, int count, simd::Level level = simd::detectedLevel()) noexcept;

    // tanhf (1), the normalisation of the saturating limiter.
    constexpr float tanhOfOne = 0.76159418f;

    // One set of kernels, compiled for one instruction set.
    struct Kernels
    {
        void (*scaledTanh) (float*, const float*, int, float, float) noexcept;
        void (*cubicSoftClip) (float*, const float*, int) noexcept;
        void (*tanhLimit) (float*, const float*, int, float) noexcept;
        void (*biquadStereo) (float*, float*, int, const float*, float*) noexcept;
        SumAndPeak (*sumOfSquaresAndPeak) (const float*, int) noexcept;
    };

    const Kernels& kernelsFor (simd::Level level) noexcept;
} // namespace qv::vecmath
