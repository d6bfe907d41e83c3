#!/usr/bin/env bash
# Builds Drovaly and starts it under Wine on the user's display.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/build.sh"
# shellcheck source=scripts/deps.sh
source "$ROOT/scripts/deps.sh"
ensure_packages wine wine64 fonts-noto-cjk
if [[ -z "${DISPLAY:-}" ]]; then
  echo "no DISPLAY: start Drovaly from a desktop session" >&2
  exit 1
fi
exec wine "$ROOT/dist/x64/Drovaly.exe" "$@"
