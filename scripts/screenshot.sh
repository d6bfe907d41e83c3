#!/usr/bin/env bash
# Takes a picture of the main window under Wine: docs/main-window.png.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/build.sh" >/dev/null
# shellcheck source=scripts/deps.sh
source "$ROOT/scripts/deps.sh"
# shellcheck source=scripts/wine-env.sh
source "$ROOT/scripts/wine-env.sh"
wine_packages
ensure_packages imagemagick x11-utils

prepare_prefix "$ROOT/build/wineprefix"
start_xvfb
trap stop_xvfb EXIT
WORK="$(mktemp -d)"
cp "$ROOT/dist/x64/Drovaly.exe" "$WORK/"
(cd "$WORK" && wine Drovaly.exe >/dev/null 2>&1 &)
for _ in $(seq 1 100); do
  if xwininfo -name "Drovaly ver1.01" >/dev/null 2>&1; then break; fi
  sleep 0.1
done
sleep 1.5  # the first paint of every control
geometry=$(xwininfo -name "Drovaly ver1.01" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{print w"x"h"+"x"+"y}')
mkdir -p "$ROOT/docs"
import -window root -crop "$geometry" +repage "$ROOT/docs/main-window.png"
rm -rf "$WORK"
echo "wrote docs/main-window.png ($geometry)"
