#!/usr/bin/env bash
# Firmware into a finished iCE40 bitstream, by examples/ice40/Makefile: the
# design is built once around a placeholder ROM (yosys, nextpnr-ice40), and
# a firmware's memory file is swapped in by icebram.
# A firmware whose fill repeats is swapped in; a firmware of distinct words
# is swapped in and out again, which must give the placeholder's bitstream
# back byte for byte: icebram found every one of its words.
#   ice40-patch.sh ROMWRIGHT_CLI    (exit 77: a tool is missing)
set -euo pipefail
cli="$1"
here="$(cd "$(dirname "$0")" && pwd)"
. "$here/../support/script-tools.sh"
need_tools "apt-get install yosys nextpnr-ice40 fpga-icestorm srecord make" yosys nextpnr-ice40 icebram icepack srec_cat make
make_work
cd "$work"
fail() { echo "ice40: $*" >&2; exit 1; }
cp "$here/../../examples/ice40/Makefile" "$here/../../examples/ice40/top.v" .
run() { make -s ROMWRIGHT="$cli" "$@" >make.log 2>&1 || fail "make $*: $(cat make.log)"; }

# 3 KiB of a repeated text, the last KiB the fill: built into the design, no
# tool could find this ROM again.
srec_cat -generate 0 0xC00 -repeat-string "Romwright firmware " -o repeats.hex -intel
run FIRMWARE=repeats.hex
cmp -s top.asc placeholder.asc && fail "the firmware changed nothing"
[ -s top.bin ] || fail "no top.bin"
grep -q '^\.ram_data' placeholder.asc || fail "the ROM is in no block RAM"

# The same bitstream built again for another firmware: nothing but the swap.
head -c 4096 /dev/urandom >distinct.bin
"$cli" --input binary --size 4k --width 32 --format mem distinct.bin distinct.mem >/dev/null
icebram fwrom.mem distinct.mem <placeholder.asc >distinct.asc || fail "icebram could not swap in distinct.mem"
icebram distinct.mem fwrom.mem <distinct.asc >back.asc || fail "icebram could not find distinct.mem's words"
cmp -s back.asc placeholder.asc || fail "swapping back did not give the placeholder's bitstream"
echo "ice40: patched and swapped back"
