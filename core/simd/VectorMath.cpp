/*
 * Sends each element-wise call to the kernel table of a level lowered by clampToSupported, so
 * asking for avx512 on an avx2 CPU runs the avx2 kernels. The three tables come from the same
 * kernel source, compiled once per instruction set.
 */
#include "core/simd/VectorMath.h"

namespace qv::vecmath
{
    const Kernels& kernelsSse2() noexcept;
    const Kernels& kernelsAvx2() noexcept;
    const Kernels& kernelsAvx512() noexcept;

    const Kernels& kernelsFor (simd::Level level) noexcept
    {
        switch (simd::clampToSupported (level))
        {
            case simd::Level::avx512: return kernelsAvx512();
            case simd::Level::avx2: return kernelsAvx2();
            case simd::Level::sse2: break;
        }
        return kernelsSse2();
    }

    void scaledTanh (float* dst, const float* src, int count, float inScale, float outScale, simd::Level level) noexcept
    {
        // Empty or negative counts stop here, so a kernel is only ever called with a count of at
        // least 1.
        if (count > 0)
            kernelsFor (level).scaledTanh (dst, src, count, inScale, outScale);
    }

    void cubicSoftClip (float* dst, const float* src, int count, simd::Level level) noexcept
    {
        if (count > 0)
            kernelsFor (level).cubicSoftClip (dst, src, count);
    }

    void tanhLimit (float* dst, const float* src, int count, simd::Level level) noexcept
    {
        // Passing 1 / tanh (1) as the scale maps an input of 1 to 1 before the soft clip.
        if (count > 0)
            kernelsFor (level).tanhLimit (dst, src, count, 1.0f / tanhOfOne);
    }

    void biquadStereo (float* left, float* right, int count, const float* coefficients, float* state, simd::Level level) noexcept
    {
        if (count > 0)
            kernelsFor (level).biquadStereo (left, right, count, coefficients, state);
    }

    SumAndPeak sumOfSquaresAndPeak (const float* x, int count, simd::Level level) noexcept
    {
        if (count <= 0)
            return {};
        return kernelsFor (level).sumOfSquaresAndPeak (x, count);
    }
} // namespace qv::vecmath
