/*
 * Picks the kernel table for a requested instruction-set level, after clamping the level to what
 * the machine supports.
 */
#include "modules/graphiceq/GraphicEQKernel.h"

namespace qv::eqkernel
{
    const Kernels& kernelsSse2() noexcept;
    const Kernels& kernelsAvx2() noexcept;
    const Kernels& kernelsAvx512() noexcept;

    const Kernels& kernelsFor (simd::Level level) noexcept
    {
        switch (simd::clampToSupported (level))
        {
            case simd::Level::avx512: return kernelsAvx512();
            case simd::Level::avx2: return kernelsAvx2();
            // sse2, and any clamped level the switch does not name, fall through to the sse2
            // table.
            case simd::Level::sse2: break;
        }
        return kernelsSse2();
    }
} // namespace qv::eqkernel
