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

# The fuzzer's and ThreadSanitizer's builds and runs side by side: each has steps that
# keep only one core busy (configuring, linking, the fuzzer's run, most of the stress
# cases), which the other fills. Each writes its own log, printed whole once both end.
run_sanitizers() {
    local logs fuzz_pid fuzz_status=0 tsan_status=0
    logs=$(mktemp -d)
    "$root/scripts/fuzz.sh" > "$logs/fuzz.log" 2>&1 &
    fuzz_pid=$!
    "$root/scripts/tsan.sh" > "$logs/tsan.log" 2>&1 || tsan_status=$?
    wait "$fuzz_pid" || fuzz_status=$?
    echo "== state fuzzer (exit $fuzz_status)"
    cat "$logs/fuzz.log"
    echo "== ThreadSanitizer (exit $tsan_status)"
    cat "$logs/tsan.log"
    rm -rf "$logs"
    [ "$fuzz_status" -eq 0 ] && [ "$tsan_status" -eq 0 ]
}

run_ctest() {
    cd "$build_dir"
    ctest --output-on-failure -j "$(nproc)"
}

stage setup "$root/scripts/setup.sh"
stage format "$root/scripts/check-format.sh"
stage build "$root/scripts/build.sh"
stage "fuzz + tsan" run_sanitizers
stage ctest run_ctest
