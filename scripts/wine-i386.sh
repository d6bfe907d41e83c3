# Sourced by the scripts that run the 32-bit (i686) build. This machine's
# kernel runs no i386 code, so Debian's i386 Wine of the system's own Wine
# version is unpacked into a private folder and its loader runs under
# qemu-i386; the system's 64-bit wineserver serves both. Nothing of the
# system changes: no i386 architecture is added to dpkg and no binfmt
# handler is registered. The folder is made once and kept under build/.
# shellcheck shell=bash
ROOT="${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
I386_ROOT="${DROVALY_I386_ROOT:-$ROOT/build/i386/root}"
I386_APT="${DROVALY_I386_APT:-$ROOT/build/i386/apt}"
I386_BIN="$I386_ROOT/usr/lib/wow"

# The packages of Debian's i386 Wine that a program of the i686 build needs:
# wine32 pulls libwine and its Depends; the X11 extension libraries, gnutls
# and dbus that Wine loads at run time are only Recommends and are named.
I386_PACKAGES=(libxcomposite1 libxcursor1 libxfixes3 libxi6 libxinerama1 libxrandr2 libxrender1
  libxxf86vm1 libgnutls30 libdbus-1-3)

# i386_setup: makes the private i386 Wine once; a second call returns at once.
i386_setup() {
  ensure_packages qemu-user gcc libc6-dev wine wine64
  local version
  version="$(dpkg-query -W -f='${Version}' wine64)"
  local ready="$I386_ROOT/.drovaly-ready"
  if [[ -f "$ready" && "$(cat "$ready")" == "$version" ]]; then
    i386_shims
    return 0
  fi
  local started=$SECONDS
  echo "== setting up the i386 Wine $version under qemu-i386 (once; kept in $I386_ROOT)"

  # A private apt of the system's own sources, with its own lists, status
  # and cache: only the download, by package name, from Debian's archive.
  local sources=/dev/null
  [[ -f /etc/apt/sources.list ]] && sources=/etc/apt/sources.list
  mkdir -p "$I386_APT"/lists/partial "$I386_APT"/cache/archives/partial "$I386_APT"/dpkg \
    "$I386_APT"/prefs
  : >"$I386_APT"/dpkg/status
  cat >"$I386_APT"/apt.conf <<EOF
APT::Architecture "i386";
APT::Architectures { "i386"; };
APT::Install-Recommends "false";
Dir::State::Lists "$I386_APT/lists";
Dir::State::status "$I386_APT/dpkg/status";
Dir::Cache "$I386_APT/cache";
Dir::Cache::pkgcache "";
Dir::Cache::srcpkgcache "";
Dir::Etc::SourceList "$sources";
Dir::Etc::SourceParts "/etc/apt/sources.list.d";
Dir::Etc::preferencesparts "$I386_APT/prefs";
Acquire::Languages "none";
EOF
  APT_CONFIG="$I386_APT/apt.conf" apt-get update -qq
  APT_CONFIG="$I386_APT/apt.conf" apt-get install -y -qq --download-only \
    "wine32=$version" "libwine=$version" "${I386_PACKAGES[@]}" >/dev/null

  rm -rf "$I386_ROOT"
  mkdir -p "$I386_ROOT"
  local deb
  for deb in "$I386_APT"/cache/archives/*.deb; do dpkg -x "$deb" "$I386_ROOT"; done
  # What libwine's maintainer script does: zlib1.dll from libz-mingw-w64,
  # marked as one of Wine's own DLLs.
  local machine arch input
  for machine in i686 x86_64; do
    arch=$machine
    [[ $machine == i686 ]] && arch=i386
    input="$(ls "$I386_ROOT"/usr/$machine-w64-mingw32/lib/zlib*.dll)"
    {
      head -c 64 "$input"
      printf 'Wine builtin DLL'
      head -c 16 /dev/zero
      tail -c +97 "$input"
    } >"$I386_ROOT/usr/lib/i386-linux-gnu/wine/$arch-windows/$(basename "$input")"
  done
  # The sysroot's own loader cache: without it FreeType is not found and no
  # text is drawn.
  echo 'include /etc/ld.so.conf.d/*.conf' >"$I386_ROOT"/etc/ld.so.conf
  ldconfig -r "$I386_ROOT"
  rm -rf "$I386_ROOT"/usr/share/wine/fonts
  ln -s /usr/share/wine/fonts "$I386_ROOT"/usr/share/wine/fonts
  mkdir -p "$I386_ROOT"/usr/lib/x86_64-linux-gnu
  ln -sfn /usr/lib/x86_64-linux-gnu/wine "$I386_ROOT"/usr/lib/x86_64-linux-gnu/wine

  # Wine looks for the loader of the other bitness only beside its own: a
  # bin folder of copies (Wine resolves /proc/self/exe) and a script that
  # runs the i386 loader under qemu, guest memory pinned at 0x10000.
  mkdir -p "$I386_BIN"
  cp /usr/lib/wine/wine64 "$I386_BIN"/wine64
  cp "$I386_ROOT"/usr/lib/wine/wine "$I386_BIN"/wine.i386
  cat >"$I386_BIN"/wine <<EOF
#!/bin/sh
# The 32-bit Wine loader under qemu-user; Wine starts 32-bit children here.
WINELOADERNOEXEC=1 exec qemu-i386 -B 0x10000 -L "$I386_ROOT" -E LD_PRELOAD="$I386_BIN/qemufix.so" \\
    -0 "$I386_BIN/wine" "$I386_BIN/wine.i386" "\$@"
EOF
  cat >"$I386_BIN"/wineserver <<EOF
#!/bin/sh
# The system's 64-bit wineserver, reading qemu guests' memory at its place.
exec env LD_PRELOAD="$I386_BIN/wsmem.so" WINE_QEMU_GUEST_BASE=0x10000 /usr/lib/wine/wineserver64 "\$@"
EOF
  chmod +x "$I386_BIN"/wine "$I386_BIN"/wineserver
  i386_shims

  echo "$version" >"$ready"
  echo "i386 Wine ready in $((SECONDS - started)) s ($(du -sh "$I386_ROOT" | cut -f1))"
}

# i386_shims: the two preload shims for qemu 7.2's faults (see their
# sources), built again whenever a source is newer than its build.
i386_shims() {
  local src="$ROOT/tools/wine-i386"
  if [[ ! "$I386_BIN/qemufix.so" -nt "$src/qemufix.c" ]]; then
    gcc -m32 -shared -fPIC -nostdlib -O2 -fno-stack-protector -o "$I386_BIN"/qemufix.so \
      "$src/qemufix.c"
  fi
  if [[ ! "$I386_BIN/wsmem.so" -nt "$src/wsmem.c" ]]; then
    gcc -O2 -shared -fPIC -o "$I386_BIN"/wsmem.so "$src/wsmem.c" -ldl
  fi
}

# i386_prefix DIR: a 64-bit prefix with its WoW64 half, made by the private
# loader pair, prepared as the 64-bit one is; exports what the runs need.
i386_prefix() {
  export WINEPREFIX="$1"
  export WINEDEBUG="${WINEDEBUG:--all}"
  export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
  export WINESERVER="$I386_BIN/wineserver"
  export DROVALY_WINE="$I386_BIN/wine64"
  if [[ ! -f "$WINEPREFIX/.drovaly-ready" ]]; then
    local started=$SECONDS
    mkdir -p "$WINEPREFIX"
    "$DROVALY_WINE" wineboot --init >/dev/null 2>&1 || true
    "$I386_BIN/wineserver" -w
    wine_prefix_settings "$DROVALY_WINE"
    # Wine's crash debugger hangs under qemu: a crashing program just ends.
    local key
    for key in 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
      'HKLM\Software\Wow6432Node\Microsoft\Windows NT\CurrentVersion\AeDebug'; do
      "$DROVALY_WINE" reg add "$key" /v Debugger /d "" /f >/dev/null 2>&1
    done
    "$I386_BIN/wineserver" -w
    touch "$WINEPREFIX/.drovaly-ready"
    echo "i386 prefix made in $((SECONDS - started)) s"
  fi
}

# i386_stop: ends the prefix's Wine session and waits until it has ended, so
# that what runs next starts a new one.
i386_stop() {
  if [[ -n "${WINEPREFIX:-}" ]]; then
    "$I386_BIN/wineserver" -k >/dev/null 2>&1 || true
    "$I386_BIN/wineserver" -w >/dev/null 2>&1 || true
  fi
}
