#!/usr/bin/env bash
# Runs the AAX library's tests under AddressSanitizer with UndefinedBehaviorSanitizer, and its
# threaded cases under ThreadSanitizer. Needs no JUCE; builds into build-aax-asan/ and build-aax-tsan/.
# A quick check by hand: tools/test.sh runs the same tests in its own sanitizer builds.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR="$root" CCACHE_SLOPPINESS=time_macros
jobs="${QV_JOBS:-4}"

build() # <folder> <sanitizers>
{
    cmake -S "$root/tests/aax/sanitize" -B "$root/$1" -G Ninja -DQV_AAX_SANITIZE="$2" > /dev/null
    cmake --build "$root/$1" -j"$jobs"
}

build build-aax-asan "address,undefined"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$root/build-aax-asan/tests/test_aax_library"

build build-aax-tsan "thread"
TSAN_OPTIONS=halt_on_error=1 \
    "$root/build-aax-tsan/tests/test_aax_library" --gtest_filter='*Thread*'
