#!/bin/sh
# Makes romwright.ico (16, 24, 32, 48 and 256 px, 32-bit with alpha) from the
# program's artwork: the PNGs ../gui/icons/make-icons.sh renders from
# ../gui/icons/romwright.svg. Needs ImageMagick 6. Run from any folder.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
CONVERT=${CONVERT:-convert}
icons="$here/../gui/icons"
# The 256 px image stays PNG-compressed inside the icon; the small ones are
# stored as bitmaps, which every Windows version reads.
"$CONVERT" "$icons/romwright-16.png" "$icons/romwright-24.png" "$icons/romwright-32.png" \
    "$icons/romwright-48.png" "$icons/romwright-256.png" "$here/romwright.ico"
