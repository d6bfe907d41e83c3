#!/usr/bin/env bash
# Runs the settings reader's fuzz target: FUZZ_SECONDS (default 600), or
# FUZZ_RUNS executions when set. The test command runs it briefly.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/deps.sh
source "$ROOT/scripts/deps.sh"
ensure_packages cmake ninja-build clang libclang-rt-14-dev
BUILD="$ROOT/build/fuzz"
if [[ ! -f "$BUILD/build.ninja" ]]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDROVALY_FUZZ=ON \
    -DCMAKE_CXX_COMPILER=clang++ >/dev/null
fi
cmake --build "$BUILD"
WORK="$BUILD/corpus"
mkdir -p "$WORK"
args=(-max_len=4096 -timeout=5 -rss_limit_mb=1024 -print_final_stats=1)
if [[ -n "${FUZZ_RUNS:-}" ]]; then
  args+=(-runs="$FUZZ_RUNS")
else
  args+=(-max_total_time="${FUZZ_SECONDS:-600}")
fi
# The fuzzer's own status decides: a finding (a crash, a leak, an abort of the
# round-trip check) fails the command.
status=0
"$BUILD/bin/drovaly_settings_fuzz" "${args[@]}" "$WORK" "$ROOT/fuzz/corpus" >"$BUILD/fuzz.log" 2>&1 ||
  status=$?
grep -E "^(#[0-9]+ +DONE|stat::|Done|INFO: -max_total_time|==[0-9]+==ERROR|SUMMARY|Test unit written)" \
  "$BUILD/fuzz.log" || true
if [[ "$status" -ne 0 ]]; then
  echo "fuzzing found a fault (exit $status); the whole log is $BUILD/fuzz.log" >&2
  tail -n 40 "$BUILD/fuzz.log" >&2
fi
exit "$status"
