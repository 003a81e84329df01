/*
 * Chooses at run time which vector instruction set the DSP kernels use. probe asks the CPU through
 * GCC's builtins, and detectedLevel applies the optional QV_SIMD cap once and caches the result.
 * isSupported and clampToSupported compare against the uncapped probe, each keeping it in its own
 * static.
 */
#include "core/simd/SimdLevel.h"

#include <cstdlib>
#include <cstring>

namespace qv::simd
{
    namespace
    {
        Level probe() noexcept
        {
            // libgcc's probe also checks that the OS saves the wider register state (XGETBV).
            __builtin_cpu_init();

            if (__builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq")
                && __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
                return Level::avx512;

            if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma"))
                return Level::avx2;

            return Level::sse2;
        }

        // QV_SIMD=sse2|avx2|avx512 caps the level, to try the narrower paths on a wide CPU.
        Level withEnvironmentCap (Level level) noexcept
        {
            // Only a lowering is honoured: QV_SIMD=avx2 on an sse2-only CPU stays sse2, and
            // "avx512" or any unknown text leaves the probed level as it is.
            if (const char* cap = std::getenv ("QV_SIMD"))
            {
                if (std::strcmp (cap, "sse2") == 0)
                    return Level::sse2;
                if (std::strcmp (cap, "avx2") == 0 && level > Level::avx2)
                    return Level::avx2;
            }
            return level;
        }
    } // namespace

    Level detectedLevel() noexcept
    {
        static const Level level = withEnvironmentCap (probe());
        return level;
    }

    bool isSupported (Level level) noexcept
    {
        static const Level widest = probe();
        // Compares the enum's numeric order (sse2 0, avx2 1, avx512 2), so on an avx2 CPU a
        // request for avx512 is refused.
        return static_cast<int> (level) <= static_cast<int> (widest);
    }

    Level clampToSupported (Level requested) noexcept
    {
        static const Level widest = probe();
        return static_cast<int> (requested) <= static_cast<int> (widest) ? requested : widest;
    }

    const char* levelName (Level level) noexcept
    {
        switch (level)
        {
            case Level::avx512: return "avx512";
            case Level::avx2: return "avx2";
            case Level::sse2: break;
        }
        return "sse2";
    }
} // namespace qv::simd
