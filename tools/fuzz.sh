#!/usr/bin/env bash
# Fuzzes the readers of outside bytes (host chunks, preset files, JSON replies, pack archives).
#
#   tools/fuzz.sh                 each target for at least QV_FUZZ_RUNS executions (1,000,000),
#                                 then merges new coverage into fuzz/corpus/<target>
#   tools/fuzz.sh --smoke 60      each target for 60 seconds, nothing merged (CI)
#   tools/fuzz.sh ... chunk zip   only those targets
#
# Builds the clang configuration (ASan, UBSan, libFuzzer) in build-fuzz. Each target runs under a
# HOME of its own in a temporary folder, never the user's. QV_FUZZ_PARALLEL targets run at once
# (default 2); QV_FUZZ_BUILD_JOBS compile jobs (default: the number of cores). Ends with one line
# per target: executions, executions per second, crashes. Exits non-zero on a crash, or when a
# target fell short of its executions.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR="$root" CCACHE_SLOPPINESS=time_macros

smoke=""
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
        --smoke) smoke="$2"; shift 2 ;;
        *) targets+=("$1"); shift ;;
    esac
done
[ ${#targets[@]} -eq 0 ] && targets=(chunk preset json zip)
runs="${QV_FUZZ_RUNS:-1000000}"
parallel="${QV_FUZZ_PARALLEL:-2}"

declare -A maxlen=([chunk]=40000 [preset]=131072 [json]=16384 [zip]=16384)

build="$root/build-fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQV_FUZZ=ON > /dev/null
cmake --build "$build" -j"${QV_FUZZ_BUILD_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

work="$(mktemp -d /tmp/qv-fuzz-XXXXXX)"
echo "Logs and crash inputs: $work"

run_target() {
    local t="$1" home="$work/home-$t" new="$work/new-$t"
    mkdir -p "$home" "$new" "$root/fuzz/corpus/$t"
    local limit=(-runs="$runs")
    [ -n "$smoke" ] && limit=(-max_total_time="$smoke")
    local env=(env HOME="$home" QV_FUZZ_HOME="$home" XDG_CONFIG_HOME="$home/.config"
               XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache"
               ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="print_stacktrace=1")
    local corpus=("$root/fuzz/corpus/$t" "$root/fuzz/seeds/$t")
    [ -d "$root/fuzz/regressions/$t" ] && corpus+=("$root/fuzz/regressions/$t")

    (cd "$work" && "${env[@]}" "$build/fuzz/fuzz_$t" "${limit[@]}" -dict="$root/fuzz/dict/$t.dict" \
        -timeout=2 -rss_limit_mb=2048 -malloc_limit_mb=256 -max_len="${maxlen[$t]}" \
        -artifact_prefix="$work/crash-$t-" -print_final_stats=1 "$new" "${corpus[@]}") \
        > "$work/$t.log" 2>&1 || true

    if [ -z "$smoke" ] && ! ls "$work"/crash-"$t"-* > /dev/null 2>&1; then
        mkdir -p "$root/fuzz/corpus/$t"
        (cd "$work" && "${env[@]}" "$build/fuzz/fuzz_$t" -merge=1 -timeout=2 -rss_limit_mb=2048 \
            -malloc_limit_mb=256 -max_len="${maxlen[$t]}" "$root/fuzz/corpus/$t" "$new") \
            > "$work/$t.merge.log" 2>&1 || true
    fi
}

pids=()
for t in "${targets[@]}"; do
    run_target "$t" &
    pids+=($!)
    while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do sleep 1; done
done
wait

status=0
echo
for t in "${targets[@]}"; do
    log="$work/$t.log"
    execs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)"
    rate="$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)"
    crashes="$(ls "$work"/crash-"$t"-* 2> /dev/null | wc -l)"
    if [ -z "$execs" ]; then
        # No final statistics: the target died before its loop (or on an input).
        execs=0; rate=0; [ "$crashes" -eq 0 ] && crashes=1
    fi
    printf '%-7s executions %10s   exec/s %6s   crashes %s\n' "$t" "$execs" "$rate" "$crashes"
    [ "$crashes" -ne 0 ] && status=1
    [ -z "$smoke" ] && [ "$execs" -lt "$runs" ] && status=1
done
exit $status
