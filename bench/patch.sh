#!/usr/bin/env bash
# A new firmware into an iCE40 bitstream, two ways, as a Markdown table:
#   rebuild  the ROM written with the firmware, then yosys synth_ice40,
#            nextpnr-ice40 and icepack, as a flow without patching runs;
#   patch    examples/ice40's rules once the placeholder's bitstream is
#            built: romwright-cli --format mem, icebram and icepack.
# The design is examples/ice40's, its ROM grown to SIZE (8k by default:
# 2,048 words of 32 bits fill all sixteen block RAMs of an HX1K).
#
# Usage: bench/patch.sh [romwright-cli] (default build/src/cli/romwright-cli)
# Needs yosys, nextpnr-ice40, icebram, icepack and srec_cat. RUNS=3 by default.
set -euo pipefail

cli=$(realpath "${1:-build/src/cli/romwright-cli}")
here=$(cd "$(dirname "$0")/.." && pwd)
size=${SIZE:-8k}
runs=${RUNS:-3}
for tool in yosys nextpnr-ice40 icebram icepack srec_cat make; do
  command -v "$tool" >/dev/null || { echo "bench/patch.sh: $tool not found" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$here/examples/ice40/Makefile" "$here/examples/ice40/top.v" .
srec_cat -generate 0 0x1800 -repeat-string "Romwright firmware " -o firmware.hex -intel
shape="ROM_SHAPE=--size $size --width 32"
make -s ROMWRIGHT="$cli" "$shape" placeholder.asc fwrom.mem >/dev/null 2>&1

now() { date +%s.%N; }
best() { sort -n | head -n 1; }
rebuild() {
  "$cli" --size "$size" --width 32 --format verilog --style sync firmware.hex rebuilt/fwrom.v >/dev/null
  (cd rebuilt && yosys -q -p 'read_verilog ../top.v fwrom.v; synth_ice40 -top top -json top.json' &&
     nextpnr-ice40 -q --hx1k --package vq100 --pcf-allow-unconstrained --json top.json --asc top.asc 2>/dev/null &&
     icepack top.asc top.bin)
}
patch() {
  rm -f firmware.mem top.asc top.bin
  make -s ROMWRIGHT="$cli" "$shape" top.bin >/dev/null
}
mkdir rebuilt
for way in rebuild patch; do
  for ((k = 0; k < runs; k++)); do
    start=$(now)
    "$way"
    awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.2f\n", b - a }'
  done | best >"$way.s"
done
echo "| $size ROM of 32-bit words, HX1K | seconds (best of $runs) |"
echo "|---|---|"
echo "| rebuild: yosys, nextpnr-ice40, icepack | $(cat rebuild.s) |"
echo "| patch: romwright-cli --format mem, icebram, icepack | $(cat patch.s) |"
