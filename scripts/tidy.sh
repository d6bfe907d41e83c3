#!/usr/bin/env bash
# clang-tidy (bugprone, performance; see .clang-tidy) over the sources the
# host build compiles: src/ without its win32 folders, which need windows.h.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/deps.sh
source "$ROOT/scripts/deps.sh"
ensure_packages clang-tidy
cd "$ROOT"
mapfile -t files < <(git ls-files --cached --others --exclude-standard -- 'src/*.cpp' |
  grep -v '/win32/')
run-clang-tidy -quiet -p "$ROOT/build/host" -j "$(nproc)" "${files[@]/#/$ROOT/}" >"$ROOT/build/tidy.log" 2>&1 ||
  { grep -E "warning:|error:" -A3 "$ROOT/build/tidy.log" | head -80; exit 1; }
echo "clang-tidy: ${#files[@]} files, no finding"
