#!/usr/bin/env bash
# The Win32 window's start under Wine against a bare Win32 window's
# (bench/barewin.c: one window of the same size with one button), each timed
# by bench/mapwait.c from the start of `wine PROGRAM` until the window
# manager maps its frame. The two programs start in turn, RUNS times each
# (default 11), under one Wine prefix whose server stays up between starts;
# printed as a Markdown table: the medians and the median of the per-pair
# ratios. Target: a median ratio of at most 1.25.
# Builds the two helpers, not the window: usage:
#   bench/window-start-wine.sh [MINGW_BUILD_DIR]   (default build-windows)
# The window starts without a settings file beside it, as on a first start.
# Uses $WINEPREFIX, by default MINGW_BUILD_DIR/wineprefix (created when
# missing). Needs gcc with libx11-dev, the mingw-w64 C compiler, wine, Xvfb
# and openbox. Exits 1 when the target is missed.
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(realpath "${1:-$repo/build-windows}")
runs=${RUNS:-11}
target=1.25
exe="$build/src/win32/romwright.exe"
[[ -f $exe ]] || { echo "romwright.exe not found at $exe (cross-build it first)" >&2; exit 2; }
for tool in gcc x86_64-w64-mingw32-gcc wine wineserver Xvfb openbox xwininfo; do
  command -v "$tool" >/dev/null || { echo "$tool missing" >&2; exit 2; }
done

export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
work=$(mktemp -d "${TMPDIR:-/tmp}/romwright-window-start.XXXXXX")
xvfb_pid="" wm_pid=""
cleanup() {
  set +e
  wineserver -k 2>/dev/null
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

gcc -O2 -o "$work/mapwait" "$repo/bench/mapwait.c" -lX11
x86_64-w64-mingw32-gcc -O2 -municode -mwindows -static "$repo/bench/barewin.c" -o "$work/barewin.exe"
mkdir "$work/app"
cp "$exe" "$work/app/romwright.exe"

if [[ ! -f $WINEPREFIX/system.reg ]]; then
  wine wineboot --init >/dev/null 2>&1
  wineserver -w
fi
# The window's own font, where Debian's Wine does not look for it.
for font in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf; do
  [[ -f $font ]] && cp -f "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
done

display=""
for n in $(seq 93 160); do
  if [[ ! -e /tmp/.X$n-lock && ! -e /tmp/.X11-unix/X$n ]]; then display=":$n"; break; fi
done
[[ -n $display ]] || { echo "no free X display" >&2; exit 2; }
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
wm_pid=$!
sleep 1

# One server for every start, its services up before the first: a start then
# costs what the program does, not what Wine does once.
wineserver -p >/dev/null 2>&1 </dev/null
wine wineboot >/dev/null 2>&1 </dev/null

start() { (cd "$(dirname "$1")" && "$work/mapwait" wine "$1"); }
# A start each, untimed: the first start of each loads files from the disk,
# and the very first one waits for Wine's desktop (mapwait may give up).
start "$work/barewin.exe" >/dev/null 2>&1 || true
start "$work/app/romwright.exe" >/dev/null 2>&1 || true
bare=() window=() ratios=()
for _ in $(seq "$runs"); do
  b=$(start "$work/barewin.exe")
  w=$(start "$work/app/romwright.exe")
  bare+=("$b") window+=("$w")
  ratios+=("$(awk -v w="$w" -v b="$b" 'BEGIN { printf "%.3f", w / b }')")
done

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio=$(median "${ratios[@]}")
echo "| Start under Wine ($runs each, in turn) | median ms |"
echo "|---|---|"
echo "| bare Win32 window (bench/barewin.c) | $(median "${bare[@]}") |"
echo "| romwright.exe | $(median "${window[@]}") |"
echo "| median ratio of the pairs (target <= $target) | $ratio |"
echo "ratios: ${ratios[*]}" >&2
awk -v r="$ratio" -v t="$target" 'BEGIN { exit !(r <= t) }' || { echo "missed: $ratio > $target" >&2; exit 1; }
