#!/usr/bin/env bash
# Builds the Debian package (vestral-sibilo_<version>_<arch>.deb) into the build
# folder and shows what lintian says of it. Run ./scripts/build.sh first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="${SIBILO_BUILD_DIR:-$root/build}"

(cd "$build_dir" && cpack -G DEB)
deb=$(ls -t "$build_dir"/vestral-sibilo_*.deb | head -1)
lintian --tag-display-limit 0 "$deb" || true
echo "package: $deb"
echo "install it with: sudo apt install $deb"
