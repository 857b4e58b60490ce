#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the tests
# in a release build, the same tests under AddressSanitizer and
# UndefinedBehaviorSanitizer, every test once more without the vector code
# (and that build's command line compared with the vector one's), the
# Windows programs and tests cross-built and run under Wine, and a bounded
# run of every fuzz target.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="$(nproc)"
cat <<EOF
tools/test.sh: first installs with apt-get whatever tools/deps.sh lists and is
missing (the compilers, Qt 6, GHDL, Icarus Verilog, Verilator, Yosys, a RISC-V
toolchain, mingw-w64 with Wine, Xvfb, lintian; a long download the first time),
then builds and tests in build/, build-asan/, build-portable/, build-windows/
and build-fuzz/ under $root, the package check's scratch root included.
It takes roughly 30 to 60 minutes on a 2-core machine.
EOF
bash "$root/tools/deps.sh"

export QT_QPA_PLATFORM=offscreen

echo "== release build and tests"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON -DROMWRIGHT_BUILD_BENCH=ON >/dev/null
cmake --build "$root/build" --parallel "$jobs"
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs"
bash "$root/tools/test-package.sh" "$root/build"

echo "== sanitizer build and tests"
cmake -S "$root" -B "$root/build-asan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_TESTING=ON -DROMWRIGHT_SANITIZE=ON >/dev/null
cmake --build "$root/build-asan" --parallel "$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build-asan" --output-on-failure --parallel "$jobs"

echo "== portable build (no vector code): every test, and its command line against the vector one's"
cmake -S "$root" -B "$root/build-portable" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=ON \
  -DROMWRIGHT_BUILD_GUI=OFF -DROMWRIGHT_PORTABLE=ON >/dev/null
cmake --build "$root/build-portable" --parallel "$jobs"
ctest --test-dir "$root/build-portable" --output-on-failure --parallel "$jobs"
bash "$root/tests/compare/compare-portable.sh" "$root/build/src/cli/romwright-cli" \
  "$root/build-portable/src/cli/romwright-cli" 1500

echo "== Windows: cross-build, then the tests, the command line and the window under Wine"
bash "$root/tools/test-windows.sh" "$root/build/src/cli/romwright-cli"

if [ -x "$root/fuzz/run.sh" ]; then
  echo "== fuzz targets"
  bash "$root/fuzz/run.sh" "${FUZZ_SECONDS:-60}"
fi
