#!/usr/bin/env bash
# ELF input against Intel HEX, printed as a Markdown table: a 200 MB ELF
# (x86-64, built here) whose one loadable segment holds 64 KiB, the rest a
# debug section no segment covers, made into a 64 KiB memory file by --input
# elf and, from objcopy's HEX of the same ELF, by --input ihex --extended.
# Targets: time at most 1.2x the HEX's (medians of RUNS, the pair's order
# alternating), peak RSS
# within 4 MiB of the HEX's (highest of RUNS): the ELF is read by its program
# headers, never whole. Both ROMs must be the same bytes.
# Builds nothing of Romwright: usage: bench/elf.sh [PATH_TO_ROMWRIGHT_CLI]
# (default $ROMWRIGHT_CLI, else build/src/cli/romwright-cli). Needs gcc,
# objcopy, hyperfine and /usr/bin/time (time). Exits 1 when a target is missed.
set -euo pipefail
export LC_ALL=C

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli=${1:-${ROMWRIGHT_CLI:-$repo/build/src/cli/romwright-cli}}
runs=${RUNS:-21}
[[ -x $cli ]] && cli=$(realpath "$cli") || { echo "romwright-cli not found at $cli (build it, or pass its path)" >&2; exit 2; }
for tool in gcc objcopy hyperfine; do
    command -v "$tool" >/dev/null || { echo "$tool missing" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time missing (apt-get install time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/romwright-elf.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# 64 KiB of code and data in ROM at 0x08000000, from a fixed seed.
awk 'BEGIN { srand(3); printf "const unsigned char rom[65536 - 64] = {"
    for (i = 0; i < 65536 - 64; i++) printf "%d,", int(rand() * 256); print "};\nvoid _start(void) { for (;;) {} }" }' > fw.c
cat > fw.ld <<'LD'
MEMORY { ROM (rx) : ORIGIN = 0x08000000, LENGTH = 64K }
SECTIONS { .text : { *(.text*) } > ROM  .rodata : { *(.rodata*) } > ROM
           /DISCARD/ : { *(.note*) *(.eh_frame*) *(.comment) } }
LD
gcc -Os -fno-pie -no-pie -static -nostdlib -ffreestanding -Wl,--build-id=none -T fw.ld -o small.elf fw.c
head -c $((200 * 1000 * 1000)) /dev/urandom > debug.bin
objcopy --add-section .debug_junk=debug.bin small.elf fw.elf
rm debug.bin
objcopy -O ihex fw.elf fw.hex
cat fw.elf fw.hex > /dev/null

elf=("$cli" --input elf --base 0x08000000 --size 64k --format mem fw.elf elf.mem)
hex=("$cli" --input ihex --extended --base 0x08000000 --size 64k --format mem fw.hex hex.mem)
"${elf[@]}" >/dev/null
"${hex[@]}" >/dev/null
cmp -s elf.mem hex.mem || { echo "the ELF's ROM differs from the HEX's" >&2; exit 1; }

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
: > elf_us.txt; : > hex_us.txt; : > elf_rss.txt; : > hex_rss.txt
pair=("${elf[*]}" "${hex[*]}")
for ((i = 0; i < runs; i++)); do
    a=$((i % 2)) b=$((1 - i % 2))
    hyperfine -N --runs 1 --style none --prepare "rm -f elf.mem hex.mem" --export-csv times.csv \
        "${pair[a]}" "${pair[b]}" >/dev/null
    mapfile -t ran < <(awk -F, 'NR > 1 { printf "%d\n", $(NF - 6) * 1e6 }' times.csv)
    echo "${ran[a]}" >> elf_us.txt
    echo "${ran[b]}" >> hex_us.txt
    rm -f elf.mem hex.mem
    /usr/bin/time -o rss.txt -f %M "${elf[@]}" >/dev/null && cat rss.txt >> elf_rss.txt
    /usr/bin/time -o rss.txt -f %M "${hex[@]}" >/dev/null && cat rss.txt >> hex_rss.txt
done
awk -v elf="$(median < elf_us.txt)" -v hex="$(median < hex_us.txt)" -v erss="$(sort -n elf_rss.txt | tail -n 1)" \
    -v hrss="$(sort -n hex_rss.txt | tail -n 1)" -v size="$(stat -c %s fw.elf)" -v n="$runs" 'BEGIN {
    r = elf / hex; ok1 = r <= 1.2
    d = (erss - hrss) / 1024; ok2 = d <= 4
    printf "| Measure | --input elf | --input ihex (objcopy) | Target | Result |\n|---|---|---|---|---|\n"
    printf "| %.0f MB ELF, 64 KiB loaded, whole process, median of %d | %.2f ms | %.2f ms | <= 1.2x | %.2fx %s |\n",
        size / 1e6, n, elf / 1000, hex / 1000, r, ok1 ? "PASS" : "FAIL"
    printf "| the same, peak RSS, highest of %d | %.1f MiB | %.1f MiB | within 4 MiB | %+.1f MiB %s |\n",
        n, erss / 1024, hrss / 1024, d, ok2 ? "PASS" : "FAIL"
    exit !(ok1 && ok2)
}'
