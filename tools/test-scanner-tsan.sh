#!/usr/bin/env bash
# Runs the sound library's audio-scanner tests under ThreadSanitizer: the scan builds items on
# its own thread while the message thread reads the index. Builds JUCE and the program's code
# with -fsanitize=thread into build-tsan/ (several minutes the first time). Not run by test.sh.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export CCACHE_BASEDIR="$root" CCACHE_SLOPPINESS=time_macros
jobs="${QV_JOBS:-4}"

# The same ThreadSanitizer build folder and settings as tools/test.sh's step.
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_SANITIZE=thread \
      -DQV_BUILD_BENCH=OFF > /dev/null
cmake --build "$root/build-tsan" --target test_presets -j"$jobs"

TSAN_OPTIONS=halt_on_error=1 "$root/build-tsan/tests/test_presets" --gtest_filter='Scanner.*'
