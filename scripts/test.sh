#!/usr/bin/env bash
# Builds both architectures and runs every test: the host tests, then the
# Windows tests under Wine on a private Xvfb display, in a Wine prefix of the
# project's own under build/ (never the user's).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/build.sh"

# shellcheck source=scripts/deps.sh
source "$ROOT/scripts/deps.sh"
# shellcheck source=scripts/wine-env.sh
source "$ROOT/scripts/wine-env.sh"
wine_packages

echo "== host tests"
ctest --test-dir "$ROOT/build/host" --output-on-failure

echo "== settings reader fuzzing (short; ./scripts/fuzz.sh runs it long)"
FUZZ_SECONDS="${FUZZ_SECONDS:-30}" "$ROOT/scripts/fuzz.sh"

echo "== benchmarks, short form (figures only; ./scripts/bench.sh runs them in full)"
"$ROOT/build/host/bin/drovaly_core_bench" --benchmark_min_time=0.05
prepare_prefix "$ROOT/build/wineprefix"
start_xvfb
trap 'stop_xvfb; release_readonly_view' EXIT
(cd "$ROOT/build/x64/bin" && wine drovaly_latency_bench.exe 1 10 100)
(cd "$ROOT/build/x64/bin" && wine drovaly_resident_bench.exe 5 1000 20)

echo "== Windows tests (x86_64, under Wine)"
mount_readonly_view "$ROOT/build/x64/readonly/source" "$ROOT/build/x64/readonly/view"
ctest --test-dir "$ROOT/build/x64" --output-on-failure
