#!/usr/bin/env bash
# The host stress suite in its full form: the built VST3 and LV2 loaded through the
# framework's plug-in hosting, 1000 automation rounds and 200 editor open/close cycles
# per format, under a virtual X server. The test command runs a reduced form.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="${SIBILO_BUILD_DIR:-$root/build}"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --target sibilo_stress -j "$(nproc)"

LV2_PATH="$build_dir/VestralSibilo_artefacts/Release/LV2" \
  xvfb-run -a -s "-screen 0 1280x1024x24" \
  "$build_dir/tests/stress/sibilo_stress" --full "$@"
