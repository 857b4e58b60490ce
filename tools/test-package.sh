#!/usr/bin/env bash
# Builds the Debian package from a release build, checks it with lintian,
# unpacks it into a clean folder with dpkg -x and runs the unpacked programs
# from there. Run as root, it then installs the package with apt-get, runs
# the installed programs, and purges it again.
# Usage: tools/test-package.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"

cmake --build "$build" --target package
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
deb="$build/romwright_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "no package at $deb" >&2; exit 1; }

fail() { echo "package: $*" >&2; exit 1; }

depends="$(dpkg-deb -f "$deb" Depends)"
for dep in fonts-wine libqt6widgets6 libc6; do
  grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

# Debian's own checks, errors and warnings alike; an override in the package
# states its reason.
lintian_out="$(lintian --tag-display-limit 0 "$deb" 2>&1)" || true
if grep -E '^[EW]: ' <<<"$lintian_out"; then fail "lintian reports the above"; fi

unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg -x "$deb" "$unpacked"
for file in usr/bin/romwright usr/bin/romwright-cli \
            usr/share/applications/romwright.desktop \
            usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/romwright.png \
            usr/share/icons/hicolor/scalable/apps/romwright.svg \
            usr/share/doc/romwright/copyright usr/share/doc/romwright/changelog.gz \
            usr/share/metainfo/io.github.romwright.romwright.metainfo.xml \
            usr/share/man/man1/romwright.1.gz usr/share/man/man1/romwright-cli.1.gz; do
  [ -s "$unpacked/$file" ] || fail "missing $file"
done
appstreamcli validate --no-net "$unpacked/usr/share/metainfo/io.github.romwright.romwright.metainfo.xml" >/dev/null \
  || fail "metainfo does not validate"
if missing="$(ldd "$unpacked/usr/bin/romwright" | grep 'not found')"; then fail "romwright: $missing"; fi
for size in 16 24 32 48 64 128 256; do
  file "$unpacked/usr/share/icons/hicolor/${size}x${size}/apps/romwright.png" | grep -q ": PNG image data, $size x $size," \
    || fail "the ${size}x${size} icon is $(file -b "$unpacked/usr/share/icons/hicolor/${size}x${size}/apps/romwright.png")"
done
entry="$unpacked/usr/share/applications/romwright.desktop"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -q '^Keywords=.*VHDL;' "$entry" || fail "the desktop entry has no search keywords"
# The changelog of this version, compressed without a name or time stamp.
changelog="$unpacked/usr/share/doc/romwright/changelog.gz"
zcat "$changelog" | head -n 1 | grep -q "^romwright ($version) " || fail "changelog starts: $(zcat "$changelog" | head -n 1)"
[ "$(od -An -tx1 -j3 -N5 "$changelog" | tr -d ' ')" = 0000000000 ] || fail "changelog.gz holds a name or time stamp"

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
  echo "package: SKIPPED the window check and the installation (both need root)" >&2
  exit 0
fi
# Installing must not overwrite what is there: a copy installed by hand, or a
# settings file the window check below would take for one it wrote.
if dpkg-query -W -f='${Status}' romwright 2>/dev/null | grep -q 'ok installed'; then
  fail "romwright is installed already; apt-get purge romwright first"
fi
[ ! -e /usr/bin/romwright.ini ] || fail "/usr/bin/romwright.ini is there already; remove it first"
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

# The package installed for real, as a user would: apt-get resolves its
# dependencies, dpkg owns its files, and purging leaves nothing in /usr.
echo "package: installing $(basename "$deb")"
installed=1
trap 'kill "$wm" "$xvfb" 2>/dev/null; rm -rf "$unpacked"
      [ -z "${installed:-}" ] || DEBIAN_FRONTEND=noninteractive apt-get purge -y -q romwright >/dev/null 2>&1 || true' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y -q "$deb" >"$unpacked/install.log" 2>&1 \
  || fail "apt-get install failed: $(cat "$unpacked/install.log")"
owned="$(dpkg -L romwright)"
for file in /usr/bin/romwright /usr/bin/romwright-cli \
            /usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/romwright.png \
            /usr/share/icons/hicolor/scalable/apps/romwright.svg \
            /usr/share/doc/romwright/copyright /usr/share/doc/romwright/changelog.gz; do
  grep -qxF "$file" <<<"$owned" || fail "dpkg -L romwright does not list $file"
done
[ "$(/usr/bin/romwright-cli --version | head -n 1)" = "romwright-cli $version" ] \
  || fail "installed --version says '$(/usr/bin/romwright-cli --version)'"

# Root may write /usr/bin, yet an installed window keeps its settings in the
# user's configuration folder like any other user's.
home="$(mktemp -d -p "$unpacked" root-home.XXXXXX)"
(cd "$home" && exec env -i DISPLAY="$DISPLAY" HOME="$home" PATH=/usr/bin:/bin /usr/bin/romwright) \
  >"$unpacked/installed-window.log" 2>&1 &
window=$!
timeout 30 xdotool search --sync --onlyvisible --name '^Romwright memory content converter$' >/dev/null \
  || fail "the installed window did not show: $(cat "$unpacked/installed-window.log")"
wmctrl -c 'Romwright memory content converter'
for _ in $(seq 100); do kill -0 "$window" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$window" 2>/dev/null; then
  kill "$window"
  fail "the installed window did not close"
fi
if [ -e /usr/bin/romwright.ini ]; then
  rm -f /usr/bin/romwright.ini
  fail "the installed window wrote its settings beside the executable, /usr/bin/romwright.ini"
fi
settings="$home/.config/romwright/romwright.ini"
[ -f "$settings" ] || fail "the installed window saved no settings at $settings"
grep -q '^HexFileName=Select HEX File Name' "$settings" || fail "unexpected settings: $(cat "$settings")"
echo "package: installed; the installed window saved its settings in ~/.config/romwright"

DEBIAN_FRONTEND=noninteractive apt-get purge -y -q romwright >"$unpacked/purge.log" 2>&1 \
  || fail "apt-get purge failed: $(cat "$unpacked/purge.log")"
installed=
! dpkg-query -W -f='${Status}' romwright 2>/dev/null | grep -q 'ok installed' || fail "still installed after the purge"
# /usr/local is the hand-made installation's, not the package's.
left="$(find /usr -path /usr/local -prune -o -name '*romwright*' -print)"
[ -z "$left" ] || fail "left in /usr after the purge: $left"
echo "package: purged; nothing of it left in /usr"
