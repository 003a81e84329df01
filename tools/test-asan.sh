#!/usr/bin/env bash
# Builds the AAX module and its two host tests (the product, JUCE and the AAX client included)
# under AddressSanitizer into build-aax-module-asan/ and runs them. A few minutes with a cold
# ccache; tools/test.sh runs it when QV_AAX_MODULE_ASAN=1.
#
# Leaks are checked in test_aax_module. test_aax_smoke unloads the module with dlclose, after which
# memory that the module's statics kept on purpose (the settings-tree lock that is never
# destroyed, 40 bytes) can no longer be told apart from a leak: there only address errors count.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR="$root" CCACHE_SLOPPINESS=time_macros
jobs="${QV_JOBS:-4}"
build="$root/build-aax-module-asan"
flags="-fsanitize=address -fno-omit-frame-pointer"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=OFF \
    "-DCMAKE_CXX_FLAGS=$flags" "-DCMAKE_C_FLAGS=$flags" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address -DCMAKE_MODULE_LINKER_FLAGS=-fsanitize=address \
    -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=address > /dev/null
cmake --build "$build" -j"$jobs" --target test_aax_module test_aax_smoke

cd "$build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 ctest --output-on-failure -R '^test_aax_module$'
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ctest --output-on-failure -R '^test_aax_smoke$'
