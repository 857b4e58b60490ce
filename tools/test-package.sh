#!/usr/bin/env bash
# Builds the two Debian packages, romwright-cli and romwright, from a release
# build and checks them: lintian --pedantic, their dependencies and files,
# that a plain cmake --install leaves the Debian-only files out, then
# installs romwright-cli alone into a scratch root with dpkg --root, runs it,
# and installs the window on top. Nothing is installed on the system itself:
# a copy installed there already stays as it is. Run as root, it also starts
# the window under Xvfb, in a private mount and network namespace.
# Usage: tools/test-package.sh [BUILD_DIR]   (default: build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
scratch="$build/package-check"
echo "package: builds romwright-cli and romwright .deb in $build and checks them in $scratch;" \
     "about a minute beyond the build"

fail() { echo "package: $*" >&2; exit 1; }

cmake --build "$build" --target package
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
arch="$(dpkg --print-architecture)"
cli_deb="$build/romwright-cli_${version}_$arch.deb"
window_deb="$build/romwright_${version}_$arch.deb"
for deb in "$cli_deb" "$window_deb"; do [ -f "$deb" ] || fail "no package at $deb"; done
rm -rf "$scratch"
mkdir -p "$scratch"

# The command line's package is what a build machine installs: no Qt, no fonts.
field() { dpkg-deb -f "$1" "$2"; }
has() { grep -qE "(^|, )$2( |,|$)" <<<"$1"; }
depends="$(field "$cli_deb" Depends)"
has "$depends" libc6 || fail "romwright-cli: Depends lacks libc6: $depends"
if grep -qiE 'qt|font' <<<"$depends"; then fail "romwright-cli depends on the window's libraries: $depends"; fi
depends="$(field "$window_deb" Depends)"
has "$depends" "romwright-cli \\(= $version\\)" || fail "romwright: Depends lacks romwright-cli (= $version): $depends"
has "$depends" libqt6widgets6 || fail "romwright: Depends lacks libqt6widgets6: $depends"
has "$depends" fonts-wine && fail "romwright: fonts-wine is a Depends, not a Recommends"
[ "$(field "$window_deb" Recommends)" = fonts-wine ] || fail "romwright: Recommends is '$(field "$window_deb" Recommends)'"
for deb in "$cli_deb" "$window_deb"; do
  [ "$(field "$deb" Homepage)" = https://github.com/romwright/romwright ] || fail "$deb: Homepage '$(field "$deb" Homepage)'"
  field "$deb" Maintainer | grep -qvE 'example|noreply|invalid' || fail "$deb: placeholder Maintainer '$(field "$deb" Maintainer)'"
done

# Debian's checks, every level --pedantic and -I show; no override hides one.
lintian_out="$(lintian --pedantic -I --tag-display-limit 0 "$cli_deb" "$window_deb" 2>&1)" || true
if grep -E '^[EWIPX]: ' <<<"$lintian_out"; then fail "lintian reports the above"; fi

# A plain installation, as into /usr/local, carries no Debian-only file.
DESTDIR="$scratch/plain" cmake --install "$build" --prefix /usr/local >/dev/null
[ -x "$scratch/plain/usr/local/bin/romwright-cli" ] || fail "cmake --install left out romwright-cli"
if debian_only="$(find "$scratch/plain" -path '*/share/doc*' -o -path '*lintian*' -o -name 'changelog*' | grep .)"; then
  fail "cmake --install installs Debian-only files: $debian_only"
fi

# Each package unpacked: its files, and the window's files in its own.
for pair in "cli:$cli_deb" "window:$window_deb"; do
  dpkg -x "${pair#*:}" "$scratch/unpacked-${pair%%:*}"
done
files_of() {
  case $1 in
    cli) echo usr/bin/romwright-cli usr/share/man/man1/romwright-cli.1.gz \
              usr/share/doc/romwright-cli/copyright usr/share/doc/romwright-cli/changelog.gz ;;
    window) echo usr/bin/romwright usr/share/applications/romwright.desktop \
                 usr/share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/romwright.png \
                 usr/share/icons/hicolor/scalable/apps/romwright.svg \
                 usr/share/doc/romwright/copyright usr/share/doc/romwright/changelog.gz \
                 usr/share/metainfo/io.github.romwright.romwright.metainfo.xml usr/share/man/man1/romwright.1.gz ;;
  esac
}
for package in cli window; do
  for file in $(files_of $package); do [ -s "$scratch/unpacked-$package/$file" ] || fail "$package: missing $file"; done
  # The changelog of this version, compressed without a name or time stamp.
  changelog="$(find "$scratch/unpacked-$package/usr/share/doc" -name changelog.gz)"
  zcat "$changelog" | head -n 1 | grep -q "^romwright ($version) " || fail "changelog starts: $(zcat "$changelog" | head -n 1)"
  [ "$(od -An -tx1 -j3 -N5 "$changelog" | tr -d ' ')" = 0000000000 ] || fail "$changelog holds a name or time stamp"
  grep -q '^License: Expat' "$scratch/unpacked-$package/usr/share/doc/"*/copyright || fail "no machine-readable copyright file"
done
[ "$(find "$scratch/unpacked-cli" -type f | wc -l)" -eq "$(files_of cli | wc -w)" ] \
  || fail "romwright-cli holds more: $(find "$scratch/unpacked-cli" -type f)"
window="$scratch/unpacked-window"
[ ! -e "$window/usr/bin/romwright-cli" ] || fail "romwright carries romwright-cli too"
metainfo="$window/usr/share/metainfo/io.github.romwright.romwright.metainfo.xml"
appstreamcli validate --no-net "$metainfo" >/dev/null || fail "metainfo does not validate"
grep -q '<screenshot type="default">' "$metainfo" || fail "metainfo has no screenshot"
for size in 16 24 32 48 64 128 256; do
  icon="$window/usr/share/icons/hicolor/${size}x${size}/apps/romwright.png"
  file "$icon" | grep -q ": PNG image data, $size x $size," || fail "the ${size}x${size} icon is $(file -b "$icon")"
done
desktop-file-validate "$window/usr/share/applications/romwright.desktop" || fail "the desktop entry does not validate"
grep -q '^Keywords=.*VHDL;' "$window/usr/share/applications/romwright.desktop" || fail "the desktop entry has no search keywords"
if missing="$(ldd "$window/usr/bin/romwright" | grep 'not found')"; then fail "romwright: $missing"; fi

# The packages installed into a scratch root whose dpkg database is this
# system's without any romwright: the libraries they depend on are the
# system's, the packages' files go into the scratch root alone.
sroot="$scratch/root"
mkdir -p "$sroot/var/lib/dpkg/info" "$sroot/var/lib/dpkg/updates" "$sroot/var/log"
touch "$sroot/var/lib/dpkg/available"
awk -v RS= -v ORS='\n\n' '!/(^|\n)Package: romwright(-cli)?\n/' /var/lib/dpkg/status >"$sroot/var/lib/dpkg/status"
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(unshare --map-root-user)
dpkg_scratch() { "${as_root[@]}" dpkg --root="$sroot" --log="$sroot/var/log/dpkg.log" "$@"; }

# The window alone is refused: it needs romwright-cli.
if dpkg_scratch -i "$window_deb" >"$scratch/window-alone.log" 2>&1; then fail "romwright installed without romwright-cli"; fi
grep -q 'depends on romwright-cli' "$scratch/window-alone.log" || fail "romwright alone: $(cat "$scratch/window-alone.log")"
dpkg_scratch --purge romwright >/dev/null 2>&1

dpkg_scratch -i "$cli_deb" >"$scratch/install-cli.log" 2>&1 || fail "dpkg -i romwright-cli: $(cat "$scratch/install-cli.log")"
owned="$(dpkg_scratch -L romwright-cli)"
for file in $(files_of cli); do grep -qxF "/$file" <<<"$owned" || fail "dpkg -L romwright-cli does not list /$file"; done
cli="$sroot/usr/bin/romwright-cli"
if ldd "$cli" | grep -iE 'qt|fontconfig|not found'; then fail "installed romwright-cli needs the above"; fi
[ "$("$cli" --version | head -n 1)" = "romwright-cli $version" ] || fail "--version says '$("$cli" --version)'"
# The same conversion as the built program, byte for byte.
mkdir -p "$scratch/run/reference"
"$cli" --size 256 "$root/examples/sample.hex" "$scratch/run/rom.vhd" >"$scratch/run/stdout"
"$build/src/cli/romwright-cli" --size 256 "$root/examples/sample.hex" "$scratch/run/reference/rom.vhd" >/dev/null
cmp "$scratch/run/rom.vhd" "$scratch/run/reference/rom.vhd" || fail "installed romwright-cli writes other text"
grep -q '^Done! Max used addr is ' "$scratch/run/stdout" || fail "unexpected result: $(cat "$scratch/run/stdout")"
echo "package: romwright-cli installed alone into $sroot and run: $(cat "$scratch/run/stdout")"

dpkg_scratch -i "$window_deb" >"$scratch/install-window.log" 2>&1 || fail "dpkg -i romwright: $(cat "$scratch/install-window.log")"
owned="$(dpkg_scratch -L romwright)"
for file in $(files_of window); do grep -qxF "/$file" <<<"$owned" || fail "dpkg -L romwright does not list /$file"; done
echo "package: romwright installed on top of it"

# The window, started by an ordinary user from a folder that user cannot
# write, as from /usr/bin, and by root from /usr/bin itself: either way it
# saves its settings in the user's configuration folder, which the first save
# creates. Needs root for the namespace and to become that user, and Xvfb with
# a window manager to close the window as a user does. The namespace's own
# /tmp holds the display's socket and the homes; its /usr/bin shows the
# installed window over the system's programs, and takes any write itself.
if [ "$(id -u)" -ne 0 ]; then
  echo "package: SKIPPED the window check (needs root)" >&2
  exit 0
fi
for tool in Xvfb openbox xdotool wmctrl setpriv; do
  command -v "$tool" >/dev/null || fail "window check needs $tool"
done
export sroot scratch
unshare --mount --net --propagation private bash -euo pipefail -c '
fail() { echo "package: $*" >&2; exit 1; }
# The scratch root stays in reach when the build folder is under the /tmp
# hidden next: through a mount of its own on a tmpfs over /mnt.
mount -t tmpfs tmpfs /mnt
mkdir /mnt/root
mount --bind "$sroot" /mnt/root
sroot=/mnt/root
mount -t tmpfs -o mode=1777 tmpfs /tmp
Xvfb :99 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
# Each wait below ends when what it waits for happens; its deadline only
# ends a hang, and no slow machine comes near it.
deadline=$((SECONDS + 300))
until [ -e /tmp/.X11-unix/X99 ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "Xvfb did not start"
  sleep 0.1
done
export DISPLAY=:99
openbox >/dev/null 2>&1 &
trap "kill $! $xvfb 2>/dev/null" EXIT
until wmctrl -m >/dev/null 2>&1; do
  [ "$SECONDS" -lt "$deadline" ] || fail "openbox did not start"
  sleep 0.1
done
title="Romwright memory content converter"
# run_window HOME LOG COMMAND...: shows the window, closes it, checks the settings.
run_window() {
  local home=$1 log=$2
  shift 2
  "$@" >"$log" 2>&1 &
  local window=$!
  timeout 300 xdotool search --sync --onlyvisible --name "^$title\$" >/dev/null \
    || fail "the window did not show: $(cat "$log")"
  wmctrl -c "$title"
  local deadline=$((SECONDS + 300))
  while kill -0 "$window" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.1; done
  if kill -0 "$window" 2>/dev/null; then kill "$window"; fail "the window did not close: $(cat "$log")"; fi
  local settings="$home/.config/romwright/romwright.ini"
  [ -f "$settings" ] || fail "no settings saved at $settings"
  grep -q "^HexFileName=Select HEX File Name" "$settings" || fail "unexpected settings: $(cat "$settings")"
}

home=/tmp/nobody
mkdir -m 700 "$home" && chown 65534:65534 "$home"
run_window "$home" /tmp/unpacked.log env -i DISPLAY=$DISPLAY HOME="$home" PATH=/usr/bin:/bin \
  setpriv --reuid=65534 --regid=65534 --clear-groups "$sroot/usr/bin/romwright"
[ ! -e "$sroot/usr/bin/romwright.ini" ] || fail "settings written beside the executable"
echo "package: the window run by another user saved its settings in ~/.config/romwright"

mkdir /tmp/upper /tmp/work
mount -t overlay overlay -o "lowerdir=$sroot/usr/bin:/usr/bin,upperdir=/tmp/upper,workdir=/tmp/work" /usr/bin
home=/tmp/root-home
mkdir -m 700 "$home"
run_window "$home" /tmp/installed.log env -i DISPLAY=$DISPLAY HOME="$home" PATH=/usr/bin:/bin /usr/bin/romwright
[ ! -e /tmp/upper/romwright.ini ] || fail "the window run by root wrote its settings beside /usr/bin/romwright"
echo "package: the window run by root from /usr/bin saved its settings in ~/.config/romwright"
'
