#pragma once

#include "core/simd/SimdLevel.h"

// The crossover bank's inner loop, compiled once per instruction set.
//
// Lane layout: lane = channel * 32 + band (bands 0..30; lane 31 of each channel is padding).
// Each lane is one band's chain: stage A (the band's low-pass at its upper crossover) followed by
// stage B (the high-pass at its lower crossover); a missing stage has the identity coefficients
// b0 = 1, everything else 0, which passes samples through exactly.
namespace qv::eqkernel
{
    constexpr int lanesPerChannel = 32;
    constexpr int numLanes = 2 * lanesPerChannel;

    // Coefficient rows, each numLanes floats. The feedback terms are stored negated.
    enum CoefficientRow
    {
        b0A, b1A, b2A, na1A, na2A,
        b0B, b1B, b2B, na1B, na2B,
        numCoefficientRows
    };

    // State rows (transposed direct form II), each numLanes floats.
    enum StateRow
    {
        s1A, s2A, s1B, s2B,
        numStateRows
    };

    // One channel's work over at most maxChunk samples.
    struct ChannelJob
    {
        const float* coefficients = nullptr; // [numCoefficientRows][numLanes], 64-byte aligned
        float* state = nullptr;              // [numStateRows][numLanes], 64-byte aligned; updated
        float* gain = nullptr;               // [numLanes]: gain at the first sample; updated to the next
        const float* gainStep = nullptr;     // [numLanes]: per-sample gain increment
        int firstLane = 0;                   // channel * lanesPerChannel
        unsigned vectorMask = 0;             // which vectors of this channel run (bit v: lanes firstLane + v * width ...)
        const float* input = nullptr;
        float* output = nullptr;             // receives the sum of the lanes (may be the input)
        int numSamples = 0;                  // 0 < numSamples <= maxChunk
        float* scratch = nullptr;            // maxChunk * 16 floats, 64-byte aligned
    };

    constexpr int maxChunk = 256;

    struct Kernels
    {
        int width;
        void (*runChannel) (const ChannelJob&) noexcept;
    };

    const Kernels& kernelsFor (simd::Level level) noexcept;
} // namespace qv::eqkernel
