#!/usr/bin/env bash
# Builds Drovaly.exe for both architectures in build folders of the release's
# own (no tests, no benchmarks) and makes dist/release/: one zip per
# architecture with the program, readme.txt, history.txt and the licence, and
# SHA256SUMS over the zips. Two runs on one commit give the same bytes.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=scripts/deps.sh
source "$ROOT/scripts/deps.sh"
ensure_packages cmake ninja-build python3 g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix \
  binutils-mingw-w64-x86-64 binutils-mingw-w64-i686

build() {  # arch, toolchain
  local dir="$ROOT/build/release-$1"
  if [[ ! -f "$dir/build.ninja" ]]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$2.cmake" \
      -DDROVALY_BUILD_TESTS=OFF -DDROVALY_BUILD_BENCH=OFF >/dev/null
  fi
  cmake --build "$dir" -j "$(nproc)" --target Drovaly
}
build x64 mingw-x86_64
build x86 mingw-i686

rm -rf "$ROOT/dist/release"
python3 "$ROOT/scripts/release.py" make \
  "$ROOT/build/release-x64/bin/Drovaly.exe" "$ROOT/build/release-x86/bin/Drovaly.exe"
python3 "$ROOT/scripts/release.py" check
echo "release: $(ls "$ROOT/dist/release" | tr '\n' ' ')"
