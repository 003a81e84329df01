// The crossover bank's inner loop for one instruction set (see GraphicEQKernel.h). The including
// file defines QV_VEC_WIDTH and QV_EQKERNEL_TABLE.

#include "core/simd/SimdVec.inl"

namespace
{
    using vec::vf;

    // Runs G vectors of lanes of each of C channels side by side over the chunk, adding their
    // gain-weighted outputs into the channels' scratch rows (one vector per sample). The first pass
    // writes scratch instead. Both channels share the coefficient registers.
    template <int G, int C, bool accumulate>
    inline void runLanes (const qv::eqkernel::Job& job, const int* bands, int firstChannel) noexcept
    {
        using namespace qv::eqkernel;
        constexpr int N = numLanes;
        constexpr int scratchStride = maxChunk * 16;
        const float* c = job.coefficients;

        vf ka[G], pa1[G], pa2[G], kb[G], pb1[G], pb2[G];
        vf sA1[C][G], sA2[C][G], sB1[C][G], sB2[C][G], g[C][G], dg[C][G];

        for (int v = 0; v < G; ++v)
        {
            const int l = bands[v];
            ka[v] = vec::load (c + k1A * N + l);
            pa1[v] = vec::load (c + na1A * N + l);
            pa2[v] = vec::load (c + na2A * N + l);
            kb[v] = vec::load (c + k1B * N + l);
            pb1[v] = vec::load (c + na1B * N + l);
            pb2[v] = vec::load (c + na2B * N + l);

            for (int ch = 0; ch < C; ++ch)
            {
                const int lane = (firstChannel + ch) * lanesPerChannel + l;
                sA1[ch][v] = vec::load (job.state + s1A * N + lane);
                sA2[ch][v] = vec::load (job.state + s2A * N + lane);
                sB1[ch][v] = vec::load (job.state + s1B * N + lane);
                sB2[ch][v] = vec::load (job.state + s2B * N + lane);
                g[ch][v] = vec::load (job.gain + lane);
                dg[ch][v] = vec::load (job.gainStep + lane);
            }
        }

        const float* in[C];
        float* scratch[C];
        for (int ch = 0; ch < C; ++ch)
        {
            in[ch] = job.input[firstChannel + ch];
            scratch[ch] = job.scratch + (firstChannel + ch) * scratchStride;
        }

        for (int i = 0; i < job.numSamples; ++i)
        {
            for (int ch = 0; ch < C; ++ch)
            {
                const vf x = vec::set1 (in[ch][i]);
                vf acc = accumulate ? vec::load (scratch[ch] + i * vec::width) : vec::zero();

                for (int v = 0; v < G; ++v)
                {
                    const vf yA = vec::add (x, sA1[ch][v]);
                    sA1[ch][v] = vec::fma (pa1[v], yA, vec::fma (ka[v], x, sA2[ch][v]));
                    sA2[ch][v] = vec::fma (pa2[v], yA, x);

                    const vf yB = vec::add (yA, sB1[ch][v]);
                    sB1[ch][v] = vec::fma (pb1[v], yB, vec::fma (kb[v], yA, sB2[ch][v]));
                    sB2[ch][v] = vec::fma (pb2[v], yB, yA);

                    acc = vec::fma (g[ch][v], yB, acc);
                    g[ch][v] = vec::add (g[ch][v], dg[ch][v]);
                }

                vec::store (scratch[ch] + i * vec::width, acc);
            }
        }

        // States within +-1e-8 snap to zero after each block, as the reference filters do.
        const vf tiny = vec::set1 (1.0e-8f);
        auto snap = [tiny] (vf s) { return vec::keepWhereGreater (vec::abs (s), tiny, s); };
        for (int v = 0; v < G; ++v)
            for (int ch = 0; ch < C; ++ch)
            {
                const int lane = (firstChannel + ch) * lanesPerChannel + bands[v];
                vec::store (job.state + s1A * N + lane, snap (sA1[ch][v]));
                vec::store (job.state + s2A * N + lane, snap (sA2[ch][v]));
                vec::store (job.state + s1B * N + lane, snap (sB1[ch][v]));
                vec::store (job.state + s2B * N + lane, snap (sB2[ch][v]));
                vec::store (job.gain + lane, g[ch][v]);
            }
    }

    // Vectors per pass, and whether a pass takes both channels, so that the states of a pass
    // stay in registers (32 vector registers with AVX-512, 16 below).
#if QV_VEC_WIDTH == 16
    constexpr int passVectors = 2;
    constexpr int passChannels = 2;
#elif QV_VEC_WIDTH == 8
    constexpr int passVectors = 1;
    constexpr int passChannels = 2;
#else
    constexpr int passVectors = 2;
    constexpr int passChannels = 1;
#endif

    template <int G, bool accumulate>
    inline void runPass (const qv::eqkernel::Job& job, const int* bands) noexcept
    {
        if constexpr (passChannels == 2)
            runLanes<G, 2, accumulate> (job, bands, 0);
        else
        {
            runLanes<G, 1, accumulate> (job, bands, 0);
            runLanes<G, 1, accumulate> (job, bands, 1);
        }
    }

    // Horizontal sums of `width` consecutive scratch rows, one output sample per row.
#if QV_VEC_WIDTH == 16
    inline vf sumRows (const float* s) noexcept
    {
        auto row = [s] (int i) { return vec::load (s + i * 16); };
        // Fold 512-bit halves so that r[a] holds, per 128-bit quarter q, four partials of row a + 4q.
        vf h[8];
        for (int a = 0; a < 4; ++a)
            for (int b = 0; b < 2; ++b)
            {
                const vf x = row (a + 8 * b), y = row (a + 8 * b + 4);
                h[a * 2 + b] = _mm512_add_ps (_mm512_shuffle_f32x4 (x, y, 0x44), _mm512_shuffle_f32x4 (x, y, 0xEE));
            }
        vf r[4];
        for (int a = 0; a < 4; ++a)
            r[a] = _mm512_add_ps (_mm512_shuffle_f32x4 (h[a * 2], h[a * 2 + 1], 0x88),
                                  _mm512_shuffle_f32x4 (h[a * 2], h[a * 2 + 1], 0xDD));
        // 4x4 transpose-add inside each quarter: lane 4q + a gets the total of row a + 4q.
        const vf s01 = _mm512_add_ps (_mm512_unpacklo_ps (r[0], r[1]), _mm512_unpackhi_ps (r[0], r[1]));
        const vf s23 = _mm512_add_ps (_mm512_unpacklo_ps (r[2], r[3]), _mm512_unpackhi_ps (r[2], r[3]));
        return _mm512_add_ps (_mm512_shuffle_ps (s01, s23, 0x44), _mm512_shuffle_ps (s01, s23, 0xEE));
    }
#elif QV_VEC_WIDTH == 8
    inline vf sumRows (const float* s) noexcept
    {
        auto row = [s] (int i) { return vec::load (s + i * 8); };
        vf r[4];
        for (int a = 0; a < 4; ++a)
        {
            const vf x = row (a), y = row (a + 4);
            r[a] = _mm256_add_ps (_mm256_permute2f128_ps (x, y, 0x20), _mm256_permute2f128_ps (x, y, 0x31));
        }
        const vf s01 = _mm256_add_ps (_mm256_unpacklo_ps (r[0], r[1]), _mm256_unpackhi_ps (r[0], r[1]));
        const vf s23 = _mm256_add_ps (_mm256_unpacklo_ps (r[2], r[3]), _mm256_unpackhi_ps (r[2], r[3]));
        return _mm256_add_ps (_mm256_shuffle_ps (s01, s23, 0x44), _mm256_shuffle_ps (s01, s23, 0xEE));
    }
#else
    inline vf sumRows (const float* s) noexcept
    {
        const vf s01 = _mm_add_ps (_mm_unpacklo_ps (vec::load (s), vec::load (s + 4)),
                                   _mm_unpackhi_ps (vec::load (s), vec::load (s + 4)));
        const vf s23 = _mm_add_ps (_mm_unpacklo_ps (vec::load (s + 8), vec::load (s + 12)),
                                   _mm_unpackhi_ps (vec::load (s + 8), vec::load (s + 12)));
        return _mm_add_ps (_mm_movelh_ps (s01, s23), _mm_movehl_ps (s23, s01));
    }
#endif

    void run (const qv::eqkernel::Job& job) noexcept
    {
        using namespace qv::eqkernel;
        constexpr int vectorsPerChannel = lanesPerChannel / vec::width;
        constexpr int scratchStride = maxChunk * 16;

        int bands[vectorsPerChannel];
        int count = 0;
        for (int v = 0; v < vectorsPerChannel; ++v)
            if ((job.vectorMask >> v) & 1u)
                bands[count++] = v * vec::width;

        const int n = job.numSamples;

        if (count == 0)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    job.output[ch][i] = 0.0f;
            return;
        }

        int done = 0;
        if (count >= passVectors)
        {
            runPass<passVectors, false> (job, bands);
            done = passVectors;
        }
        else
        {
            runPass<1, false> (job, bands);
            done = 1;
        }
        for (; done + passVectors <= count; done += passVectors)
            runPass<passVectors, true> (job, bands + done);
        for (; done < count; ++done)
            runPass<1, true> (job, bands + done);

        for (int ch = 0; ch < 2; ++ch)
        {
            const float* s = job.scratch + ch * scratchStride;
            float* out = job.output[ch];
            int i = 0;
            for (; i + vec::width <= n; i += vec::width)
                vec::storeu (out + i, sumRows (s + i * vec::width));
            for (; i < n; ++i)
            {
                float sum = 0.0f;
                for (int l = 0; l < vec::width; ++l)
                    sum += s[i * vec::width + l];
                out[i] = sum;
            }
        }
    }
} // namespace

namespace qv::eqkernel
{
    const Kernels& QV_EQKERNEL_TABLE() noexcept
    {
        static const Kernels table { QV_VEC_WIDTH, run };
        return table;
    }
} // namespace qv::eqkernel
