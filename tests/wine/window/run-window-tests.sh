#!/usr/bin/env bash
# Drives the Windows window (romwright.exe) under Wine and Xvfb with the
# keyboard only, as a user would: the client area's size, fixed frame and
# icons, a conversion typed and started with Alt+C that must equal what the
# Linux command line writes, Enter and the letters on buttons and fields, the
# missing-file box, both file dialogs, and the settings written on close and
# read back (non-ASCII paths) at the next start.
# Also: --help and --version answer on the output; a file dropped on the
# window fills the HEX field; the result line shows its whole text in the
# size it is drawn in, conversion after conversion (window-probe.exe, built
# beside the program, looks at the window from outside).
#
# Usage: run-window-tests.sh BUILD_DIR LINUX_ROMWRIGHT_CLI
#   BUILD_DIR            mingw build folder holding src/win32/romwright.exe
#   LINUX_ROMWRIGHT_CLI  the Linux romwright-cli, the reference for the output
# Needs wine, Xvfb, openbox, xdotool, wmctrl, xwininfo and xprop (x11-utils);
# fonts-wine for the window's real font. Uses the Wine prefix $WINEPREFIX, by
# default BUILD_DIR/wineprefix (created when missing); its wineserver is
# stopped before and after the run.
# Exit status 0 when every check passed.
set -euo pipefail
export LC_ALL=C.UTF-8

usage() { echo "Usage: $0 BUILD_DIR LINUX_ROMWRIGHT_CLI" >&2; exit 2; }
[ $# -eq 2 ] || usage
build="$(cd "$1" && pwd)" || usage
cli="$(realpath "$2")"
exe="$build/src/win32/romwright.exe"
[ -f "$exe" ] || { echo "missing $exe" >&2; exit 2; }
probe_exe="$build/tests/wine/window/window-probe.exe"
[ -f "$probe_exe" ] || { echo "missing $probe_exe" >&2; exit 2; }
[ -x "$cli" ] || { echo "missing or not executable: $cli" >&2; exit 2; }
for tool in wine wineserver Xvfb openbox xdotool wmctrl xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done

title="Romwright memory content converter"
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

failures=0
pass() { echo "ok   - $*"; }
fail() {
  echo "FAIL - $*"
  failures=$((failures + 1))
  # What the screen showed, for the log's reader.
  command -v import >/dev/null && [ -n "${DISPLAY:-}" ] && import -window root "$work/failure-$failures.png" 2>/dev/null || true
}

# Z: is the Unix root in every Wine prefix.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

xvfb_pid="" wm_pid="" app_pid="" dpi_set=""
dpi_key='HKCU\Control Panel\Desktop'
# The prefix gets its default DPI back, also when a check fails on the way.
restore_dpi() {
  wineserver -k 2>/dev/null
  wine reg delete "$dpi_key" /v LogPixels /f >/dev/null 2>&1
  dpi_set=""
}
cleanup() {
  set +e
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
  [ -n "$dpi_set" ] && restore_dpi
  wineserver -k 2>/dev/null
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
}
trap cleanup EXIT

# --- Wine prefix, with the Tahoma that Wine ships, where Wine finds it ------
wineserver -k 2>/dev/null || true
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Initialising the Wine prefix $WINEPREFIX"
  wine wineboot --init >/dev/null 2>&1
  wineserver -w
fi
# Debian's Wine does not look into its own font folder, so the window font
# would fall back to a wider face; the prefix's Fonts folder is always read.
for font in /usr/share/wine/fonts/tahoma.ttf /usr/share/wine/fonts/tahomabd.ttf; do
  [ -f "$font" ] && cp -f "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
done

# --- X display and window manager -----------------------------------------
display=""
for n in $(seq 93 160); do
  if [ ! -e "/tmp/.X$n-lock" ] && [ ! -e "/tmp/.X11-unix/X$n" ]; then display=":$n"; break; fi
done
[ -n "$display" ] || { echo "no free X display" >&2; exit 1; }
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display"
# Each wait ends when what it waits for happens; its deadline only ends a
# hang, and no slow machine comes near it.
wait_until() {
  local deadline=$((SECONDS + 300))
  until "$@"; do [ "$SECONDS" -lt "$deadline" ] || return 1; sleep 0.1; done
}
wait_until xwininfo -root >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }
openbox >/dev/null 2>&1 &
wm_pid=$!
wait_until wmctrl -m >/dev/null 2>&1 || { echo "openbox did not start" >&2; exit 1; }

# --- Files, and the reference from the Linux command line ------------------
work="$build/win32-window-test"
rm -rf "$work"
# Typed paths stay ASCII: xdotool types other letters by remapping a key on
# the fly, which Wine picks up too late to be reliable. Non-ASCII paths reach
# the window through the settings file instead (second start).
data="$work/typed"
unicode="$work/Grüße Ωμέγα 漢字"
mkdir -p "$work/app" "$data" "$unicode" "$work/ref"
cp "$exe" "$work/app/romwright.exe"
ini="$work/app/romwright.ini"
# Data up to address 0x2FF: fits 1 kbyte (the fourth item), not 512 bytes.
printf '%s\r\n' \
  ':10000000000102030405060708090A0B0C0D0E0F78' \
  ':04010000DEADBEEFC3' \
  ':1002F000A5A5A5A5A5A5A5A5A5A5A5A5A5A5A55AF9' \
  ':00000001FF' > "$data/in.hex"
cp "$data/in.hex" "$unicode/in.hex"
output="$data/rom.vhd"
"$cli" --size 1k "$data/in.hex" "$work/ref/rom.vhd" >/dev/null
hex_win="$(winpath "$data/in.hex")"
vhd_win="$(winpath "$output")"
missing_win="$(winpath "$data/missing.hex")"

# --- Helpers ---------------------------------------------------------------
start_app() {
  (cd "$work/app" && exec wine romwright.exe) >/dev/null 2>&1 &
  app_pid=$!
  win="$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" | head -n1)" || true
  [ -n "$win" ] || { echo "the window did not appear" >&2; exit 1; }
  xdotool windowactivate --sync "$win" >/dev/null 2>&1 || true
  sleep 0.5
}
key() { xdotool key --clearmodifiers --delay 60 "$@"; sleep 0.3; }
type_text() { xdotool type --delay 20 -- "$1"; sleep 0.3; }
# Waits for the file $1, written whole (the window renames it into place).
wait_file() { wait_until test -f "$1"; }
windows_titled() { xdotool search --onlyvisible --name "^$title\$" 2>/dev/null || true; }
# Waits until $1 windows carry the title.
windows_are() { [ "$(windows_titled | wc -l)" -eq "$1" ]; }
wait_window_count() { wait_until windows_are "$1"; }
close_app() {
  wmctrl -c "$title"
  app_ended() { ! kill -0 "$app_pid" 2>/dev/null; }
  wait_until app_ended
  if kill -0 "$app_pid" 2>/dev/null; then fail "$1: the program did not end on close"; kill "$app_pid"; fi
  wait "$app_pid" 2>/dev/null || true
  app_pid=""
}
# converted_ok TEXT [OUTPUT]: the output appears and equals the reference.
converted_ok() {
  local out="${2:-$output}"
  if wait_file "$out" && cmp -s "$out" "$work/ref/rom.vhd"; then pass "$1"
  else fail "$1: output missing or not byte for byte the Linux command line's"; fi
  rm -f "$out"
}
probe() { wine "$probe_exe" "$@" 2>&1 | tr -d '\r'; }
# wait_text CLASS INDEX TEXT: waits for the control to show
# TEXT. The window takes keys in order, so once a key's effect shows, every
# key sent before it has been handled too.
shows_text() { [ "$(probe text "$title" "$1" "$2")" = "$3" ]; }
wait_text() { wait_until shows_text "$@"; }
# result_fits WHAT: the result line shows its whole text inside the label and
# the client area, in the size it is drawn in.
result_fits() {
  local seen
  # pipefail: the probe's own status.
  if seen="$(probe result-fits "$title" Tahoma)"; then pass "$1"; else fail "$1: $seen"; fi
}
# Settings file content, line ends aside.
ini_text() { printf '[Layout]\nHexFileName=%s\nVHDLFileName=%s\nMemorySize=%s' "$1" "$2" "$3"; }
check_ini() {
  if [ -f "$ini" ] && [ "$(tr -d '\r' < "$ini")" = "$(ini_text "$@")" ]; then
    pass "closing writes the three settings beside the program"
  else
    fail "settings file after close:"
    if [ -f "$ini" ]; then sed 's/^/    /' "$ini"; fi
  fi
}

# --- --help and --version: answered on the output, no window --------------
# The version's licence lines are the command line's, after the program's name.
version_out="$(cd "$work/app" && timeout 60 wine romwright.exe --version 2>/dev/null | tr -d '\r')" || true
cli_version="$("$cli" --version)"
expected_version="romwright ${cli_version#romwright-cli }"
if [ "$version_out" = "$expected_version" ]; then pass "--version prints the version and the licence, and ends"
else fail "--version printed:"; sed 's/^/    /' <<<"$version_out"; fi
help_out="$(cd "$work/app" && timeout 60 wine romwright.exe --help 2>/dev/null | tr -d '\r')" || true
if [ "$(head -n1 <<<"$help_out")" = "Usage: romwright [--help | --version]" ]; then pass "--help prints the usage, and ends"
else fail "--help printed:"; sed 's/^/    /' <<<"$help_out"; fi
[ -z "$(windows_titled)" ] || fail "--help or --version left a window open"
[ ! -e "$ini" ] || fail "--help or --version wrote the settings file"

# --- First start: no settings file ----------------------------------------
start_app
geometry="$(xwininfo -id "$win")"
width="$(sed -n 's/^ *Width: //p' <<<"$geometry")"
height="$(sed -n 's/^ *Height: //p' <<<"$geometry")"
if [ "$width" = 707 ] && [ "$height" = 121 ]; then pass "client area is 707 x 121"
else fail "client area is $width x $height, not 707 x 121"; fi
# What Wine tells the window manager: a fixed size, and of the title-bar
# functions (Motif hints) minimize but neither resize (2) nor maximize (16).
hints="$(xprop -id "$win" WM_NORMAL_HINTS _MOTIF_WM_HINTS)"
functions="$(sed -n 's/^_MOTIF_WM_HINTS.* = [^,]*, *\([^,]*\),.*/\1/p' <<<"$hints")"
if grep -q "minimum size: 707 by 121" <<<"$hints" && grep -q "maximum size: 707 by 121" <<<"$hints" &&
   [ -n "$functions" ] && (( (functions & 0x12) == 0 && (functions & 0x8) != 0 )); then
  pass "fixed size; minimize offered, resize and maximize not"
else
  fail "size or title-bar functions:"; sed 's/^/    /' <<<"$hints"
fi
# Its large and small icons reach the window manager (they are set once the
# window is shown).
icons="$(xprop -id "$win" _NET_WM_ICON | grep -o 'Icon ([0-9]* x [0-9]*)' | sort -u)"
if grep -q "Icon (32 x 32)" <<<"$icons" && grep -q "Icon (16 x 16)" <<<"$icons"; then
  pass "the window carries its 32 and 16 pixel icons"
else
  fail "window icons: $(echo $icons)"
fi

# Focus starts on "Select Hex File"; Tab enters the input field with its text
# selected, so typing replaces it. Alt+C in a field with a missing file.
key Tab
type_text "$missing_win"
key alt+c
if wait_window_count 2; then
  pass "Alt+C from a field with a missing input shows the message box"
  key Return
  if wait_window_count 1; then pass "Enter dismisses the message box"; else fail "the message box stayed open"; fi
else
  fail "no message box for a missing input file"
fi
[ ! -e "$output" ] || fail "a missing input wrote an output"

# Alt+C clicked Convert, which took the focus, and got it back after the box.
# Shift+Tab three times reaches the input field again.
key shift+Tab shift+Tab shift+Tab
type_text "$hex_win"
key Tab Tab
type_text "$vhd_win"
key Return
type_text x
wait_text Edit 1 "${vhd_win}x" || fail "the VHDL field did not show a key typed after Enter"
key BackSpace
if [ -e "$output" ]; then fail "Enter in a path field pressed a button"; rm -f "$output"
else pass "Enter in a path field presses no button"; fi

# To the memory size list; the fourth item, "1 kbyte", by the arrow keys.
key Tab Tab Home Down Down Down
key Return
key Up
wait_text ComboBox 0 "512 bytes" || fail "the memory size list did not take Up after Enter"
key Down
if [ -e "$output" ]; then fail "Enter in the memory size list pressed a button"; rm -f "$output"
else pass "Enter in the memory size list presses no button"; fi
key alt+c
converted_ok "Alt+C from the list converts typed paths as the Linux command line does"
result_fits "the result line shows its whole text (first written run)"

# Convert has the focus now: its letter alone presses it, and so does Enter.
key c
converted_ok "the letter C on the focused Convert button converts"
result_fits "the result line shows its whole text (second written run)"
key Return
converted_ok "Enter on the focused Convert button converts"
result_fits "the result line shows its whole text (third written run)"

# A too-small memory writes nothing: "512 bytes" is one item up.
key Tab Up
key alt+c
wait_text Static -1 "Memory size 512 bytes is too small. Max addr is 767." ||
  fail "the result line does not say the memory is too small: $(probe text "$title" Static -1)"
if [ -e "$output" ]; then fail "a too-small memory wrote an output"; rm -f "$output"
else pass "a too-small memory writes nothing"; fi
key Tab Down

# The file dialogs, by Alt+H and Alt+V: a cancelled one changes nothing, an
# accepted one fills its field (the save dialog's name gains ".vhd").
other_active() {
  local active
  active="$(xdotool getactivewindow 2>/dev/null || true)"
  [ -n "$active" ] && [ "$active" != "$win" ]
}
main_active() { [ "$(xdotool getactivewindow 2>/dev/null || true)" = "$win" ]; }
dialog_opens() { wait_until other_active; }
dialog_closes() { wait_until main_active; }
# Another input, so that the output shows which input the field named.
other_win="$(winpath "$data/other.hex")"
head -n 2 "$data/in.hex" > "$data/other.hex"
printf ':00000001FF\r\n' >> "$data/other.hex"
picked="$data/picked"
"$cli" --size 1k "$data/other.hex" "$work/ref/picked.vhd" >/dev/null
key alt+v
if dialog_opens; then
  sleep 1
  key Escape
  dialog_closes || fail "the save dialog did not close on Escape"
  key alt+c
  converted_ok "a cancelled save dialog leaves the output field as it was"
  key alt+h
  if dialog_opens; then
    sleep 1
    type_text "$other_win"
    key Return
    dialog_closes || fail "the open dialog did not accept a typed name"
  else
    fail "Alt+H opened no dialog"
  fi
  key alt+v
  if dialog_opens; then
    sleep 1
    type_text "$(winpath "$picked")"
    key Return
    dialog_closes || fail "the save dialog did not accept a typed name"
  else
    fail "the second Alt+V opened no dialog"
  fi
  key alt+c
  if wait_file "$picked.vhd" && cmp -s "$picked.vhd" "$work/ref/picked.vhd"; then
    pass "names accepted in the dialogs fill the fields, the output name with .vhd added"
  else
    fail "after accepting names in both dialogs no byte-exact $picked.vhd"
  fi
else
  fail "Alt+V opened no dialog"
fi

[ ! -e "$ini" ] || fail "the settings file exists before the window closed"
close_app "first start"
check_ini "$other_win" "$(winpath "$picked.vhd")" 3

# --- Second start: non-ASCII paths from the settings, Alt+C at once -------
# The first button has the focus; the paths and the size come from the file.
uni_hex="$(winpath "$unicode/in.hex")"
uni_vhd="$(winpath "$unicode/rom.vhd")"
ini_text "$uni_hex" "$uni_vhd" 3 > "$ini"
start_app
key alt+c
converted_ok "after a restart Alt+C converts the remembered non-ASCII paths" "$unicode/rom.vhd"
close_app "second start"
check_ini "$uni_hex" "$uni_vhd" 3

# --- Third start: drops, and the longest result line, run after run -------
# Data up to 0x7FFF in 32 kbytes: the longest text a written run shows.
printf '%s\r\n' ':01000000AA55' ':017FFF00AAD7' ':00000001FF' > "$data/longest.hex"
mkdir -p "$work/ref/longest"
"$cli" --size 32k "$data/longest.hex" "$work/ref/longest/rom.vhd" >/dev/null
longest_win="$(winpath "$data/longest.hex")"
ini_text "$hex_win" "$vhd_win" 8 > "$ini"
start_app
hex_field() { probe text "$title" Edit 0; }
# DROP... / field afterwards
drops=(
  "$longest_win|$longest_win"
  "$longest_win;$hex_win|$longest_win"
  "$(winpath "$data")|$longest_win"
  "$hex_win;$longest_win|$longest_win"
)
for row in "${drops[@]}"; do
  IFS=';' read -r -a dropped <<<"${row%%|*}"
  probe drop "$title" "${dropped[@]}" >/dev/null
  field="$(hex_field)"
  if [ "$field" = "${row##*|}" ]; then pass "dropping ${#dropped[@]} item(s) (${dropped[0]##*\\}) leaves the HEX field at ${field##*\\}"
  else fail "after dropping ${dropped[*]} the HEX field holds $field, not ${row##*|}"; fi
done
for run in 1 2 3 4; do
  key alt+c
  if wait_file "$output" && cmp -s "$output" "$work/ref/longest/rom.vhd"; then :
  else fail "run $run of the dropped input: output missing or not the Linux command line's"; fi
  rm -f "$output"
  result_fits "the longest result line shows whole (written run $run)"
done
close_app "third start"
check_ini "$longest_win" "$vhd_win" 8

# --- Fourth start at 144 dpi: the window scales itself by 1.5 -------------
wine reg add "$dpi_key" /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
dpi_set=1
wineserver -k 2>/dev/null || true
start_app
geometry="$(xwininfo -id "$win")"
width="$(sed -n 's/^ *Width: //p' <<<"$geometry")"
height="$(sed -n 's/^ *Height: //p' <<<"$geometry")"
if [ "$width" = 1061 ] && [ "$height" = 182 ]; then pass "at 144 dpi the client area is 1061 x 182"
else fail "at 144 dpi the client area is $width x $height, not 1061 x 182"; fi
for run in 1 2; do
  key alt+c
  wait_file "$output" || fail "no output at 144 dpi (run $run)"
  rm -f "$output"
  result_fits "at 144 dpi the longest result line shows whole (written run $run)"
done
close_app "start at 144 dpi"
restore_dpi

if [ "$failures" -ne 0 ]; then echo "$failures window check(s) failed"; exit 1; fi
echo "All window checks passed"
