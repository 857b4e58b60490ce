#!/bin/sh
# Draws the program icon (a ROM chip) once at 256 px and scales it down to
# the sizes the window, the desktop and the Windows resource use.
# Needs ImageMagick 6 and the DejaVu fonts. Run from any folder.
set -eu
cd "$(dirname "$0")"
CONVERT=${CONVERT:-convert}
FONT=${ICON_FONT:-DejaVu-Sans-Bold}

"$CONVERT" -size 256x256 xc:none \
    -fill '#c9ced6' -stroke '#8c939e' -strokewidth 3 \
    -draw 'roundrectangle 18,50 70,72 4,4'   -draw 'roundrectangle 186,50 238,72 4,4' \
    -draw 'roundrectangle 18,98 70,120 4,4'  -draw 'roundrectangle 186,98 238,120 4,4' \
    -draw 'roundrectangle 18,146 70,168 4,4' -draw 'roundrectangle 186,146 238,168 4,4' \
    -draw 'roundrectangle 18,194 70,216 4,4' -draw 'roundrectangle 186,194 238,216 4,4' \
    \( -size 256x256 xc:none \
       -fill '#262b33' -stroke '#4f5866' -strokewidth 5 \
       -draw 'roundrectangle 52,18 204,240 16,16' \
       \( -size 256x256 xc:none -fill black -draw 'circle 128,18 128,38' \) \
       -compose DstOut -composite \) \
    -compose Over -composite \
    -fill '#7d8796' -stroke none -draw 'circle 76,54 76,63' \
    -fill '#f2b134' -draw 'roundrectangle 74,176 182,190 5,5' \
    -font "$FONT" -pointsize 50 -fill '#eef2f7' -gravity center -annotate +0+4 'ROM' \
    master.png

for size in 32 48 64 128; do
    "$CONVERT" master.png -filter Lanczos -resize "${size}x${size}" -strip \
        -define png:exclude-chunks=date,time "PNG32:romwright-$size.png"
done
"$CONVERT" romwright-32.png romwright-48.png romwright-64.png romwright-128.png romwright.ico
rm -f master.png
