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
[ "$("$cli" --version)" = "romwright-cli $version" ] || fail "--version says '$("$cli" --version)'"

# The same conversion as the built program, byte for byte.
work="$unpacked/work"
mkdir -p "$work/reference"
"$cli" --size 256 "$root/examples/sample.hex" "$work/rom.vhd" >"$work/stdout"
"$build/src/cli/romwright-cli" --size 256 "$root/examples/sample.hex" "$work/reference/rom.vhd" >/dev/null
cmp "$work/rom.vhd" "$work/reference/rom.vhd" || fail "unpacked romwright-cli writes other text"
grep -q '^Done! Max used addr is ' "$work/stdout" || fail "unexpected result: $(cat "$work/stdout")"
echo "package: $(basename "$deb") unpacked and run: $(cat "$work/stdout")"
