// Element-wise kernels for the avx2 level.
#include "core/simd/VectorMath.h"

// GCC 12's AVX-512 headers trip its uninitialised-value analysis (their "undefined" vectors),
// and vectors returned by internal-linkage lambdas need no ABI note.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wpsabi"

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2,fma")

#define QV_VEC_WIDTH 8
#define QV_VECMATH_TABLE kernelsAvx2
#include "core/simd/VectorMathKernels.inl"

#pragma GCC pop_options
