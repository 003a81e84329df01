// Element-wise kernels, compiled once per instruction set (see SimdVec.inl). The including file
// defines QV_VEC_WIDTH and QV_VECMATH_TABLE, the name of the function that returns its table.

#include "core/simd/SimdVec.inl"

namespace
{
    // Runs `op` over whole vectors, then once over a zero-padded copy of the remainder.
    template <typename Op>
    inline void forEachVector (float* dst, const float* src, int count, Op op) noexcept
    {
        int i = 0;
        for (; i + vec::width <= count; i += vec::width)
            vec::storeu (dst + i, op (vec::loadu (src + i)));

        if (i < count)
        {
            alignas (64) float tail[vec::width] = {};
            for (int k = 0; i + k < count; ++k)
                tail[k] = src[i + k];
            vec::store (tail, op (vec::load (tail)));
            for (int k = 0; i + k < count; ++k)
                dst[i + k] = tail[k];
        }
    }

    void scaledTanhKernel (float* dst, const float* src, int count, float inScale, float outScale) noexcept
    {
        const vec::vf a = vec::set1 (inScale), b = vec::set1 (outScale);
        forEachVector (dst, src, count, [a, b] (vec::vf x) { return vec::mul (b, vec::tanh (vec::mul (a, x))); });
    }

    void cubicSoftClipKernel (float* dst, const float* src, int count) noexcept
    {
        forEachVector (dst, src, count, [] (vec::vf x) { return vec::cubicSoftClip (x); });
    }

    void tanhLimitKernel (float* dst, const float* src, int count, float scale) noexcept
    {
        const vec::vf s = vec::set1 (scale);
        forEachVector (dst, src, count, [s] (vec::vf x) { return vec::cubicSoftClip (vec::mul (vec::tanh (x), s)); });
    }
} // namespace

namespace qv::vecmath
{
    const Kernels& QV_VECMATH_TABLE() noexcept
    {
        static const Kernels table { scaledTanhKernel, cubicSoftClipKernel, tanhLimitKernel };
        return table;
    }
} // namespace qv::vecmath
