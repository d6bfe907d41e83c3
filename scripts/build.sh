#!/usr/bin/env bash
# Builds the host core with its tests and benchmarks, and Drovaly.exe for
# x86_64 and i686 into dist/. Installs what it needs on Debian when run as root.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/deps.sh
source "$ROOT/scripts/deps.sh"
ensure_packages cmake ninja-build g++ python3 googletest libgtest-dev libbenchmark-dev \
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-x86-64 \
  binutils-mingw-w64-i686

BUILD="$ROOT/build"
JOBS="$(nproc)"

configure() {  # dir, extra args...
  local dir="$1"; shift
  if [[ ! -f "$BUILD/$dir/build.ninja" ]]; then
    cmake -S "$ROOT" -B "$BUILD/$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  fi
  cmake --build "$BUILD/$dir" -j "$JOBS"
}

configure host
configure x64 -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-x86_64.cmake"
configure x86 -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake"

mkdir -p "$ROOT/dist/x64" "$ROOT/dist/x86"
cp "$BUILD/x64/bin/Drovaly.exe" "$ROOT/dist/x64/Drovaly.exe"
cp "$BUILD/x86/bin/Drovaly.exe" "$ROOT/dist/x86/Drovaly.exe"
echo "built: dist/x64/Drovaly.exe dist/x86/Drovaly.exe"
