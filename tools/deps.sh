#!/usr/bin/env bash
# Installs what building, running and testing Romwright needs on Debian 12.
# Does nothing when everything is already there.
#   tools/deps.sh         everything the test suite needs (tools/test.sh)
#   tools/deps.sh --run   only what building and starting the window needs
#                         (tools/run.sh)
set -euo pipefail

# Building both programs and the package, and showing the window in the
# font it is laid out for (Wine's Tahoma).
run_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  dpkg-dev file
  fonts-wine
)

# The tests, the benchmarks, the package checks and the Windows stage.
test_packages=(
  libgtest-dev libbenchmark-dev
  ghdl srecord hyperfine python3
  iverilog verilator yosys gcc-riscv64-unknown-elf
  nextpnr-ice40 fpga-icestorm make
  xvfb xauth fonts-dejavu-core
  clang-14 libclang-rt-14-dev
  time
  appstream groff-base lintian desktop-file-utils
  openbox xdotool wmctrl x11-utils
  g++-mingw-w64-x86-64-posix wine wine64 googletest
)

case "${1:-}" in
  --run) packages=("${run_packages[@]}") ;;
  "") packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: tools/deps.sh [--run]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -q
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
