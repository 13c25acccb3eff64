#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the plug-ins and says where they are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="${SIBILO_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/build.sh"

artefacts="$build_dir/VestralSibilo_artefacts/Release"
echo
echo "Plug-in binaries:"
echo "  VST3:       $artefacts/VST3/Vestral Sibilo.vst3"
echo "  LV2:        $artefacts/LV2/Vestral Sibilo.lv2"
echo "  Standalone: $artefacts/Standalone/Vestral Sibilo"
