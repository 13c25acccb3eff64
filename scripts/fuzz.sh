#!/usr/bin/env bash
# Builds the state-loading fuzzer with clang, libFuzzer, ASan and UBSan, and runs it
# for a bounded number of inputs from a seed corpus of valid and migrated states.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="${SIBILO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
runs="${SIBILO_FUZZ_RUNS:-30000}"

CC=clang CXX=clang++ cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSIBILO_FUZZ=ON -DSIBILO_SANITIZE=ON -DSIBILO_BUILD_APPS=OFF
cmake --build "$build_dir" --target sibilo_state_fuzzer -j "$(nproc)"

fuzzer="$build_dir/tests/fuzz/sibilo_state_fuzzer"
corpus="$build_dir/state-corpus"
rm -rf "$corpus" && mkdir -p "$corpus"
(cd "$build_dir" && "$fuzzer" --write-corpus state-corpus)

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$fuzzer" -runs="$runs" -max_len=65536 -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 "$corpus" 2>&1 \
    | tee "$build_dir/fuzz.log" | grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|stat::number_of_executed_units|ERROR|SUMMARY' || true
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  echo "state fuzzer found a problem (exit $status); see $build_dir/fuzz.log"
  exit 1
fi
echo "state fuzzer: $runs inputs, no finding"
