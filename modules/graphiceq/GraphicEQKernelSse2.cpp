// The crossover bank's inner loop for the sse2 level.
#include "modules/graphiceq/GraphicEQKernel.h"

// GCC 12's AVX-512 headers trip its uninitialised-value analysis (their "undefined" vectors),
// and vectors returned by internal-linkage lambdas need no ABI note.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wpsabi"

#include <immintrin.h>

#define QV_VEC_WIDTH 4
#define QV_EQKERNEL_TABLE kernelsSse2
#include "modules/graphiceq/GraphicEQKernel.inl"
