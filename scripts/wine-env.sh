# Sourced by the scripts that run Windows programs: a Wine prefix of the
# project's own inside build/, prepared for unattended tests.
# shellcheck shell=bash
ROOT="${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"

wine_packages() {
  ensure_packages wine wine64 xvfb xauth fonts-noto-cjk x11-utils python3
}

# prepare_prefix DIR: creates the prefix once; no window manager runs, so
# windows must not be managed, or every hide of a captioned one waits ~2 s.
prepare_prefix() {
  export WINEPREFIX="$1"
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  if [[ ! -f "$WINEPREFIX/.drovaly-ready" ]]; then
    mkdir -p "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1 || true
    wineserver -w
    wine_prefix_settings wine
    wineserver -w
    touch "$WINEPREFIX/.drovaly-ready"
  fi
}

# wine_prefix_settings WINE: what every prefix of the tests needs, written
# through the given wine loader.
wine_prefix_settings() {
  local wine="$1"
  "$wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
  "$wine" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /f >/dev/null 2>&1
  # The interface's font is not on Linux; let a Japanese font of Debian's stand in.
  python3 - "$WINEPREFIX/drovaly-fonts.reg" <<'PY'
import sys
text = ("Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n"
        "\"\uff2d\uff33 \uff30\u30b4\u30b7\u30c3\u30af\"=\"Noto Sans CJK JP\"\r\n"
        "\"MS PGothic\"=\"Noto Sans CJK JP\"\r\n")
open(sys.argv[1], "wb").write(b"\xff\xfe" + text.encode("utf-16-le"))
PY
  local reg="$WINEPREFIX/drovaly-fonts.reg"
  "$wine" regedit /S "Z:${reg//\//\\}" >/dev/null 2>&1
}

# start_xvfb: starts a private X display and exports DISPLAY.
start_xvfb() {
  local n
  for n in $(seq 90 120); do
    if [[ ! -e "/tmp/.X11-unix/X$n" && ! -e "/tmp/.X$n-lock" ]]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      XVFB_PID=$!
      export DISPLAY=":$n"
      local i
      for i in $(seq 1 50); do
        if xdpyinfo >/dev/null 2>&1; then return 0; fi
        sleep 0.1
      done
      echo "Xvfb did not start on :$n" >&2
      return 1
    fi
  done
  return 1
}

stop_xvfb() {
  if [[ -n "${WINEPREFIX:-}" ]]; then wineserver -k >/dev/null 2>&1 || true; fi
  if [[ -n "${XVFB_PID:-}" ]]; then kill "$XVFB_PID" 2>/dev/null || true; wait "$XVFB_PID" 2>/dev/null || true; fi
}

# mount_readonly_view SOURCE VIEW: VIEW shows SOURCE read-only (a bind mount;
# root writes anywhere else). Exports the two folders as Windows paths for
# the test of a program kept in a folder it may not write to; without the
# right to mount, that test is skipped and says so.
mount_readonly_view() {
  READONLY_VIEW="$2"
  release_readonly_view
  mkdir -p "$1" "$2"
  if mount --bind "$1" "$2" 2>/dev/null && mount -o remount,ro,bind "$2" 2>/dev/null; then
    export DROVALY_READONLY_SOURCE="Z:${1//\//\\}" DROVALY_READONLY_VIEW="Z:${2//\//\\}"
  else
    release_readonly_view
    echo "note: cannot mount a read-only folder here; its test will be skipped" >&2
  fi
}

release_readonly_view() {
  if [[ -n "${READONLY_VIEW:-}" ]] && mountpoint -q "$READONLY_VIEW" 2>/dev/null; then
    umount "$READONLY_VIEW" 2>/dev/null || umount -l "$READONLY_VIEW" 2>/dev/null || true
  fi
}
