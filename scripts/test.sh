#!/usr/bin/env bash
# Builds both architectures and runs every test: the host tests, then the
# Windows tests of both builds under Wine on a private Xvfb display, in Wine
# prefixes of the project's own under build/ (never the user's); the 32-bit
# build's through a private i386 Wine under qemu-i386.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$ROOT/scripts/build.sh"

# shellcheck source=scripts/deps.sh
source "$ROOT/scripts/deps.sh"
# shellcheck source=scripts/wine-env.sh
source "$ROOT/scripts/wine-env.sh"
# shellcheck source=scripts/wine-i386.sh
source "$ROOT/scripts/wine-i386.sh"
wine_packages

echo "== resources: version information and manifest of both executables"
python3 "$ROOT/scripts/check-resources.py"

echo "== release: both zips, their files and checksums, and a reproducible build"
# The release's executables are built in folders of their own, at another
# path and without the tests; they must be byte for byte the tested ones.
"$ROOT/scripts/release.sh"
python3 "$ROOT/scripts/release.py" check "$ROOT/dist/x64/Drovaly.exe" "$ROOT/dist/x86/Drovaly.exe"

echo "== formatting"
"$ROOT/scripts/format.sh"

echo "== host tests (the layering check among them)"
ctest --test-dir "$ROOT/build/host" --output-on-failure

echo "== host tests under AddressSanitizer and UndefinedBehaviorSanitizer"
# A build of their own, kept under build/: any finding ends the run.
if [[ ! -f "$ROOT/build/host-sanitize/build.ninja" ]]; then
  cmake -S "$ROOT" -B "$ROOT/build/host-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDROVALY_SANITIZE=ON -DDROVALY_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$ROOT/build/host-sanitize" -j "$(nproc)" --target drovaly_engine_tests \
  drovaly_form_tests
"$ROOT/build/host-sanitize/bin/drovaly_engine_tests" --gtest_brief=1
"$ROOT/build/host-sanitize/bin/drovaly_form_tests" --gtest_brief=1

echo "== clang-tidy (bugprone, performance) over the host-built sources"
"$ROOT/scripts/tidy.sh"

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
release_readonly_view
wineserver -k >/dev/null 2>&1 || true

# The 32-bit build, the one most users run, in a 64-bit prefix with its WoW64
# half, through Debian's i386 Wine under qemu-i386 (set up once, kept under
# build/i386). The programs it hides are the 64-bit helper's, as other
# programs on 64-bit Windows are.
echo "== Windows tests (i686, under Wine's i386 loader in qemu-i386)"
x86_started=$SECONDS
i386_setup
i386_prefix "$ROOT/build/wineprefix-x86"
trap 'i386_stop; stop_xvfb; release_readonly_view' EXIT
mount_readonly_view "$ROOT/build/x86/readonly/source" "$ROOT/build/x86/readonly/view"
peer="$ROOT/build/x64/bin"
export DROVALY_PEER_FOLDER="Z:${peer//\//\\}"
ctest --test-dir "$ROOT/build/x86" --output-on-failure
echo "i686 Windows tests: $((SECONDS - x86_started)) s"
