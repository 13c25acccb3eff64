#!/usr/bin/env bash
# Installs a built tree for the current user only: programs, manual pages and desktop
# entry under ~/.local, and links from ~/.vst3 and ~/.lv2 (where hosts look for a
# user's plug-ins) to the bundles. Run ./scripts/build.sh first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="${SIBILO_BUILD_DIR:-$root/build}"
prefix="${HOME}/.local"

cmake --install "$build_dir" --prefix "$prefix" --strip
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
ln -sfn "$prefix/lib/vst3/Vestral Sibilo.vst3" "$HOME/.vst3/Vestral Sibilo.vst3"
ln -sfn "$prefix/lib/lv2/vestral-sibilo.lv2" "$HOME/.lv2/vestral-sibilo.lv2"
echo "installed for $USER: $prefix/bin/vestral-sibilo, $prefix/bin/sibilo-render,"
echo "  ~/.vst3/Vestral Sibilo.vst3 and ~/.lv2/vestral-sibilo.lv2 (links into $prefix/lib)"
