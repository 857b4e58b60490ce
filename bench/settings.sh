#!/usr/bin/env bash
# The settings' load and save (the core's part, no window) on 100 MiB
# settings files, against `wc -l` over the same file, printed as a Markdown
# table: one file of 100 MiB of empty lines before [Layout], one of 100 lines
# of 1 MiB each. Targets: at most 10x wc -l's time, peak RSS below 3x the
# file's size. Each run is timed by hyperfine without a shell (-N); the save
# replaces the file and waits for the disk, as the window's save does.
# Builds nothing: usage: bench/settings.sh [PATH_TO_BENCH_INI]
# (default build/bench/bench_ini, built with -DROMWRIGHT_BUILD_BENCH=ON).
# Needs hyperfine and /usr/bin/time (time). Exits 1 when a target is missed.
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench=${1:-$repo/build/bench/bench_ini}
runs=${RUNS:-5}
[[ -x $bench ]] && bench=$(realpath "$bench") || { echo "bench_ini not found at $bench" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine missing (apt-get install hyperfine)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time missing (apt-get install time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/romwright-settings.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

layout='[Layout]\nHexFileName=/home/user/designs/rom.hex\nVHDLFileName=/home/user/designs/rom.vhd\nMemorySize=3\n'
mib=$((1024 * 1024))
{ printf '; settings\n'; head -c $((100 * mib)) /dev/zero | tr '\0' '\n'; printf "$layout"; } > blank.ini
{
    printf '[Notes]\n'
    line=$(head -c $((mib - 6)) /dev/zero | tr '\0' 'x')
    for ((i = 0; i < 100; i++)); do printf 'Note=%s\n' "$line"; done
    printf "$layout"
} > long.ini

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "| Settings file | load + save | wc -l | Time target | Peak RSS | RSS target |"
echo "|---|---|---|---|---|---|"
ok=1
for name in blank long; do
    file=$name.ini
    before=$(sed -n '/^\[Layout\]/,$p' "$file")
    : > bench.txt; : > wc.txt; : > rss.txt
    for ((i = 0; i < runs; i++)); do
        hyperfine -N --runs 1 --style none --export-csv t.csv "wc -l $file" "$bench $file" >/dev/null
        awk -F, 'NR == 2 { printf "%d\n", $(NF - 6) * 1e6 } ' t.csv >> wc.txt
        awk -F, 'NR == 3 { printf "%d\n", $(NF - 6) * 1e6 } ' t.csv >> bench.txt
        /usr/bin/time -o r.txt -f %M "$bench" "$file"
        cat r.txt >> rss.txt
    done
    [[ $(sed -n '/^\[Layout\]/,$p' "$file") == "$before" ]] || { echo "$file: the settings did not survive" >&2; exit 1; }
    awk -v b="$(median < bench.txt)" -v w="$(median < wc.txt)" -v rss="$(sort -n rss.txt | tail -n 1)" \
        -v size="$(stat -c %s "$file")" -v name="$name" -v runs="$runs" 'BEGIN {
        what = name == "blank" ? "100 MiB of empty lines, then [Layout]" : "100 lines of 1 MiB, then [Layout]"
        t = b / w; r = rss * 1024 / size
        printf "| %s, median of %d | %.0f ms | %.0f ms | <= 10x: %.1fx %s | %.0f MiB | < 3x: %.2fx %s |\n", what, runs, b / 1000, w / 1000, t, t <= 10 ? "PASS" : "FAIL", rss / 1024, r, r < 3 ? "PASS" : "FAIL"
        exit !(t <= 10 && r < 3)
    }' || ok=0
done
exit $((1 - ok))
