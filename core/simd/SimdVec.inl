// Float vector operations for one instruction set, chosen by QV_VEC_WIDTH (4, 8 or 16).
// Included by the per-instruction-set translation units after their `#pragma GCC target`, so that
// every function here is compiled for that target; everything has internal linkage, which keeps
// the differently compiled copies apart.
//
// Requires <immintrin.h> to have been included before the target pragma.

#ifndef QV_VEC_WIDTH
 #error "define QV_VEC_WIDTH before including SimdVec.inl"
#endif

namespace
{
namespace vec
{
    constexpr int width = QV_VEC_WIDTH;

#if QV_VEC_WIDTH == 16
    using vf = __m512;
    using vi = __m512i;

    inline vf load (const float* p) noexcept { return _mm512_load_ps (p); }
    inline vf loadu (const float* p) noexcept { return _mm512_loadu_ps (p); }
    inline void store (float* p, vf a) noexcept { _mm512_store_ps (p, a); }
    inline void storeu (float* p, vf a) noexcept { _mm512_storeu_ps (p, a); }
    inline vf set1 (float x) noexcept { return _mm512_set1_ps (x); }
    inline vf zero() noexcept { return _mm512_setzero_ps(); }
    inline vf add (vf a, vf b) noexcept { return _mm512_add_ps (a, b); }
    inline vf sub (vf a, vf b) noexcept { return _mm512_sub_ps (a, b); }
    inline vf mul (vf a, vf b) noexcept { return _mm512_mul_ps (a, b); }
    inline vf div (vf a, vf b) noexcept { return _mm512_div_ps (a, b); }
    inline vf fma (vf a, vf b, vf c) noexcept { return _mm512_fmadd_ps (a, b, c); }     // a*b + c
    inline vf fnma (vf a, vf b, vf c) noexcept { return _mm512_fnmadd_ps (a, b, c); }   // c - a*b
    inline vf min (vf a, vf b) noexcept { return _mm512_min_ps (a, b); }
    inline vf max (vf a, vf b) noexcept { return _mm512_max_ps (a, b); }
    inline vi asInt (vf a) noexcept { return _mm512_castps_si512 (a); }
    inline vf asFloat (vi a) noexcept { return _mm512_castsi512_ps (a); }
    inline vi set1i (int x) noexcept { return _mm512_set1_epi32 (x); }
    inline vi andi (vi a, vi b) noexcept { return _mm512_and_si512 (a, b); }
    inline vi ori (vi a, vi b) noexcept { return _mm512_or_si512 (a, b); }
    inline vi addi (vi a, vi b) noexcept { return _mm512_add_epi32 (a, b); }
    inline vi roundToInt (vf a) noexcept { return _mm512_cvtps_epi32 (a); }
    inline vf toFloat (vi a) noexcept { return _mm512_cvtepi32_ps (a); }
    template <int bits> inline vi shiftLeft (vi a) noexcept { return _mm512_slli_epi32 (a, bits); }
    // a < b ? ifLess : otherwise
    inline vf selectLess (vf a, vf b, vf ifLess, vf otherwise) noexcept
    {
        return _mm512_mask_blend_ps (_mm512_cmp_ps_mask (a, b, _CMP_LT_OQ), otherwise, ifLess);
    }
    // a > b ? a-value : 0
    inline vf keepWhereGreater (vf a, vf b, vf value) noexcept
    {
        return _mm512_maskz_mov_ps (_mm512_cmp_ps_mask (a, b, _CMP_GT_OQ), value);
    }

#elif QV_VEC_WIDTH == 8
    using vf = __m256;
    using vi = __m256i;

    inline vf load (const float* p) noexcept { return _mm256_load_ps (p); }
    inline vf loadu (const float* p) noexcept { return _mm256_loadu_ps (p); }
    inline void store (float* p, vf a) noexcept { _mm256_store_ps (p, a); }
    inline void storeu (float* p, vf a) noexcept { _mm256_storeu_ps (p, a); }
    inline vf set1 (float x) noexcept { return _mm256_set1_ps (x); }
    inline vf zero() noexcept { return _mm256_setzero_ps(); }
    inline vf add (vf a, vf b) noexcept { return _mm256_add_ps (a, b); }
    inline vf sub (vf a, vf b) noexcept { return _mm256_sub_ps (a, b); }
    inline vf mul (vf a, vf b) noexcept { return _mm256_mul_ps (a, b); }
    inline vf div (vf a, vf b) noexcept { return _mm256_div_ps (a, b); }
    inline vf fma (vf a, vf b, vf c) noexcept { return _mm256_fmadd_ps (a, b, c); }
    inline vf fnma (vf a, vf b, vf c) noexcept { return _mm256_fnmadd_ps (a, b, c); }
    inline vf min (vf a, vf b) noexcept { return _mm256_min_ps (a, b); }
    inline vf max (vf a, vf b) noexcept { return _mm256_max_ps (a, b); }
    inline vi asInt (vf a) noexcept { return _mm256_castps_si256 (a); }
    inline vf asFloat (vi a) noexcept { return _mm256_castsi256_ps (a); }
    inline vi set1i (int x) noexcept { return _mm256_set1_epi32 (x); }
    inline vi andi (vi a, vi b) noexcept { return _mm256_and_si256 (a, b); }
    inline vi ori (vi a, vi b) noexcept { return _mm256_or_si256 (a, b); }
    inline vi addi (vi a, vi b) noexcept { return _mm256_add_epi32 (a, b); }
    inline vi roundToInt (vf a) noexcept { return _mm256_cvtps_epi32 (a); }
    inline vf toFloat (vi a) noexcept { return _mm256_cvtepi32_ps (a); }
    template <int bits> inline vi shiftLeft (vi a) noexcept { return _mm256_slli_epi32 (a, bits); }
    inline vf selectLess (vf a, vf b, vf ifLess, vf otherwise) noexcept
    {
        return _mm256_blendv_ps (otherwise, ifLess, _mm256_cmp_ps (a, b, _CMP_LT_OQ));
    }
    inline vf keepWhereGreater (vf a, vf b, vf value) noexcept
    {
        return _mm256_and_ps (_mm256_cmp_ps (a, b, _CMP_GT_OQ), value);
    }

#elif QV_VEC_WIDTH == 4
    using vf = __m128;
    using vi = __m128i;

    inline vf load (const float* p) noexcept { return _mm_load_ps (p); }
    inline vf loadu (const float* p) noexcept { return _mm_loadu_ps (p); }
    inline void store (float* p, vf a) noexcept { _mm_store_ps (p, a); }
    inline void storeu (float* p, vf a) noexcept { _mm_storeu_ps (p, a); }
    inline vf set1 (float x) noexcept { return _mm_set1_ps (x); }
    inline vf zero() noexcept { return _mm_setzero_ps(); }
    inline vf add (vf a, vf b) noexcept { return _mm_add_ps (a, b); }
    inline vf sub (vf a, vf b) noexcept { return _mm_sub_ps (a, b); }
    inline vf mul (vf a, vf b) noexcept { return _mm_mul_ps (a, b); }
    inline vf div (vf a, vf b) noexcept { return _mm_div_ps (a, b); }
    inline vf fma (vf a, vf b, vf c) noexcept { return _mm_add_ps (_mm_mul_ps (a, b), c); }
    inline vf fnma (vf a, vf b, vf c) noexcept { return _mm_sub_ps (c, _mm_mul_ps (a, b)); }
    inline vf min (vf a, vf b) noexcept { return _mm_min_ps (a, b); }
    inline vf max (vf a, vf b) noexcept { return _mm_max_ps (a, b); }
    inline vi asInt (vf a) noexcept { return _mm_castps_si128 (a); }
    inline vf asFloat (vi a) noexcept { return _mm_castsi128_ps (a); }
    inline vi set1i (int x) noexcept { return _mm_set1_epi32 (x); }
    inline vi andi (vi a, vi b) noexcept { return _mm_and_si128 (a, b); }
    inline vi ori (vi a, vi b) noexcept { return _mm_or_si128 (a, b); }
    inline vi addi (vi a, vi b) noexcept { return _mm_add_epi32 (a, b); }
    inline vi roundToInt (vf a) noexcept { return _mm_cvtps_epi32 (a); }
    inline vf toFloat (vi a) noexcept { return _mm_cvtepi32_ps (a); }
    template <int bits> inline vi shiftLeft (vi a) noexcept { return _mm_slli_epi32 (a, bits); }
    inline vf selectLess (vf a, vf b, vf ifLess, vf otherwise) noexcept
    {
        const vf mask = _mm_cmplt_ps (a, b);
        return _mm_or_ps (_mm_and_ps (mask, ifLess), _mm_andnot_ps (mask, otherwise));
    }
    inline vf keepWhereGreater (vf a, vf b, vf value) noexcept
    {
        return _mm_and_ps (_mm_cmpgt_ps (a, b), value);
    }
#else
 #error "unsupported QV_VEC_WIDTH"
#endif

    inline vf abs (vf a) noexcept { return asFloat (andi (asInt (a), set1i (0x7fffffff))); }

    // The magnitude of `magnitude` with the sign of `sign`.
    inline vf copySign (vf magnitude, vf sign) noexcept
    {
        return asFloat (ori (andi (asInt (magnitude), set1i (0x7fffffff)),
                             andi (asInt (sign), set1i (static_cast<int> (0x80000000u)))));
    }

    inline vf clamp (vf a, float lo, float hi) noexcept { return min (max (a, set1 (lo)), set1 (hi)); }

    // e^x for 0 <= x <= 88: Cody-Waite reduction by ln 2 and a degree-6 polynomial (within 2 ulp).
    inline vf expPositive (vf x) noexcept
    {
        const vi n = roundToInt (mul (x, set1 (1.44269504088896341f)));
        const vf fn = toFloat (n);
        vf r = fnma (fn, set1 (0.693359375f), x);
        r = fnma (fn, set1 (-2.12194440e-4f), r);

        vf p = set1 (1.9875691500e-4f);
        p = fma (p, r, set1 (1.3981999507e-3f));
        p = fma (p, r, set1 (8.3334519073e-3f));
        p = fma (p, r, set1 (4.1665795894e-2f));
        p = fma (p, r, set1 (1.6666665459e-1f));
        p = fma (p, r, set1 (5.0000001201e-1f));
        p = fma (p, mul (r, r), add (r, set1 (1.0f)));

        return asFloat (addi (asInt (p), shiftLeft<23> (n)));
    }

    // tanh within a few ulp of the correctly rounded value: an odd polynomial near 0, where
    // 1 - 2 / (e^2|x| + 1) would cancel, and the exponential form elsewhere.
    inline vf tanh (vf x) noexcept
    {
        const vf z = abs (x);

        const vf x2 = mul (x, x);
        vf p = set1 (-5.70498872745e-3f);
        p = fma (p, x2, set1 (2.06390887954e-2f));
        p = fma (p, x2, set1 (-5.37397155531e-2f));
        p = fma (p, x2, set1 (1.33314422036e-1f));
        p = fma (p, x2, set1 (-3.33332819422e-1f));
        const vf small = fma (mul (p, x2), x, x);

        // tanh(10) rounds to 1 in single precision, and e^20 is still finite.
        const vf zc = min (z, set1 (10.0f));
        const vf e = expPositive (add (zc, zc));
        const vf large = copySign (sub (set1 (1.0f), div (set1 (2.0f), add (e, set1 (1.0f)))), x);

        return selectLess (z, set1 (0.625f), small, large);
    }

    // The cubic soft clip 1.5 (u - u^3 / 3) inside |u| <= 1 and +-1 beyond: continuous, with a
    // smooth knee at the rails.
    inline vf cubicSoftClip (vf u) noexcept
    {
        const vf v = clamp (u, -1.0f, 1.0f);
        const vf y = mul (v, fnma (set1 (0.5f), mul (v, v), set1 (1.5f)));
        return clamp (y, -1.0f, 1.0f);
    }
} // namespace vec
} // namespace
