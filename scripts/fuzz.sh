#!/usr/bin/env bash
# Builds the state fuzzer with clang, libFuzzer, ASan and UBSan (the state library and the
# framework's core only) and runs it for a bounded number of inputs from a seed corpus of
# valid and migrated states (written by the processor itself, from the main build) and
# of the damaged states kept in tests/fuzz/regressions. The state tests of the main
# build then replay the corpus the run leaves through the whole processor.
#
#   scripts/fuzz.sh                              30 000 inputs (the test command)
#   SIBILO_FUZZ_RUNS=1000000 scripts/fuzz.sh     the long run
#
# Fails when an input crashes, trips a sanitizer, breaks the reader's promises, or
# takes longer than 10 s (libFuzzer's timeout), and when the whole run overruns its
# time budget. Findings are kept in build-fuzz/fuzz-findings/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir="${SIBILO_FUZZ_BUILD_DIR:-$root/build-fuzz}"
main_build_dir="${SIBILO_BUILD_DIR:-$root/build}"
runs="${SIBILO_FUZZ_RUNS:-30000}"

# -O1 with line tables, as libFuzzer's own builds use: findings still show file and line.
CC=clang CXX=clang++ cmake -S "$root" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DSIBILO_FUZZ=ON -DSIBILO_SANITIZE=ON -DSIBILO_BUILD_APPS=OFF
cmake --build "$build_dir" --target sibilo_state_fuzzer -j "$(nproc)"

fuzzer="$build_dir/tests/fuzz/sibilo_state_fuzzer"
corpus="$build_dir/state-corpus"
findings="$build_dir/fuzz-findings"
log="$build_dir/fuzz.log"
rm -rf "$corpus" "$findings" && mkdir -p "$corpus" "$findings"
# The seeds come from the processor itself, so from the main build.
if [ ! -f "$main_build_dir/build.ninja" ]; then
    cmake -S "$root" -B "$main_build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
cmake --build "$main_build_dir" --target sibilo_state_corpus -j "$(nproc)"
"$main_build_dir/tests/sibilo_state_corpus" "$corpus"
cp "$root"/tests/fuzz/regressions/* "$corpus"/

export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# A hang that libFuzzer's own timeout cannot catch still ends the step, as a failure.
budget=$((600 + runs / 20))
status=0
timeout --kill-after=30 "$budget" "$fuzzer" -runs="$runs" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
    -dict="$root/tests/fuzz/state.dict" -artifact_prefix="$findings/" -print_final_stats=1 "$corpus" \
    > "$log" 2>&1 || status=$?
grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|stat::number_of_executed_units|ERROR|SUMMARY' "$log" || true

if [ "$status" -ne 0 ]; then
  case "$status" in
    70) reason="an input ran longer than 10 s" ;;
    124|137) reason="the run overran its budget of $budget s" ;;
    *) reason="exit status $status" ;;
  esac
  echo "state fuzzer found a problem: $reason; see $log and $findings"
  exit 1
fi
echo "state fuzzer: $runs inputs, no finding"
