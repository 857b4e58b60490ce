#!/bin/sh
# Makes romwright.ico (16, 32, 48 and 256 px, 32-bit with alpha) from the
# program's artwork: the drawing of ../gui/icons/make-icons.sh at 256 px.
# Needs ImageMagick 6 and the DejaVu fonts. Run from any folder.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
CONVERT=${CONVERT:-convert}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The drawing step of the artwork script, without its scaling and clean-up.
sed -n '1,/master.png$/p' "$here/../gui/icons/make-icons.sh" > "$work/draw.sh"
(cd "$work" && sh ./draw.sh)
for size in 16 32 48; do
    "$CONVERT" "$work/master.png" -filter Lanczos -resize "${size}x${size}" -strip "PNG32:$work/$size.png"
done
"$CONVERT" "$work/master.png" -strip "PNG32:$work/256.png"
# The 256 px image stays PNG-compressed inside the icon; the small ones are
# stored as bitmaps, which every Windows version reads.
"$CONVERT" "$work/16.png" "$work/32.png" "$work/48.png" "$work/256.png" "$here/romwright.ico"
