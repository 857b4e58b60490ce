#!/usr/bin/env bash
# The Windows stage of the tests: cross-builds romwright.exe, romwright-cli.exe
# and the core's tests with mingw-w64, checks that both programs need only
# Windows' own DLLs, then runs them under Wine: the core's tests, the command
# line against the Linux build, and the window driven by the keyboard.
#   tools/test-windows.sh [LINUX_ROMWRIGHT_CLI]
# Without the argument a Linux romwright-cli is built for the comparison.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-windows"
prefix=x86_64-w64-mingw32
jobs="${JOBS:-$(nproc)}"
started=$SECONDS

packages=(g++-mingw-w64-x86-64-posix wine wine64 fonts-wine googletest xvfb openbox xdotool wmctrl x11-utils
          cmake ninja-build)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Debian puts the 64-bit loader beside the wrapper, not always on PATH.
wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
export WINE="$wine"
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

echo "-- cross-build ($((SECONDS - started)) s)"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-Werror \
  -DROMWRIGHT_BUILD_GUI=OFF -DBUILD_TESTING=ON \
  -DROMWRIGHT_GTEST_SOURCE=/usr/src/googletest \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" >/dev/null
programs=(src/cli/romwright-cli.exe)
# The window builds wherever its sources are there.
if ninja -C "$build" -t targets all | grep -q '^romwright: '; then
  programs+=(src/win32/romwright.exe)
fi
cmake --build "$build" --parallel "$jobs"

echo "-- imports ($((SECONDS - started)) s)"
for program in "${programs[@]}"; do
  exe="$build/$program"
  [ -f "$exe" ] || { echo "missing $exe" >&2; exit 1; }
  # A copied .exe must start on its own: only Windows' own DLLs may be imported.
  imports="$("$prefix-objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')"
  if echo "$imports" | grep -Eiv '^(kernel32|user32|gdi32|comctl32|comdlg32|shell32|shlwapi|advapi32|ole32|oleaut32|uxtheme|shcore|dwmapi|version|ws2_32|msvcrt|ucrtbase|api-ms-win-.*)\.dll$' | grep .; then
    echo "$program needs DLLs that Windows does not ship (above)" >&2
    exit 1
  fi
  echo "$program: $(echo $imports)"
  # Its version resource names the licence's holder (UTF-16 strings).
  strings -el "$exe" | grep -q '^Copyright (C) 2026 The Romwright developers. MIT License.$' \
    || { echo "$program has no LegalCopyright in its version resource" >&2; exit 1; }
  # Its manifest lets it take paths past MAX_PATH.
  grep -aq '<longPathAware[^>]*>true</longPathAware>' "$exe" || { echo "$program is not long-path aware" >&2; exit 1; }
done

linux_cli="${1:-}"
if [ -z "$linux_cli" ]; then
  echo "-- Linux romwright-cli for the comparison ($((SECONDS - started)) s)"
  cmake -S "$root" -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DROMWRIGHT_BUILD_GUI=OFF \
    -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build/linux" --parallel "$jobs" --target romwright-cli
  linux_cli="$build/linux/src/cli/romwright-cli"
fi

echo "-- Wine prefix ($((SECONDS - started)) s)"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "$wine" wineboot --init
  wineserver -w
fi
# One server for every run; stopped whatever the outcome. Its services start
# here, so that they do not hold on to the output pipe of a test run.
wineserver -p &
trap 'wineserver -k 2>/dev/null || true' EXIT
"$wine" wineboot </dev/null >/dev/null 2>&1

echo "-- core tests under Wine ($((SECONDS - started)) s)"
ctest --test-dir "$build" --output-on-failure --no-tests=error --parallel "$jobs" --timeout 300

echo "-- command line under Wine ($((SECONDS - started)) s)"
bash "$root/tests/wine/cli/test-cli.sh" "$build/src/cli/romwright-cli.exe" "$linux_cli" "$build/cli-tests"

if [ -f "$root/tests/wine/window/run-window-tests.sh" ] && [ -f "$build/src/win32/romwright.exe" ]; then
  echo "-- window under Wine ($((SECONDS - started)) s)"
  wineserver -k 2>/dev/null || true
  bash "$root/tests/wine/window/run-window-tests.sh" "$build" "$linux_cli"
fi

echo "Windows stage passed in $((SECONDS - started)) s"
