#!/usr/bin/env bash
# Yosys synthesis of a 32 KiB ROM, two ways, as a Markdown table:
#   Verilog  romwright-cli --format verilog --style sync: an array that
#            $readmemh fills from the .mem file beside it;
#   GHDL     romwright-cli --style sync (VHDL), then ghdl --synth
#            --out=verilog, which writes the words as an initial block of
#            one assignment each.
# Each Yosys run (synth_ice40 and synth_ecp5) is stopped after LIMIT seconds.
# The goal: the Verilog path within 60 s for each target.
#
# Usage: bench/synth.sh [romwright-cli] (default build/src/cli/romwright-cli)
# Needs yosys, ghdl (with synthesis) and srec_cat. LIMIT=600 by default.
set -euo pipefail

cli=$(realpath "${1:-build/src/cli/romwright-cli}")
limit=${LIMIT:-600}
for tool in yosys ghdl srec_cat timeout; do
  command -v "$tool" >/dev/null || { echo "bench/synth.sh: $tool not found" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The same 32 KiB on every run, every byte used.
LC_ALL=C awk 'BEGIN { srand(1); for (i = 0; i < 32768; i++) printf "%c", int(rand() * 256) }' >image.bin
srec_cat image.bin -binary -o image.hex -intel

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

# yosys on file for top with script; prints "<seconds> s" (or the limit
# passed) and the block RAM cells of the result.
synth() {
  local file=$1 top=$2 script=$3 cell=$4 log=$5 start status
  start=$(now)
  status=0
  timeout "$limit" yosys -q -p "read_verilog $file; $script -top $top; tee -o $log.stat stat" >"$log" 2>&1 || status=$?
  if [ "$status" -eq 124 ]; then
    printf '> %s s (stopped) |' "$limit"
  elif [ "$status" -ne 0 ]; then
    printf 'failed (%s) |' "$log"
  else
    printf '%s s, %s %s |' "$(seconds "$start" "$(now)")" \
      "$(awk -v c="$cell" '$1 == c { n = $2 } END { print n + 0 }' "$log.stat")" "$cell"
  fi
}

row() {
  local name=$1 convert=$2 file=$3 top=$4
  printf '| %s | %s s | ' "$name" "$convert"
  synth "$file" "$top" synth_ice40 SB_RAM40_4K "$top.ice40.log"
  printf ' '
  synth "$file" "$top" synth_ecp5 DP16KD "$top.ecp5.log"
  printf '\n'
}

start=$(now)
"$cli" --format verilog --style sync --size 32k image.hex rom_v.v >/dev/null
verilog=$(seconds "$start" "$(now)")

start=$(now)
"$cli" --style sync --size 32k image.hex rom_g.vhd >/dev/null
ghdl -a rom_g.vhd
ghdl --synth --out=verilog rom_g >rom_g.v 2>/dev/null
ghdl_time=$(seconds "$start" "$(now)")

echo "32 KiB ROM, 8-bit words; $(yosys -V | cut -d' ' -f1-2), $(ghdl --version | head -1 | cut -d' ' -f1-2)"
echo
echo "| Path | to Verilog | synth_ice40 | synth_ecp5 |"
echo "|---|---|---|---|"
row 'romwright Verilog, sync ($readmemh)' "$verilog" rom_v.v rom_v
row 'romwright VHDL, sync -> ghdl --synth (initial block)' "$ghdl_time" rom_g.v rom_g
