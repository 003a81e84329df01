#!/usr/bin/env bash
# Builds everything (Release) and runs every test. Writes nothing outside the build folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# ccache (when installed) may reuse objects across checkouts; juce_core stamps __DATE__.
export CCACHE_BASEDIR="$root" CCACHE_SLOPPINESS=time_macros
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j"$(nproc)"
cd "$root/build"
ctest --output-on-failure -j"$(nproc)"
# The AAX library once more under sanitizers (no JUCE; seconds once ccache is warm).
# QV_SKIP_AAX_SANITIZERS=1 leaves this out.
if [ "${QV_SKIP_AAX_SANITIZERS:-0}" != "1" ]; then
    QV_JOBS="$(nproc)" "$root/tools/test-aax-sanitizers.sh"
fi
# The AAX module and its host tests under AddressSanitizer (JUCE included: minutes, so on request).
if [ "${QV_AAX_MODULE_ASAN:-0}" = "1" ]; then
    QV_JOBS="$(nproc)" "$root/tools/test-aax-module-asan.sh"
fi
