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

    void biquadStereoKernel (float* left, float* right, int count, const float* k, float* state) noexcept
    {
        const float b0 = k[0], b1 = k[1], b2 = k[2], a1 = k[3], a2 = k[4];
        float lx1 = state[0], lx2 = state[1], ly1 = state[2], ly2 = state[3];
        float rx1 = state[4], rx2 = state[5], ry1 = state[6], ry2 = state[7];

        for (int i = 0; i < count; ++i)
        {
            const float lx = left[i], rx = right[i];
            // Everything but the a1 y[n-1] term is known a sample ahead.
            const float lf = b0 * lx + b1 * lx1 + b2 * lx2 - a2 * ly2;
            const float rf = b0 * rx + b1 * rx1 + b2 * rx2 - a2 * ry2;
            const float ly = lf - a1 * ly1;
            const float ry = rf - a1 * ry1;
            left[i] = ly;
            right[i] = ry;
            lx2 = lx1; lx1 = lx; ly2 = ly1; ly1 = ly;
            rx2 = rx1; rx1 = rx; ry2 = ry1; ry1 = ry;
        }

        // Output states within +-1e-8 snap to zero after each block.
        auto snap = [] (float v) { return (v < -1.0e-8f || v > 1.0e-8f) ? v : 0.0f; };
        state[0] = lx1; state[1] = lx2; state[2] = snap (ly1); state[3] = snap (ly2);
        state[4] = rx1; state[5] = rx2; state[6] = snap (ry1); state[7] = snap (ry2);
    }

    qv::vecmath::SumAndPeak sumOfSquaresAndPeakKernel (const float* x, int count) noexcept
    {
        // Two accumulators so that consecutive multiply-adds do not wait for each other.
        vec::vf a0 = vec::zero(), a1 = vec::zero(), p0 = vec::zero(), p1 = vec::zero();
        int i = 0;
        for (; i + 2 * vec::width <= count; i += 2 * vec::width)
        {
            const vec::vf u = vec::loadu (x + i), v = vec::loadu (x + i + vec::width);
            a0 = vec::fma (u, u, a0);
            a1 = vec::fma (v, v, a1);
            p0 = vec::max (p0, vec::abs (u));
            p1 = vec::max (p1, vec::abs (v));
        }

        alignas (64) float sums[vec::width], peaks[vec::width];
        vec::store (sums, vec::add (a0, a1));
        vec::store (peaks, vec::max (p0, p1));

        qv::vecmath::SumAndPeak result;
        for (int l = 0; l < vec::width; ++l)
        {
            result.sumOfSquares += sums[l];
            result.peak = peaks[l] > result.peak ? peaks[l] : result.peak;
        }
        for (; i < count; ++i)
        {
            result.sumOfSquares += (double) x[i] * x[i];
            const float m = x[i] < 0.0f ? -x[i] : x[i];
            result.peak = m > result.peak ? m : result.peak;
        }
        return result;
    }
} // namespace

namespace qv::vecmath
{
    const Kernels& QV_VECMATH_TABLE() noexcept
    {
        static const Kernels table { scaledTanhKernel, cubicSoftClipKernel, tanhLimitKernel, biquadStereoKernel,
                                     sumOfSquaresAndPeakKernel };
        return table;
    }
} // namespace qv::vecmath
