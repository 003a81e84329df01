// The crossover bank's inner loop for the avx2 level.
#include "modules/graphiceq/GraphicEQKernel.h"

// GCC 12's AVX-512 headers trip its uninitialised-value analysis (their "undefined" vectors),
// and vectors returned by internal-linkage lambdas need no ABI note.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wpsabi"

#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2,fma")

#define QV_VEC_WIDTH 8
#define QV_EQKERNEL_TABLE kernelsAvx2
#include "modules/graphiceq/GraphicEQKernel.inl"

#pragma GCC pop_options
