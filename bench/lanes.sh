#!/usr/bin/env bash
# Four byte lanes against one full-width output, printed as a Markdown table:
# a 1 MiB random image (Intel HEX, fixed seed) made into a 32-bit $readmemh
# file, and into four 8-bit ones by --lanes 4, from the same bytes.
# Target: the lanes' time at most 1.2x the full width's (medians of RUNS, the
# pair's order alternating). The lanes joined back must be the full width's
# words. Builds nothing: usage: bench/lanes.sh [PATH_TO_ROMWRIGHT_CLI]
# (default $ROMWRIGHT_CLI, else build/src/cli/romwright-cli). Needs srec_cat
# and hyperfine. Exits 1 when the target is missed.
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli=${1:-${ROMWRIGHT_CLI:-$repo/build/src/cli/romwright-cli}}
runs=${RUNS:-21}
[[ -x $cli ]] && cli=$(realpath "$cli") || { echo "romwright-cli not found at $cli (build it, or pass its path)" >&2; exit 2; }
for tool in srec_cat hyperfine; do
    command -v "$tool" >/dev/null || { echo "$tool missing" >&2; exit 2; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/romwright-lanes.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

awk 'BEGIN { srand(5); for (i = 0; i < 1048576; i++) printf "%c", int(rand() * 256) }' > rom.bin
[[ $(stat -c %s rom.bin) == 1048576 ]] || { echo "awk wrote no 1 MiB image" >&2; exit 2; }
srec_cat rom.bin -binary -o rom.hex -intel -obs 16
whole=("$cli" --extended --width 32 --size 1M --format mem rom.hex whole.mem)
lanes=("$cli" --extended --width 32 --size 1M --format mem --lanes 4 rom.hex lane.mem)
"${whole[@]}" >/dev/null
"${lanes[@]}" >/dev/null
paste -d '' lane_3.mem lane_2.mem lane_1.mem lane_0.mem | cmp -s - whole.mem ||
    { echo "the lanes joined differ from the full width" >&2; exit 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
: > whole_us.txt; : > lanes_us.txt
pair=("${whole[*]}" "${lanes[*]}")
for ((i = 0; i < runs; i++)); do
    a=$((i % 2)) b=$((1 - i % 2))
    hyperfine -N --runs 1 --style none --prepare "rm -f whole.mem lane_0.mem lane_1.mem lane_2.mem lane_3.mem" \
        --export-csv times.csv "${pair[a]}" "${pair[b]}" >/dev/null
    mapfile -t ran < <(awk -F, 'NR > 1 { printf "%d\n", $(NF - 6) * 1e6 }' times.csv)
    echo "${ran[a]}" >> whole_us.txt
    echo "${ran[b]}" >> lanes_us.txt
done
w=$(median < whole_us.txt) l=$(median < lanes_us.txt)
ratio=$(awk -v l="$l" -v w="$w" 'BEGIN { printf "%.2f", l / w }')
echo "| run | median |"
echo "|---|---|"
echo "| one 32-bit output | $((w / 1000)).$(( (w % 1000) / 100 )) ms |"
echo "| four 8-bit lanes | $((l / 1000)).$(( (l % 1000) / 100 )) ms (${ratio}x) |"
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.2) }' || { echo "target missed: lanes at most 1.2x" >&2; exit 1; }
