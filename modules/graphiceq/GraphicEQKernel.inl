// The crossover bank's inner loop for one instruction set (see GraphicEQKernel.h). The including
// file defines QV_VEC_WIDTH and QV_EQKERNEL_TABLE.

#include "core/simd/SimdVec.inl"

namespace
{
    using vec::vf;

    // Runs G vectors of lanes side by side over the chunk, adding their gain-weighted outputs into
    // scratch (one vector per sample). The first pass of a channel writes scratch instead.
    template <int G, bool accumulate>
    inline void runLanes (const qv::eqkernel::ChannelJob& job, const int* lanes) noexcept
    {
        using namespace qv::eqkernel;
        constexpr int N = numLanes;
        const float* c = job.coefficients;

        vf sA1[G], sA2[G], sB1[G], sB2[G], g[G], dg[G];
        const float* k[G];

        for (int v = 0; v < G; ++v)
        {
            const int l = lanes[v];
            k[v] = c + l;
            sA1[v] = vec::load (job.state + s1A * N + l);
            sA2[v] = vec::load (job.state + s2A * N + l);
            sB1[v] = vec::load (job.state + s1B * N + l);
            sB2[v] = vec::load (job.state + s2B * N + l);
            g[v] = vec::load (job.gain + l);
            dg[v] = vec::load (job.gainStep + l);
        }

        const float* in = job.input;
        float* scratch = job.scratch;

        for (int i = 0; i < job.numSamples; ++i)
        {
            const vf x = vec::set1 (in[i]);
            vf acc = accumulate ? vec::load (scratch + i * vec::width) : vec::zero();

            for (int v = 0; v < G; ++v)
            {
                const float* kv = k[v];
                const vf yA = vec::fma (vec::load (kv + b0A * N), x, sA1[v]);
                sA1[v] = vec::fma (vec::load (kv + na1A * N), yA, vec::fma (vec::load (kv + b1A * N), x, sA2[v]));
                sA2[v] = vec::fma (vec::load (kv + na2A * N), yA, vec::mul (vec::load (kv + b2A * N), x));

                const vf yB = vec::fma (vec::load (kv + b0B * N), yA, sB1[v]);
                sB1[v] = vec::fma (vec::load (kv + na1B * N), yB, vec::fma (vec::load (kv + b1B * N), yA, sB2[v]));
                sB2[v] = vec::fma (vec::load (kv + na2B * N), yB, vec::mul (vec::load (kv + b2B * N), yA));

                acc = vec::fma (g[v], yB, acc);
                g[v] = vec::add (g[v], dg[v]);
            }

            vec::store (scratch + i * vec::width, acc);
        }

        // States within +-1e-8 snap to zero after each block, as the reference filters do.
        const vf tiny = vec::set1 (1.0e-8f);
        for (int v = 0; v < G; ++v)
        {
            const int l = lanes[v];
            vec::store (job.state + s1A * N + l, vec::keepWhereGreater (vec::abs (sA1[v]), tiny, sA1[v]));
            vec::store (job.state + s2A * N + l, vec::keepWhereGreater (vec::abs (sA2[v]), tiny, sA2[v]));
            vec::store (job.state + s1B * N + l, vec::keepWhereGreater (vec::abs (sB1[v]), tiny, sB1[v]));
            vec::store (job.state + s2B * N + l, vec::keepWhereGreater (vec::abs (sB2[v]), tiny, sB2[v]));
            vec::store (job.gain + l, g[v]);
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

    void runChannel (const qv::eqkernel::ChannelJob& job) noexcept
    {
        using namespace qv::eqkernel;
        constexpr int vectorsPerChannel = lanesPerChannel / vec::width;

        int lanes[vectorsPerChannel];
        int count = 0;
        for (int v = 0; v < vectorsPerChannel; ++v)
            if ((job.vectorMask >> v) & 1u)
                lanes[count++] = job.firstLane + v * vec::width;

        const int n = job.numSamples;

        if (count == 0)
        {
            for (int i = 0; i < n; ++i)
                job.output[i] = 0.0f;
            return;
        }

        // Two vectors per pass keep every state in registers, even with 16 of them.
        int done = 0;
        if (count >= 2)
        {
            runLanes<2, false> (job, lanes);
            done = 2;
        }
        else
        {
            runLanes<1, false> (job, lanes);
            done = 1;
        }
        for (; done + 2 <= count; done += 2)
            runLanes<2, true> (job, lanes + done);
        if (done < count)
            runLanes<1, true> (job, lanes + done);

        const float* s = job.scratch;
        int i = 0;
        for (; i + vec::width <= n; i += vec::width)
            vec::storeu (job.output + i, sumRows (s + i * vec::width));
        for (; i < n; ++i)
        {
            float sum = 0.0f;
            for (int l = 0; l < vec::width; ++l)
                sum += s[i * vec::width + l];
            job.output[i] = sum;
        }
    }
} // namespace

namespace qv::eqkernel
{
    const Kernels& QV_EQKERNEL_TABLE() noexcept
    {
        static const Kernels table { QV_VEC_WIDTH, runChannel };
        return table;
    }
} // namespace qv::eqkernel
