#!/usr/bin/env bash
# romwright-cli.exe under Wine against the Linux romwright-cli on the same
# inputs: the bytes written, the exit status and the messages must agree.
# Paths that are not ASCII, and output paths with forward slashes, are what
# the Windows program must take like any other.
#   test-cli.sh WINDOWS_EXE LINUX_CLI WORK_FOLDER
# Wine comes from $WINE (default wine64) with the caller's WINEPREFIX.
set -uo pipefail
exe="$1" linux_cli="$2" work="$3"
wine="${WINE:-wine64}"

rm -rf "$work"
L="$work/linux" W="$work/windows"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The same inputs in both trees.
for tree in "$L" "$W"; do
  mkdir -p "$tree/Grüße" "$tree/日本" "$tree/sub" "$tree/out dir"
  printf ':10010000214601360121470136007EFE09D2190140\r\n:100110002146017E17C20001FF5F16002148011928\r\n:00000001FF\r\n' >"$tree/in.hex"
  cp "$tree/in.hex" "$tree/Grüße/in.hex"
  printf ':0100800041BE\n' >"$tree/big.hex"
  printf ':01000000ZZBE\n' >"$tree/bad.hex"
  printf ':02000000414200\n:023FFE00434400\n\032:0140000045BE\n' >"$tree/日本/データ.hex"
  : >"$tree/empty.hex"
  printf ':0100000041BE\r' >"$tree/cr.hex"
  cp "$tree/in.hex" "$tree/日本/same.vhd"
  mkdir -p "$tree/folder.vhd"
done

# Windows paths beside the Linux ones: @ stands for the tree's absolute path,
# given to Windows as Z:/... or Z:\... (Wine's drive for the Unix root).
wslash="Z:$W"
wback="Z:${W//\//\\}"

# options (--size first) | Windows input | Windows output | Linux input | Linux output | how stderr is compared
rows=(
  "512|in.hex|rom.vhd|in.hex|rom.vhd|="
  "512|Grüße\\in.hex|日本/rom_a.vhd|Grüße/in.hex|日本/rom_a.vhd|="
  "1k|Grüße\\in.hex|sub/rom_b.vhd|Grüße/in.hex|sub/rom_b.vhd|="
  "16k|日本\\データ.hex|日本\\rom_c.vhd|日本/データ.hex|日本/rom_c.vhd|="
  "32k|@\\big.hex|@/sub/Boot_1.vhd|@/big.hex|@/sub/Boot_1.vhd|="
  "2k|@/Grüße/in.hex|@\\out dir\\rom_d.vhd|@/Grüße/in.hex|@/out dir/rom_d.vhd|="
  "128|empty.hex|Grüße/rom_e.vhd|empty.hex|Grüße/rom_e.vhd|="
  "128|big.hex|sub/small.vhd|big.hex|sub/small.vhd|="
  "128|Grüße\\nix.hex|sub/rom_f.vhd|Grüße/nix.hex|sub/rom_f.vhd|="
  "128|bad.hex|日本/bad.vhd|bad.hex|日本/bad.vhd|="
  "128|cr.hex|sub/cr.vhd|cr.hex|sub/cr.vhd|="
  "128|in.hex|sub/rom|in.hex|sub/rom|="
  "128|in.hex|Grüße/Straße.vhd|in.hex|Grüße/Straße.vhd|="
  "512|in.hex|no/such/rom_g.vhd|in.hex|no/such/rom_g.vhd|^"
  "512|in.hex|folder.vhd|in.hex|folder.vhd|="
  "512|sub|sub/rom_h.vhd|sub|sub/rom_h.vhd|="
  "512|日本\\same.vhd|日本/same.vhd|日本/same.vhd|日本/same.vhd|="
  "1k|Grüße\\in.hex|rom.vhd|Grüße/in.hex|rom.vhd|="
  "auto --style sync --fill 0xFF|日本\\データ.hex|日本/sync_a.vhd|日本/データ.hex|日本/sync_a.vhd|="
  "256 --base 0x100 --extended --entity flow_rom|in.hex|sub/flow_b.vhd|in.hex|sub/flow_b.vhd|="
  "512 --entity Grüße_rom|in.hex|sub/flow_e.vhd|in.hex|sub/flow_e.vhd|="
  "auto --strict|日本\\データ.hex|sub/strict_c.vhd|日本/データ.hex|sub/strict_c.vhd|="
  "--fill 300|in.hex|sub/usage_d.vhd|in.hex|sub/usage_d.vhd|="
)

n=0
for row in "${rows[@]}"; do
  n=$((n + 1))
  IFS='|' read -r options win_in win_out lin_in lin_out how <<<"$row"
  read -r -a options <<<"$options"
  [[ "${options[0]}" == --* ]] || options=(--size "${options[@]}")
  case "$win_in" in @\\*) win_in="$wback${win_in#@}" ;; @*) win_in="$wslash${win_in#@}" ;; esac
  case "$win_out" in @\\*) win_out="$wback${win_out#@}" ;; @*) win_out="$wslash${win_out#@}" ;; esac
  lin_in="${lin_in/#@/$L}"
  lin_out="${lin_out/#@/$L}"
  (cd "$L" && "$linux_cli" "${options[@]}" "$lin_in" "$lin_out" >"$work/l.out" 2>"$work/l.err")
  lrc=$?
  (cd "$W" && "$wine" "$exe" "${options[@]}" "$win_in" "$win_out" >"$work/w.out" 2>"$work/w.err")
  wrc=$?
  what="row $n ($win_in -> $win_out)"
  if [ "$wrc" = 0 ]; then
    written="${lin_out/#$L/$W}"
    [[ "$written" == /* ]] || written="$W/$written"
    [ -f "$written" ] || fail "$what: exit 0 but nothing at $written"
  fi
  [ "$lrc" = "$wrc" ] || fail "$what: exit $wrc, Linux $lrc"
  [ "$(tr -d '\r' <"$work/w.out")" = "$(cat "$work/l.out")" ] ||
    fail "$what: stdout '$(cat "$work/w.out")', Linux '$(cat "$work/l.out")'"
  got="$(tr -d '\r' <"$work/w.err")"
  want="$(cat "$work/l.err")"
  # The messages name the paths as given, quoted or as "romwright-cli: INPUT:";
  # the output first, for a run whose two paths are the same.
  want="${want//\"$lin_out\"/\"@OUT@\"}"
  want="${want//\"$lin_in\"/\"@IN@\"}"
  want="${want/#"romwright-cli: $lin_in:"/"romwright-cli: @IN@:"}"
  want="${want//@OUT@/"$win_out"}"
  want="${want//@IN@/"$win_in"}"
  if [ "$how" = "^" ]; then
    # The system's reason differs; the text up to it must not.
    want="${want%%\". *}\". "
    [[ "$got" == "$want"?* ]] || fail "$what: stderr '$got', want '$want...'"
  else
    [ "$got" = "$want" ] || fail "$what: stderr '$got', want '$want'"
  fi
done

# Every file written or replaced, and nothing else (no temporary left over),
# byte for byte.
diff -r "$L" "$W" >"$work/tree.diff" || fail "written files differ: $(head -c 2000 "$work/tree.diff")"

# What only Windows programs meet, apart from the trees above.
# Writers side by side: runs on one output, half of them from each of two
# inputs, and the output is one input's whole text after every batch,
# whatever run renamed over it while another was checking it. Each run
# succeeds, or is refused as the output being busy: a rename is retried for
# about a second, which a loaded machine can outlast while another run holds
# the output.
S="$work/side"
mkdir -p "$S/a" "$S/b" "$work/side-err"
head -c 4096 /dev/urandom >"$S/a.bin"
head -c 4096 /dev/urandom >"$S/b.bin"
for x in a b; do "$linux_cli" --input binary --size 4k "$S/$x.bin" "$S/$x/rom.vhd" >/dev/null; done
side_failed=0 side_busy=0
busy_text='romwright-cli: Cannot create file "rom.vhd". Access denied'
for batch in $(seq 10); do
  pids=()
  for i in $(seq 10); do
    in=a.bin
    [ $((i % 2)) = 0 ] && in=b.bin
    (cd "$S" && exec "$wine" "$exe" --input binary --size 4k "$in" rom.vhd >/dev/null 2>"$work/side-err/$batch.$i") &
    pids+=($!)
  done
  i=0
  for pid in "${pids[@]}"; do
    i=$((i + 1))
    wait "$pid" && continue
    if [ "$(tr -d '\r' <"$work/side-err/$batch.$i")" = "$busy_text" ]; then
      side_busy=$((side_busy + 1))
    else
      side_failed=$((side_failed + 1))
    fi
  done
  cmp -s "$S/rom.vhd" "$S/a/rom.vhd" || cmp -s "$S/rom.vhd" "$S/b/rom.vhd" ||
    fail "side by side, batch $batch: the output is neither input's text"
done
[ "$side_failed" = 0 ] || fail "side by side: $side_failed of 100 runs failed: $(sort -u "$work"/side-err/* | head -c 500)"
left="$(ls -A "$S" | grep -v -x -e a.bin -e b.bin -e a -e b -e rom.vhd)"
[ -z "$left" ] || fail "side by side left: $left"

# Killed while writing: outright (SIGKILL, where no handler runs and the
# system's deletion of the marked temporary file is all there is) or by
# Ctrl+C (SIGINT). The output is the old one or the whole new one, and
# nothing is beside it. Each run is stopped (SIGSTOP) once its temporary file
# holds some of the text, and is killed only where the test then sees part of
# the text written and the old output in place: the kill lands mid-write
# however fast the machine is. A run that got past that point first counts
# for nothing and is tried again, a bounded number of times.
K="$work/killed"
mkdir -p "$K/run"
printf ':0100000041BE\n' >"$K/run/in.hex"
"$linux_cli" --size 16M --format mem "$K/run/in.hex" "$K/new.mem" >/dev/null
whole="$(stat -c %s "$K/new.mem")"
# Whether a temporary file holds something (builtins only: this is polled).
temp_written() {
  local f
  for f in "$K/run"/.romwright-*; do [ -s "$f" ] && return 0; done
  return 1
}
# Whether process $1 has ended (a zombie, not yet waited for) or every one of
# its threads has stopped.
ended() {
  local state
  read -r state 2>/dev/null <"/proc/$1/stat" || return 0
  state="${state##*) }"
  [ "${state%% *}" = Z ]
}
stopped() {
  local task state
  for task in /proc/"$1"/task/*/stat; do
    read -r state 2>/dev/null <"$task" || return 1
    state="${state##*) }"
    [ "${state%% *}" = T ] || return 1
  done
}
# Whether a temporary file is left that is not the whole new text.
partial_left() {
  local f
  for f in "$K/run"/.romwright-*; do
    [ -e "$f" ] && ! cmp -s "$f" "$K/new.mem" && return 0
  done
  return 1
}
landed=0 tries=0 midway=0 at_rename=0 before="$failures"
# The runs stop at the first failure: each kill that left a file costs the
# wait for the wineserver below.
while [ "$landed" -lt 20 ] && [ "$tries" -lt 200 ] && [ "$failures" = "$before" ]; do
  tries=$((tries + 1))
  sig=KILL
  [ $((landed % 5)) = 4 ] && sig=INT
  echo old >"$K/run/out.mem"
  (cd "$K/run" && exec "$wine" "$exe" --size 16M --format mem in.hex out.mem </dev/null >/dev/null 2>&1) &
  pid=$!
  # Waits for what the run does, not for a time: the deadline only ends a
  # run that hangs, and no slow machine comes near it.
  deadline=$((SECONDS + 300))
  until temp_written || ended "$pid" || [ "$SECONDS" -ge "$deadline" ]; do sleep 0.001; done
  caught=no
  if ! ended "$pid"; then
    kill -STOP "$pid"
    until stopped "$pid" || ended "$pid"; do :; done
    if ! ended "$pid" && [ "$(head -c 4 "$K/run/out.mem")" = old ]; then
      for f in "$K/run"/.romwright-*; do
        [ -e "$f" ] && [ "$(stat -c %s "$f")" -lt "$whole" ] && caught=yes
      done
    fi
    kill -s "$sig" "$pid" 2>/dev/null
    kill -CONT "$pid" 2>/dev/null
  fi
  { wait "$pid"; } 2>/dev/null
  [ "$SECONDS" -lt "$deadline" ] || fail "run $tries wrote no temporary file in 300 s"
  # The wineserver closes a dead process's handles on its own time; a whole
  # text need not go (see below).
  deadline=$((SECONDS + 300))
  while partial_left && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.05; done
  # The one moment a kill can leave a file: between unmarking the whole text
  # and its rename, two calls apart. What is left then is that whole text;
  # anything else left is a failure.
  for f in "$K/run"/.romwright-*; do
    [ -e "$f" ] || continue
    if cmp -s "$f" "$K/new.mem"; then
      at_rename=$((at_rename + 1))
    else
      fail "killed by SIG$sig (run $tries): left ${f##*/} ($(stat -c %s "$f") bytes)"
    fi
    rm -f "$f"
  done
  left="$(ls -A "$K/run" | grep -v -x -e in.hex -e out.mem)"
  [ -z "$left" ] || fail "killed by SIG$sig (run $tries): left $left"
  if [ "$(head -c 4 "$K/run/out.mem")" = old ]; then
    [ "$caught" = yes ] && midway=$((midway + 1))
  elif [ "$caught" = yes ] && [ "$sig" = KILL ]; then
    fail "killed by SIGKILL mid-write (run $tries): the output was replaced"
  else
    cmp -s "$K/run/out.mem" "$K/new.mem" || fail "killed by SIG$sig (run $tries): the output is damaged"
  fi
  [ "$caught" = yes ] && landed=$((landed + 1))
done
[ "$landed" = 20 ] || [ "$failures" != "$before" ] || fail "killed while writing: $landed of 20 kills landed mid-write in $tries runs"

# The rights decide, not the bytes: a read-only output is refused whether the
# run would change it or not (Linux run as root would replace it). And the
# console as input is refused in the system's own words, never a bare number.
R="$work/rights"
mkdir -p "$R"
cp "$W/in.hex" "$R/"
(cd "$R" && "$wine" "$exe" --size 512 in.hex ro.vhd >/dev/null 2>&1)
chmod 444 "$R/ro.vhd"
for size in 512 1k; do
  (cd "$R" && "$wine" "$exe" --size "$size" in.hex ro.vhd >/dev/null 2>"$work/r.err")
  rc=$?
  [ "$rc" = 1 ] && grep -q '^romwright-cli: Cannot create file "ro.vhd"\. ' "$work/r.err" ||
    fail "read-only output, --size $size: exit $rc, '$(cat "$work/r.err")'"
done
(cd "$R" && "$wine" "$exe" CON con.vhd >/dev/null 2>"$work/r.err")
rc=$?
[ "$rc" = 1 ] && [ -s "$work/r.err" ] && ! grep -q 'I/O error' "$work/r.err" ||
  fail "input CON: exit $rc, '$(cat "$work/r.err")'"

# The command line's own words: /? is the help on Windows (and only there),
# -h and -V the short forms; a usage error is one line and a pointer.
(cd "$W" && "$wine" "$exe" --help >"$work/w.help" 2>&1)
"$linux_cli" --help >"$work/l.help"
(cd "$W" && "$wine" "$exe" '/?' >"$work/w.slash" 2>&1) || fail "/?: exit $?"
cmp -s "$work/w.slash" "$work/w.help" || fail "/? shows '$(head -c 300 "$work/w.slash")', not the help"
[ "$(tr -d '\r' <"$work/w.help" | sed 's| (also /?)||')" = "$(cat "$work/l.help")" ] ||
  fail "the help differs from Linux's: $(diff <(tr -d '\r' <"$work/w.help") "$work/l.help" | head -5)"
grep -q -- '-h, --help       show this help (also /?)' "$work/w.help" || fail "the help does not list /?"
[ "$(cd "$W" && "$wine" "$exe" -V 2>&1 | tr -d '\r')" = "$("$linux_cli" --version)" ] || fail "-V is not the version"
(cd "$W" && "$wine" "$exe" --fast in.hex x.vhd >"$work/w.out" 2>"$work/w.err")
rc=$?
[ "$rc" = 2 ] || fail "usage error: exit $rc"
[ "$(tr -d '\r' <"$work/w.err")" = "$(printf "romwright-cli: unknown option '--fast'\nTry 'romwright-cli --help'.")" ] ||
  fail "usage error: '$(cat "$work/w.err")'"
rm -f "$W/x.vhd"

# - reads standard input and writes standard output, in binary: a memory
# file's LF stays an LF, through a file and through a pipe; the input's CR LF
# lines are read as on Linux, redirected and piped.
S="$work/streams"
mkdir -p "$S"
"$linux_cli" --size 512 --format mem --width 16 "$L/in.hex" - >"$S/want.mem"
"$linux_cli" --size 512 --entity rom "$L/in.hex" - >"$S/want.vhd"
(cd "$W" && "$wine" "$exe" --size 512 --format mem --width 16 in.hex - >"$S/file.mem" 2>"$S/file.err")
(cd "$W" && "$wine" "$exe" --size 512 --format mem --width 16 - - <in.hex 2>"$S/redirected.err" |
  cat >"$S/redirected.mem")
(cd "$W" && cat in.hex | "$wine" "$exe" -q --size 512 --format mem --width 16 - - 2>"$S/piped.err" |
  cat >"$S/piped.mem")
(cd "$W" && "$wine" "$exe" --size 512 --entity rom in.hex - 2>"$S/vhd.err" | cat >"$S/piped.vhd")
for got in file redirected piped; do
  cmp -s "$S/$got.mem" "$S/want.mem" || fail "$got: stdout '$(head -c 100 "$S/$got.mem" | od -c | head -3)' is not Linux's"
  [ ! -s "$S/$got.err" ] || fail "$got: stderr '$(cat "$S/$got.err")'"
done
cmp -s "$S/piped.vhd" "$S/want.vhd" || fail "VHDL on stdout differs from Linux's"
(cd "$W" && cat bad.hex | "$wine" "$exe" - x.vhd >"$S/bad.out" 2>"$S/bad.err")
[ "$(tr -d '\r' <"$S/bad.err")" = "romwright-cli: <stdin>:1: 'Z' at position 10 is not a hexadecimal digit" ] ||
  fail "a piped input's message: '$(cat "$S/bad.err")'"
[ ! -e "$W/-" ] || fail "a file named - was written"
rm -f "$W/x.vhd"

# A console shows the message's characters: run on a terminal, where Wine
# gives the program a console and shows its UTF-16 in the terminal's UTF-8.
if command -v script >/dev/null; then
  (cd "$W" && LC_ALL=C.UTF-8 timeout 120 script -qec "'$wine' '$exe' 'Grüße\\nix.hex' sub/x.vhd" /dev/null) \
    >"$work/console.raw" 2>&1
  # The terminal may wrap the line.
  shown="$(sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' "$work/console.raw" | tr -d '\r\n')"
  want='romwright-cli: Grüße\nix.hex: No such file or directory'
  [[ "$shown" == *"$want"* ]] || fail "console shows '$shown', want '$want'"
fi

if [ "$failures" -ne 0 ]; then
  echo "command line under Wine: $failures failure(s) in ${#rows[@]} rows and the checks after them" >&2
  exit 1
fi
echo "command line under Wine: ${#rows[@]} rows, the options, the streams and the console agree with Linux;" \
  "100 runs side by side ($side_busy refused as busy), 20 killed mid-write in $tries runs ($midway kept the old output, $at_rename left the" \
  "whole text between unmarking and renaming), and the read-only and console checks pass"
