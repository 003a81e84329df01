# Sourced by the test scripts: with_test_home HOME_FOLDER COMMAND... runs a test program with a
# HOME (and XDG folders) of its own, as ctest gives every test program, so no test reads or
# writes the user's files.
with_test_home() {
    local home="$1"; shift
    mkdir -p "$home"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" QV_TEST_HOME="$home" "$@"
}

# use_test_order: every gtest program started after it runs its tests shuffled, with the seed in
# QV_TEST_SEED (1 to 99999; a random one when unset, "off" for the order they are written in),
# so that a test relying on what an earlier one left shows, and the order can be replayed.
# Exports QV_TEST_SEED for the scripts this one starts, and prints how to replay.
use_test_order() {
    local seed="${QV_TEST_SEED:-}"
    if [ "$seed" = "off" ]; then
        unset GTEST_SHUFFLE GTEST_RANDOM_SEED
        echo "== Tests run in the order they are written (QV_TEST_SEED=off)"
        return 0
    fi
    if [ -z "$seed" ]; then
        seed=$(( (RANDOM * 32768 + RANDOM) % 99999 + 1 ))
    fi
    if ! [[ "$seed" =~ ^[0-9]+$ ]] || [ "$seed" -lt 1 ] || [ "$seed" -gt 99999 ]; then
        echo "QV_TEST_SEED must be a number from 1 to 99999, or off (got '$seed')" >&2
        return 1
    fi
    export QV_TEST_SEED="$seed" GTEST_SHUFFLE=1 GTEST_RANDOM_SEED="$seed"
    echo "== Tests run shuffled with seed $seed (replay: QV_TEST_SEED=$seed $0)"
}

# empty_test_homes FOLDER: empties every test HOME in FOLDER (a build's test-home/), so that a run
# starts from what a fresh clone's would and a replayed seed meets the same files.
empty_test_homes() {
    local folder="$1"
    [ -d "$folder" ] || return 0
    case "$folder" in */test-home) ;; *) echo "not a test-home folder: $folder" >&2; return 1 ;; esac
    # A test that ended early may have left a folder it made read-only.
    chmod -R u+rwX "$folder" 2> /dev/null || true
    find "$folder" -mindepth 2 -delete || echo "warning: $folder could not be emptied; tests meet what is left" >&2
}
