#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs every test: the
# source format, the state-loading fuzzer under the sanitizers, the ThreadSanitizer
# cases, then the whole ctest suite (the host stress suite in its reduced form among them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="${SIBILO_BUILD_DIR:-$root/build}"

"$root/scripts/setup.sh"
"$root/scripts/check-format.sh"
"$root/scripts/build.sh"
"$root/scripts/fuzz.sh"
"$root/scripts/tsan.sh"
cd "$build_dir"
ctest --output-on-failure -j "$(nproc)"
