#!/usr/bin/env bash
# Cross-compiles the core and romwright-cli for 64-bit Windows with mingw-w64,
# to keep Windows a target that builds. Compiles and links only; nothing runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-windows"
prefix=x86_64-w64-mingw32

if ! command -v "$prefix-g++-posix" >/dev/null && ! command -v "$prefix-g++" >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: g++-mingw-w64-x86-64-posix"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends g++-mingw-w64-x86-64-posix
fi

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

cmake -S "$root" -B "$build" "${generator[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-Werror \
  -DROMWRIGHT_BUILD_GUI=OFF -DBUILD_TESTING=OFF
cmake --build "$build" --parallel "$(nproc)" --target romwright_core romwright-cli

exe="$build/src/cli/romwright-cli.exe"
[ -f "$exe" ] || { echo "missing $exe" >&2; exit 1; }
# A copied .exe must start on its own: only system DLLs may be imported.
imports="$("$prefix-objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')"
if echo "$imports" | grep -Eiv '^(kernel32|msvcrt|ucrtbase|api-ms-win-.*|advapi32|user32|shell32|ws2_32)\.dll$' | grep .; then
  echo "romwright-cli.exe needs DLLs that Windows does not ship (above)" >&2
  exit 1
fi
echo "Windows build OK: $exe"
