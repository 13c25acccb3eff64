#!/usr/bin/env bash
# ThreadSanitizer: builds the plug-in and the host stress suite with -fsanitize=thread
# (build-tsan/, only the targets the cases load) and runs the cases where threads meet: the
# editor opened while another thread processes, 40 editor open/close cycles during
# processing (200 with --full), a state set from another thread while the editor is
# created, parameter writes racing processing. Fails on any report; the few races of
# the framework's LV2 hosting code in the test program itself are suppressed, each
# named in tests/stress/tsan-suppressions.txt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="${SIBILO_TSAN_BUILD_DIR:-$root/build-tsan}"

# Only what the cases load: the VST3 and LV2 plug-ins (no Standalone, no tools) and the
# suite. -O1 with line tables, as ThreadSanitizer's own builds use: reports still show
# file and line.
cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DSIBILO_TSAN=ON -DSIBILO_BUILD_APPS=OFF -DSIBILO_BUILD_STANDALONE=OFF
cmake --build "$build_dir" --target sibilo_stress -j "$(nproc)"

export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 history_size=7 suppressions=$root/tests/stress/tsan-suppressions.txt ${TSAN_OPTIONS:-}"
LV2_PATH="$build_dir/VestralSibilo_artefacts/RelWithDebInfo/LV2" \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build_dir/tests/stress/sibilo_stress" "$@"
