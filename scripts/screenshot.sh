#!/usr/bin/env bash
# Takes pictures of the main window under Wine: docs/main-window.png at 100 %
# (96 DPI) and docs/main-window-150.png at 150 % (144 DPI, which Wine reads
# from HKCU\Control Panel\Desktop LogPixels when a process starts).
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
set_dpi() {
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}
trap 'set_dpi 96; stop_xvfb' EXIT

picture() {  # DPI, file
  set_dpi "$1"
  local work
  work="$(mktemp -d)"
  cp "$ROOT/dist/x64/Drovaly.exe" "$work/"
  (cd "$work" && wine Drovaly.exe >/dev/null 2>&1 &)
  for _ in $(seq 1 100); do
    if xwininfo -name "Drovaly ver1.01" >/dev/null 2>&1; then break; fi
    sleep 0.1
  done
  sleep 1.5  # the first paint of every control
  local geometry
  geometry=$(xwininfo -name "Drovaly ver1.01" | awk '/Absolute upper-left X/{x=$4} /Absolute upper-left Y/{y=$4} /Width/{w=$2} /Height/{h=$2} END{print w"x"h"+"x"+"y}')
  mkdir -p "$ROOT/docs"
  import -window root -crop "$geometry" +repage "$ROOT/docs/$2"
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$work"
  echo "wrote docs/$2 ($geometry)"
}
picture 96 main-window.png
picture 144 main-window-150.png
