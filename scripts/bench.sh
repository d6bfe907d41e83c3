#!/usr/bin/env bash
# Prints the benchmark figures: the host core's costs per event and per hide,
# and under Wine the latency from Esc to the last window hidden beside a
# minimal reference loop. Figures only; nothing passes or fails on a time.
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
(cd "$ROOT/build/x64/bin" && wine drovaly_latency_bench.exe "${LATENCY_ROUNDS:-5}" ${LATENCY_SIZES:-10 100 300})
