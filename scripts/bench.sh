#!/usr/bin/env bash
# Prints the benchmark figures: the host core's costs per event, per hide and
# per settings file; under Wine the latency of a hide and a restore beside a
# minimal program doing the same, the cost of being resident beside a bare
# program, the full soak (1,000 cycles over 200 windows; it takes long:
# DROVALY_SOAK_CYCLES sets fewer) and a long day away (10,000 notifications
# of a hidden program while the desk is hidden; DROVALY_DAY_POPUPS sets
# fewer). Figures only; nothing passes or fails on a time.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/build.sh"
# shellcheck source=scripts/deps.sh
source "$ROOT/scripts/deps.sh"
# shellcheck source=scripts/wine-env.sh
source "$ROOT/scripts/wine-env.sh"
wine_packages

echo "== host: detector and hide/restore"
"$ROOT/build/host/bin/drovaly_core_bench" --benchmark_min_time="${BENCH_MIN_TIME:-0.5}"

echo "== Wine (x86_64): Esc key-down to the last window hidden / shown again, beside the floor"
prepare_prefix "$ROOT/build/wineprefix"
start_xvfb
trap stop_xvfb EXIT
# shellcheck disable=SC2086
(cd "$ROOT/build/x64/bin" && wine drovaly_latency_bench.exe "${LATENCY_ROUNDS:-11}" ${LATENCY_SIZES:-5 10 20 100 300})

echo "== Wine (x86_64): the watch while hidden: a hidden program's show to its window hidden again, and its cost"
# shellcheck disable=SC2086
(cd "$ROOT/build/x64/bin" && wine drovaly_watch_bench.exe "${WATCH_SHOWS:-20}" ${WATCH_SIZES:-10 100 300})

echo "== Wine (x86_64): the cost of being resident, beside a bare program"
(cd "$ROOT/build/x64/bin" && wine drovaly_resident_bench.exe "${IDLE_SECONDS:-60}" "${MOUSE_MOVES:-10000}" "${TOGGLES:-1000}")

echo "== Wine (x86_64): soak, ${DROVALY_SOAK_CYCLES:=1000} cycles over ${DROVALY_SOAK_WINDOWS:=200} windows"
export DROVALY_SOAK_CYCLES DROVALY_SOAK_WINDOWS
(cd "$ROOT/build/x64/bin" && wine drovaly_e2e_tests.exe --gtest_filter='Soak.*')

echo "== Wine (x86_64): a day away, ${DROVALY_DAY_POPUPS:=10000} notifications of a hidden program"
export DROVALY_DAY_POPUPS
(cd "$ROOT/build/x64/bin" && wine drovaly_e2e_tests.exe --gtest_filter='DayAway.*')
