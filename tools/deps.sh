#!/usr/bin/env bash
# Installs what building, running and testing Romwright needs on Debian 12.
# Does nothing when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  ghdl srecord hyperfine
  iverilog verilator yosys gcc-riscv64-unknown-elf
  xvfb xauth fonts-dejavu-core fonts-wine
  clang-14 libclang-rt-14-dev
  time
  dpkg-dev file appstream groff-base openbox xdotool wmctrl x11-utils
  g++-mingw-w64-x86-64-posix wine wine64 googletest
)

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
