#!/usr/bin/env bash
# Builds the Debian package from a release build, unpacks it into a clean
# folder with dpkg -x and runs the unpacked programs from there: what an
# installed copy would do, without touching the system.
# Usage: tools/test-package.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"

cmake --build "$build" --target package
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
deb="$build/romwright_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "no package at $deb" >&2; exit 1; }

fail() { echo "package: $*" >&2; exit 1; }

depends="$(dpkg-deb -f "$deb" Depends)"
for dep in fonts-wine libqt6widgets6 libc6; do
  grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg -x "$deb" "$unpacked"
for file in usr/bin/romwright usr/bin/romwright-cli \
            usr/share/applications/romwright.desktop \
            usr/share/icons/hicolor/{32x32,48x48,64x64,128x128}/apps/romwright.png \
            usr/share/metainfo/io.github.romwright.romwright.metainfo.xml \
            usr/share/man/man1/romwright.1.gz usr/share/man/man1/romwright-cli.1.gz; do
  [ -s "$unpacked/$file" ] || fail "missing $file"
done
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/io.github.romwright.romwright.metainfo.xml" >/dev/null \
  || fail "metainfo does not validate"
if missing="$(ldd "$unpacked/usr/bin/romwright" | grep 'not found')"; then fail "romwright: $missing"; fi

cli="$unpacked/usr/bin/romwright-cli"
[ "$("$cli" --version | head -n 1)" = "romwright-cli $version" ] || fail "--version says '$("$cli" --version)'"
"$cli" --version | grep -q '^Copyright (C) .* The Romwright developers' || fail "--version names no copyright"
grep -q '^License: Expat' "$unpacked/usr/share/doc/romwright/copyright" || fail "no machine-readable copyright file"

# The same conversion as the built program, byte for byte.
work="$unpacked/work"
mkdir -p "$work/reference"
"$cli" --size 256 "$root/examples/sample.hex" "$work/rom.vhd" >"$work/stdout"
"$build/src/cli/romwright-cli" --size 256 "$root/examples/sample.hex" "$work/reference/rom.vhd" >/dev/null
cmp "$work/rom.vhd" "$work/reference/rom.vhd" || fail "unpacked romwright-cli writes other text"
grep -q '^Done! Max used addr is ' "$work/stdout" || fail "unexpected result: $(cat "$work/stdout")"
echo "package: $(basename "$deb") unpacked and run: $(cat "$work/stdout")"

# The unpacked window, started by an ordinary user from a folder that user
# cannot write, as from /usr/bin: closing it saves the settings in the user's
# configuration folder, which the first save creates. Needs root to become
# that user, and Xvfb with a window manager to close the window as a user does.
if [ "$(id -u)" -ne 0 ]; then
  echo "package: window check skipped (needs root to run as another user)"
  exit 0
fi
for tool in Xvfb openbox xdotool wmctrl setpriv; do
  command -v "$tool" >/dev/null || fail "window check needs $tool"
done
chmod 755 "$unpacked"
home="$unpacked/home"
mkdir "$home"
chown 65534:65534 "$home"
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"
openbox >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" "$xvfb" 2>/dev/null; rm -rf "$unpacked"' EXIT
sleep 1
env -i DISPLAY="$DISPLAY" HOME="$home" PATH=/usr/bin:/bin \
  setpriv --reuid=65534 --regid=65534 --clear-groups "$unpacked/usr/bin/romwright" >"$unpacked/window.log" 2>&1 &
window=$!
timeout 30 xdotool search --sync --onlyvisible --name '^Romwright memory content converter$' >/dev/null \
  || fail "the window did not show: $(cat "$unpacked/window.log")"
wmctrl -c 'Romwright memory content converter'
for _ in $(seq 100); do kill -0 "$window" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$window" 2>/dev/null; then
  kill "$window"
  fail "the window did not close (an error report about the settings?)"
fi
settings="$home/.config/romwright/romwright.ini"
[ -f "$settings" ] || fail "no settings saved at $settings"
grep -q '^HexFileName=Select HEX File Name' "$settings" || fail "unexpected settings: $(cat "$settings")"
[ ! -e "$unpacked/usr/bin/romwright.ini" ] || fail "settings written beside the executable"
echo "package: the unpacked window saved its settings in ~/.config/romwright"
