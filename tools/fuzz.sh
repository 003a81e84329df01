#!/usr/bin/env bash
# Fuzzes the readers of outside bytes (host chunks, preset files, JSON replies, pack archives).
#
#   tools/fuzz.sh                 each target for at least QV_FUZZ_RUNS executions (1,000,000),
#                                 then merges new coverage into fuzz/corpus/<target>
#   tools/fuzz.sh --smoke 60      each target for 60 seconds, nothing merged (CI)
#   tools/fuzz.sh --time 3600     as the first, but each target stops after an hour at the latest
#   tools/fuzz.sh ... chunk zip   only those targets
#
# Builds the clang configuration (ASan, UBSan, libFuzzer) in build-fuzz. Each fuzzing process
# makes a HOME of its own (fuzz/FuzzSupport.cpp), in a memory file system when there is one, and
# never touches the user's. QV_FUZZ_PARALLEL targets run at once (default 2), each in
# QV_FUZZ_WORKERS processes (default 1; their executions are added up); QV_FUZZ_BUILD_JOBS compile
# jobs (default: the number of cores). Ends with one line per target: executions, executions per
# second, crashes. Exits non-zero on a crash, or when a target fell short of its executions.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR="$root" CCACHE_SLOPPINESS=time_macros

smoke=""
maxtime=""
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
        --smoke) smoke="$2"; shift 2 ;;
        --time) maxtime="$2"; shift 2 ;;
        *) targets+=("$1"); shift ;;
    esac
done
[ ${#targets[@]} -eq 0 ] && targets=(chunk preset json zip)
runs="${QV_FUZZ_RUNS:-1000000}"
parallel="${QV_FUZZ_PARALLEL:-2}"
workers="${QV_FUZZ_WORKERS:-1}"

declare -A maxlen=([chunk]=40000 [preset]=131072 [json]=16384 [zip]=16384)
# Only inputs up to this size join the checked-in corpus, which stays small (the merge counts
# edges, not how often they ran); the seeds hold the full-sized products.
declare -A keeplen=([chunk]=8192 [preset]=8192 [json]=4096 [zip]=4096)

build="$root/build-fuzz"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQV_FUZZ=ON > /dev/null
cmake --build "$build" -j"${QV_FUZZ_BUILD_JOBS:-$(nproc)}" --target "${targets[@]/#/fuzz_}"

work="$(mktemp -d /tmp/qv-fuzz-XXXXXX)"
echo "Logs and crash inputs: $work"
# The processes' own HOMEs: the readers sync what they write, which a disk makes slower than
# the input itself.
homes="$(mktemp -d /dev/shm/qv-fuzz-homes-XXXXXX 2> /dev/null || mktemp -d /tmp/qv-fuzz-homes-XXXXXX)"
# Removed by this shell only: the targets' background subshells run the EXIT trap too, and one
# finishing early must not take the HOMEs of those still running.
main_shell=$BASHPID
trap '[ "$BASHPID" = "$main_shell" ] && rm -rf "$homes"' EXIT

# A quarantine of 16 MB instead of 256 still catches a use after a recent free; the large one,
# with memory handed back to the system every few seconds, had the workers fault in fresh pages
# most of the time (a run on every core went at half the speed).
asan_options="detect_leaks=1:quarantine_size_mb=16:allocator_release_to_os_interval_ms=-1"

run_target() {
    local t="$1" new="$work/new-$t"
    mkdir -p "$new" "$root/fuzz/corpus/$t"
    local limit=(-runs="$(((runs + workers - 1) / workers))")
    [ -n "$maxtime" ] && limit+=(-max_total_time="$maxtime")
    [ -n "$smoke" ] && limit=(-max_total_time="$smoke")
    # HOME points into the scratch folder until the process has made its own there.
    local env=(env -u QV_FUZZ_HOME -u QV_FUZZ_HOME_PID HOME="$homes" QV_FUZZ_TMP="$homes"
               ASAN_OPTIONS="${ASAN_OPTIONS:-$asan_options}" UBSAN_OPTIONS="print_stacktrace=1")
    local corpus=("$root/fuzz/corpus/$t" "$root/fuzz/seeds/$t")
    [ -d "$root/fuzz/regressions/$t" ] && corpus+=("$root/fuzz/regressions/$t")
    # Leaks are looked for when each process ends (LeakSanitizer at exit, a failure below). After
    # every input (QV_FUZZ_INPUT_LEAKS=1) costs most of the time: the product's pools and caches
    # grow with new inputs, so nearly every input is run twice and the whole heap scanned.
    local options=(-detect_leaks="${QV_FUZZ_INPUT_LEAKS:-0}"
                   -dict="$root/fuzz/dict/$t.dict" -timeout=2 -rss_limit_mb=2048 -malloc_limit_mb=256
                   -max_len="${maxlen[$t]}" -artifact_prefix="$work/crash-$t-" -print_final_stats=1)

    local w
    for ((w = 0; w < workers; ++w)); do
        (cd "$work" && "${env[@]}" "$build/fuzz/fuzz_$t" "${limit[@]}" "${options[@]}" "$new" "${corpus[@]}") \
            > "$work/$t.$w.log" 2>&1 &
    done
    wait

    if [ -z "$smoke" ] && ! ls "$work"/crash-"$t"-* > /dev/null 2>&1; then
        local small="$work/small-$t"
        mkdir -p "$small"
        find "$new" -maxdepth 1 -type f -size -"$((keeplen[$t] + 1))"c -exec cp {} "$small" \;
        (cd "$work" && "${env[@]}" "$build/fuzz/fuzz_$t" -merge=1 -use_counters=0 -detect_leaks=0 -timeout=2 -rss_limit_mb=2048 \
            -malloc_limit_mb=256 -max_len="${maxlen[$t]}" "$root/fuzz/corpus/$t" "$small") \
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
    execs=0; rate=0; finished=0
    for log in "$work/$t".[0-9]*.log; do
        e="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)"
        r="$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' | tail -1)"
        [ -z "$e" ] && continue
        execs=$((execs + e)); rate=$((rate + r)); finished=$((finished + 1))
    done
    crashes="$(find "$work" -maxdepth 1 -name "crash-$t-*" | wc -l)"
    # A process without final statistics died before its loop or on an input; one whose
    # sanitizer reported at exit (a leak) fails too.
    if [ "$finished" -lt "$workers" ] || grep -q 'ERROR: \(Address\|Leak\)Sanitizer' "$work/$t".[0-9]*.log; then
        [ "$crashes" -eq 0 ] && crashes=1
    fi
    printf '%-7s executions %10s   exec/s %6s   crashes %s\n' "$t" "$execs" "$rate" "$crashes"
    [ "$crashes" -ne 0 ] && status=1
    [ -z "$smoke" ] && [ "$execs" -lt "$runs" ] && status=1
done
exit $status
