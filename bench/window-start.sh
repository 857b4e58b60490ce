#!/usr/bin/env bash
# The Qt window's start against a bare Qt window (bench/bareqt.cpp): the
# milliseconds from the start of the process until its window is mapped
# (bench/mapwait.c), under Xvfb with openbox. The two programs start in turn,
# RUNS times each (default 11) after one start of each to warm the caches;
# the median of the per-pair ratios is the figure (single starts spread
# widely on a shared machine). Target: at most 1.25x the bare window.
# Builds the two tools, not the window: usage:
#   bench/window-start.sh [PATH_TO_ROMWRIGHT]   (default build/src/gui/romwright)
# Needs Xvfb, openbox, gcc with libx11-dev, g++ with Qt 6 Widgets.
# Exits 1 when the target is missed.
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
window=${1:-$repo/build/src/gui/romwright}
runs=${RUNS:-11}
target=1.25
[[ -x $window ]] && window=$(realpath "$window") || { echo "romwright not found at $window" >&2; exit 2; }
for tool in Xvfb openbox gcc g++ pkg-config; do
    command -v "$tool" >/dev/null || { echo "$tool missing" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/romwright-window-start.XXXXXX")
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

gcc -O2 -o "$work/mapwait" "$repo/bench/mapwait.c" -lX11
# shellcheck disable=SC2046
g++ -O2 -fPIC -o "$work/bareqt" "$repo/bench/bareqt.cpp" $(pkg-config --cflags --libs Qt6Widgets)

display=90
while [[ -e /tmp/.X11-unix/X$display || -e /tmp/.X$display-lock ]]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$display ]] && break; sleep 0.1; done
export DISPLAY=":$display"
# A user of its own: no settings or Qt state of the machine's user, the same for both.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME"
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

"$work/mapwait" "$window" >/dev/null
"$work/mapwait" "$work/bareqt" >/dev/null
: >"$work/pairs"
for ((i = 0; i < runs; i++)); do
    w=$("$work/mapwait" "$window")
    b=$("$work/mapwait" "$work/bareqt")
    echo "$w $b" >>"$work/pairs"
done

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
window_ms=$(cut -d' ' -f1 "$work/pairs" | median)
bare_ms=$(cut -d' ' -f2 "$work/pairs" | median)
ratio=$(awk '{ printf "%.3f\n", $1 / $2 }' "$work/pairs" | median)

echo "| Starts | romwright (median) | bare Qt window (median) | Median ratio | Target |"
echo "|---|---|---|---|---|"
echo "| $runs each, in turn | $window_ms ms | $bare_ms ms | ${ratio}x | <= ${target}x |"
awk -v r="$ratio" -v t="$target" 'BEGIN { exit !(r <= t) }' || { echo "window start: ${ratio}x over ${target}x" >&2; exit 1; }
