// Element-wise kernels for the sse2 level.
#include "core/simd/VectorMath.h"

// GCC 12's AVX-512 headers trip its uninitialised-value analysis (their "undefined" vectors),
// and vectors returned by internal-linkage lambdas need no ABI note.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wpsabi"

#include <immintrin.h>

#define QV_VEC_WIDTH 4
#define QV_VECMATH_TABLE kernelsSse2
#include "core/simd/VectorMathKernels.inl"
