#!/usr/bin/env bash
# Builds everything (Release) and runs every test. Writes nothing outside the build folders.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# ccache (when installed) may reuse objects across checkouts; juce_core stamps __DATE__.
export CCACHE_BASEDIR="$root" CCACHE_SLOPPINESS=time_macros
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$root/build" -j"$(nproc)"

# ThreadSanitizer: only the tests of state several threads share (instances on their own audio
# threads, the play head, the value objects' listeners, the library scan beside the message
# thread's reads, the wave generator's panel choosing a waveform while the module renders, the
# level meter read while a render thread meters and prepares again).
cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_SANITIZE=thread \
      -DQV_BUILD_BENCH=OFF
cmake --build "$root/build-tsan" --target test_core test_presets test_ui_editor test_ui_controls -j"$(nproc)"
source "$root/tools/test-home.sh"
tsan() {
    local name="$1"; shift
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/tests/sanitize/tsan.supp" \
        with_test_home "$root/build-tsan/test-home/$name" "$root/build-tsan/tests/$name" "$@"
}
tsan test_core --gtest_filter='InstancesTogether.*:ParameterValueObject.*:PlayHead.*'
tsan test_presets --gtest_filter='Scanner.*'
tsan test_ui_editor --gtest_filter='LFOUI.ChoosingAWaveformSetsTheModulesOscillatorWhileItRenders'
tsan test_ui_controls --gtest_filter='AudioLevelIndicator.ReadsWhileARenderThreadMetersAndPreparesAgain'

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
