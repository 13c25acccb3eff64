#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything, renders a spoken sentence through
# the vocoder (pink noise and sine carriers, with spectrograms) and says where the
# results and the plug-in binaries are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="${SIBILO_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh"
"$root/apps/render/demo_render.sh" "$build_dir" "$root/out/demo"

artefacts="$build_dir/VestralSibilo_artefacts/Release"
echo
echo "plug-in binaries:"
echo "  VST3:                    $artefacts/VST3/Vestral Sibilo.vst3"
echo "  LV2:                     $artefacts/LV2/Vestral Sibilo.lv2"
echo "  Standalone:              $artefacts/Standalone/Vestral Sibilo"
echo "offline renderer:          $build_dir/bin/sibilo-render"
echo "benchmark:                 $build_dir/bin/sibilo-bench"
