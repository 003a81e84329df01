// Element-wise kernels for the avx512 level.
#include "core/simd/VectorMath.h"

// GCC 12's AVX-512 headers trip its uninitialised-value analysis (their "undefined" vectors),
// and vectors returned by internal-linkage lambdas need no ABI note.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wpsabi"

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx2,fma")

#define QV_VEC_WIDTH 16
#define QV_VECMATH_TABLE kernelsAvx512
#include "core/simd/VectorMathKernels.inl"

#pragma GCC pop_options
