#!/usr/bin/env bash
# Builds, under AddressSanitizer (-DQV_SANITIZE=address: the product, JUCE and the AAX client
# included), the tests whose faults only a sanitizer sees, into build-asan/, and runs them: the
# AAX library's own tests (with UndefinedBehaviorSanitizer too), the AAX module and its host
# tests, the widget drawing, value-object holders removed while another thread sets values, and
# the preset scanner's jobs stopped while they wait on a stalled server, and the parameter
# editor's and the automation editor's windows closed by deleting the processor they belong to
# (the automation editor showing an automator of it), and two instances' preset browsers and
# save forms, opened from their editors' headers, each closed by deleting its own processor, and
# one instance's save, browse, automation and parameter windows left by a processor deleted on a
# thread of its own (the message loop running, or the message thread waiting for that thread).
# Only these test programs are built (no VST3 bundle, no benchmarks). tools/test.sh runs it
# unless QV_SKIP_ASAN=1; QV_SKIP_AAX_SANITIZERS=1 leaves out the AAX library's own tests.
#
# Leaks are checked except in test_aax_smoke, which unloads the module with dlclose, after which
# memory that the module's statics kept on purpose (the settings-tree lock that is never
# destroyed, 40 bytes) can no longer be told apart from a leak: there only address errors count.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Shuffled like tools/test.sh's runs: with its seed when it starts this, QV_TEST_SEED otherwise.
source "$root/tools/test-home.sh"
use_test_order
export CCACHE_BASEDIR="$root" CCACHE_SLOPPINESS=time_macros
jobs="${QV_JOBS:-4}"
build="$root/build-asan"
aax_library=1
[ "${QV_SKIP_AAX_SANITIZERS:-0}" = "1" ] && aax_library=0

# The flags come from QV_SANITIZE; the empty ones clear what an older build-asan/ cached.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_BENCH=OFF \
    -DQV_SANITIZE=address "-DCMAKE_CXX_FLAGS=" "-DCMAKE_C_FLAGS=" "-DCMAKE_EXE_LINKER_FLAGS=" \
    "-DCMAKE_MODULE_LINKER_FLAGS=" "-DCMAKE_SHARED_LINKER_FLAGS=" > /dev/null
targets=(test_aax_module test_aax_smoke test_core test_ui_toolkit test_presets test_ui_editor test_ui_browser)
[ "$aax_library" = 1 ] && targets+=(test_aax_library)
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$build"
empty_test_homes "$build/test-home"
if [ "$aax_library" = 1 ]; then
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 ctest --output-on-failure -R '^test_aax_library$'
fi
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 ctest --output-on-failure -R '^test_aax_module$'
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 ctest --output-on-failure -R '^test_aax_smoke$'

# The others straight, with the HOME ctest would give them.
run() {
    local name="$1"; shift
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 with_test_home "$build/test-home/$name" "$build/tests/$name" "$@"
}
run test_ui_toolkit
run test_core --gtest_filter='ParameterValueObject.*'
run test_presets --gtest_filter='ScannerFixture.ReleasingTheProcessor*'
run test_ui_editor --gtest_filter='ParameterEditor.TheMenuRowOpensAParameterWindowThatClosesWithTheProcessor:ParameterEditor.AParameterThatGoesFirstLeavesTheEditorIdle:AutomationEditor.DeletingTheProcessorClosesTheWindowShowingItsAutomator'
run test_ui_browser --gtest_filter='HeaderButtons.EachInstancesPanelsGoWithItsProcessor:HeaderButtons.PanelsLetGoOfAProcessorDeletedOnAnotherThread:ImageBoxes.*'
