#pragma once

#include "core/simd/SimdLevel.h"

// The crossover bank's inner loop, compiled once per instruction set.
//
// Lane layout: lane = channel * 32 + band (bands 0..30; lane 31 of each channel is padding).
// Each lane is one band's chain: stage A (the band's low-pass at its upper crossover) followed by
// stage B (the high-pass at its lower crossover), in transposed direct form II.
//
// The sections' numerators are c (1, +-2, 1); the factor c of both stages is taken out and
// applied with the band's gain, so a stage computes
//     y = x + s1;   s1 = k1 x - a1 y + s2;   s2 = x - a2 y
// with k1 = 2 (low-pass) or -2 (high-pass). A missing stage is k1 = 0, a1 = 0, a2 = 1, which
// passes samples through exactly (its states stay 0).
namespace qv::eqkernel
{
    constexpr int lanesPerChannel = 32;
    constexpr int numLanes = 2 * lanesPerChannel;

    // Coefficient rows, each numLanes floats. The feedback terms are stored negated.
    enum CoefficientRow
    {
        k1A, na1A, na2A,
        k1B, na1B, na2B,
        numCoefficientRows
    };

    // State rows (transposed direct form II), each numLanes floats.
    enum StateRow
    {
        s1A, s2A, s1B, s2B,
        numStateRows
    };

    // Both channels' work over at most maxChunk samples.
    struct Job
    {
        const float* coefficients = nullptr; // [numCoefficientRows][numLanes], 64-byte aligned
        float* state = nullptr;              // [numStateRows][numLanes], 64-byte aligned; updated
        float* gain = nullptr;               // [numLanes]: gain at the first sample; updated to the next
        const float* gainStep = nullptr;     // [numLanes]: per-sample gain increment
        unsigned vectorMask = 0;             // vectors of a channel that run (bit v: bands v * width ...)
        const float* input[2] {};
        float* output[2] {};                 // receives the sum of the channel's lanes (may be its input)
        int numSamples = 0;                  // 0 < numSamples <= maxChunk
        float* scratch = nullptr;            // 2 * maxChunk * 16 floats, 64-byte aligned
    };

    constexpr int maxChunk = 256;

    struct Kernels
    {
        int width;
        void (*run) (const Job&) noexcept;
    };

    const Kernels& kernelsFor (simd::Level level) noexcept;
} // namespace qv::eqkernel
