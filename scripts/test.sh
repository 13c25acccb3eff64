#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds everything and runs every test: the source
# format, the state fuzzer under the sanitizers, the ThreadSanitizer cases, then the whole
# ctest suite (the host stress suite in its reduced form among them). Ends with the time
# each stage took.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="${SIBILO_BUILD_DIR:-$root/build}"

stages=()
started=$(date +%s)
report() {
    local status=$?
    echo
    echo "stage times:"
    for line in "${stages[@]}"; do
        echo "  $line"
    done
    echo "  total                $(( $(date +%s) - started )) s"
    [ "$status" -eq 0 ] || echo "  (stopped by a failure)"
}
trap report EXIT

stage() {
    local name="$1"
    shift
    local t0
    t0=$(date +%s)
    "$@"
    stages+=("$(printf '%-20s %5d s' "$name" $(( $(date +%s) - t0 )))")
}

run_ctest() {
    cd "$build_dir"
    ctest --output-on-failure -j "$(nproc)"
}

stage setup "$root/scripts/setup.sh"
stage format "$root/scripts/check-format.sh"
stage build "$root/scripts/build.sh"
stage fuzz "$root/scripts/fuzz.sh"
stage threadsanitizer "$root/scripts/tsan.sh"
stage ctest run_ctest
