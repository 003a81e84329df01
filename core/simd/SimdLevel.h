#pragma once

// Which vector instruction set the hot DSP loops run with. Each kernel is compiled once per level
// and picked at run time, so the module still loads and runs on a CPU without AVX2.
namespace qv::simd
{
    enum class Level
    {
        sse2 = 0,   // x86-64 baseline, 4 float lanes
        avx2 = 1,   // AVX2 + FMA, 8 lanes
        avx512 = 2  // AVX-512F, 16 lanes
    };

    // The widest level this CPU and operating system support (decided once).
    Level detectedLevel() noexcept;

    bool isSupported (Level level) noexcept;

    // `requested` lowered to the widest supported level at or below it.
    Level clampToSupported (Level requested) noexcept;

    const char* levelName (Level level) noexcept;

    // Lane count of one float vector at that level.
    constexpr int floatLanes (Level level) noexcept
    {
        return level == Level::avx512 ? 16 : (level == Level::avx2 ? 8 : 4);
    }
} // namespace qv::simd
