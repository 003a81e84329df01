#!/usr/bin/env bash
# Builds everything (Release) and runs every test, with two sanitizer builds beside it, each
# compiling JUCE once and only the test programs it runs. Writes nothing outside the build folders.
# Every test program runs its tests shuffled, with the seed printed first: QV_TEST_SEED=<seed>
# replays an order, QV_TEST_SEED=off keeps the written one (tools/test-home.sh, use_test_order).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source "$root/tools/test-home.sh"
use_test_order
# The seed again at the very end, whichever stage ends the run.
if [ -n "${GTEST_RANDOM_SEED:-}" ]; then
    trap 'echo "== Tests ran shuffled with seed $GTEST_RANDOM_SEED (replay: QV_TEST_SEED=$GTEST_RANDOM_SEED $0)"' EXIT
fi
# ccache (when installed) may reuse objects across checkouts; juce_core stamps __DATE__.
export CCACHE_BASEDIR="$root" CCACHE_SLOPPINESS=time_macros
jobs="$(nproc)"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j"$jobs"

# ThreadSanitizer: only the tests of state several threads share, listed in
# tests/sanitize/tsan-runs.txt. QV_SKIP_AAX_SANITIZERS=1 leaves out the AAX library's line.
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_SANITIZE=thread \
      -DQV_BUILD_BENCH=OFF
runs="$root/tests/sanitize/tsan-runs.txt"
skip='^$'
[ "${QV_SKIP_AAX_SANITIZERS:-0}" = "1" ] && skip='^test_aax_library$'
mapfile -t tsan_targets < <(grep -v '^#' "$runs" | awk 'NF { print $1 }' | grep -v "$skip" | sort -u)
if [ "${#tsan_targets[@]}" != 0 ]; then
    cmake --build "$root/build-tsan" --target "${tsan_targets[@]}" -j"$jobs"
fi
tsan_runs() {
    while read -r name filter; do
        case "$name" in ''|'#'*) continue ;; esac
        [[ "$name" =~ $skip ]] && continue
        program="$root/build-tsan/tests/$name"
        [ -x "$program" ] || program="$root/build-tsan/tests/aax/$name"
        echo "== $name --gtest_filter=$filter"
        TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/sanitize/tsan.supp" \
            with_test_home "$root/build-tsan/test-home/$name" "$program" --gtest_filter="$filter" \
            < /dev/null || return 1
    done < "$runs"
}
# Run on a machine of their own: several of them bound how long a wait may take.
empty_test_homes "$root/build-tsan/test-home"
tsan_runs

# AddressSanitizer (and UndefinedBehaviorSanitizer over the AAX library) in build-asan/, built and
# run at the lowest priority beside ctest below, whose programs mostly wait (timers, servers,
# children) and so take the processor whenever they want it. QV_SKIP_ASAN=1 leaves this out.
asan_pid=""
asan_log="$root/build/asan-stage.log"
if [ "${QV_SKIP_ASAN:-0}" != "1" ]; then
    QV_JOBS="$jobs" nice -n 19 "$root/tools/test-asan.sh" > "$asan_log" 2>&1 &
    asan_pid=$!
fi

# Every test program of the build; its output is shown last, so its summary closes the run.
cd "$root/build"
empty_test_homes "$root/build/test-home"
ctest_log="$root/build/ctest-stage.log"
ctest_status=0
ctest --output-on-failure -j"$jobs" > "$ctest_log" 2>&1 || ctest_status=$?

asan_status=0
if [ -n "$asan_pid" ]; then
    wait "$asan_pid" || asan_status=$?
    echo "== AddressSanitizer stage"
    cat "$asan_log"
fi
echo "== ctest"
cat "$ctest_log"
[ "$asan_status" = 0 ] || { echo "AddressSanitizer stage failed ($asan_status)"; exit 1; }
exit "$ctest_status"
