#!/bin/sh
# Renders the program icon (romwright.svg, a ROM chip, the source of every
# size) to the PNG sizes the desktop's hicolor theme, the window and the
# Windows resource (../../win32/make-icon.sh) take. The PNGs are committed, so
# a build needs no renderer. Needs rsvg-convert (librsvg2-bin). Run from any
# folder.
set -eu
cd "$(dirname "$0")"
for size in 16 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" romwright.svg --output "romwright-$size.png"
done
