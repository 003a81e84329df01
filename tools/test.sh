#!/usr/bin/env bash
# Builds everything (Release) and runs every test. Writes nothing outside the build folders.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# ccache (when installed) may reuse objects across checkouts; juce_core stamps __DATE__.
export CCACHE_BASEDIR="$root" CCACHE_SLOPPINESS=time_macros
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j"$(nproc)"

# ThreadSanitizer: only the tests of state several threads share, listed in
# tests/sanitize/tsan-runs.txt.
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_SANITIZE=thread \
      -DQV_BUILD_BENCH=OFF
runs="$root/tests/sanitize/tsan-runs.txt"
mapfile -t tsan_targets < <(grep -v '^#' "$runs" | awk 'NF { print $1 }' | sort -u)
cmake --build "$root/build-tsan" --target "${tsan_targets[@]}" -j"$(nproc)"
source "$root/tools/test-home.sh"
while read -r name filter; do
    case "$name" in ''|'#'*) continue ;; esac
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/sanitize/tsan.supp" \
        with_test_home "$root/build-tsan/test-home/$name" "$root/build-tsan/tests/$name" \
        --gtest_filter="$filter" < /dev/null
done < "$runs"

# The AAX library once more under sanitizers (no JUCE; seconds once ccache is warm).
# QV_SKIP_AAX_SANITIZERS=1 leaves this out.
if [ "${QV_SKIP_AAX_SANITIZERS:-0}" != "1" ]; then
    QV_JOBS="$(nproc)" "$root/tools/test-aax-sanitizers.sh"
fi
# AddressSanitizer over the AAX module, the widget drawing and what threads hand over (JUCE
# included). QV_SKIP_ASAN=1 leaves this out.
if [ "${QV_SKIP_ASAN:-0}" != "1" ]; then
    QV_JOBS="$(nproc)" "$root/tools/test-asan.sh"
fi

# Every test program of the build, last, so its summary closes the run.
cd "$root/build"
ctest --output-on-failure -j"$(nproc)"
