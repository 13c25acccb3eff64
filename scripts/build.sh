#!/usr/bin/env bash
# Configures and builds everything (plug-ins, tests, tools) in Release into build/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="${SIBILO_BUILD_DIR:-$root/build}"

cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build_dir" -j "$(nproc)"
