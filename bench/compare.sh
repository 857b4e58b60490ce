#!/usr/bin/env bash
# Whole-process figures for romwright-cli, printed as a Markdown table:
#   - a 32 KiB image (--size 32k), in the case style and in the sync style,
#     each against the machine's floor (bench/floor.c,
#     built static: it reads the input and writes an output of the same size
#     through a temporary file renamed over the target, computing nothing)
#     and against `srec_cat IN -intel -o OUT -VHDL`, one run of each in turn,
#     medians and their ratios;
#   - a 256 MiB input (the image's data records repeated) against `wc -l` on
#     the same file from the page cache, and romwright-cli's peak RSS there,
#     read from the file and through a pipe;
#   - 256 MiB inputs of nothing but line ends, blanks or CRs, whose
#     throughput must reach the records';
#   - every other format at 32 KiB, every format at 1 MiB and wider words at
#     1 MiB, each against the floor for its own output's size: at most 1.15x.
# Each run is timed by hyperfine without a shell (-N), so the figures hold the
# process from its start to its end and not the cost of forking a shell.
# Before each run every output is replaced by the output of another image, as
# in a rebuild after a change: romwright-cli leaves an output alone when its
# bytes would not change, and the figures are of writing.
# Builds nothing: usage: bench/compare.sh [PATH_TO_ROMWRIGHT_CLI]
# (default $ROMWRIGHT_CLI, else build/src/cli/romwright-cli in the repository).
# Needs a C compiler with a static libc, srec_cat (srecord), hyperfine and
# /usr/bin/time (time). Exits 1 when a target is missed.
set -euo pipefail
export LC_ALL=C # EPOCHREALTIME with a "." and byte-wise tools

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli=${1:-${ROMWRIGHT_CLI:-$repo/build/src/cli/romwright-cli}}
# The median of a run's 101 rounds moved the ratio to the floor by about
# 0.05x either way (one standard deviation, by resampling the rounds);
# 301 rounds bring that to 0.03x.
small_runs=${SMALL_RUNS:-301}
big_runs=${BIG_RUNS:-5}
big_bytes=$((256 * 1024 * 1024))

[[ -x $cli ]] && cli=$(realpath "$cli") || { echo "romwright-cli not found at $cli (build it, or pass its path)" >&2; exit 2; }
command -v cc >/dev/null || { echo "cc missing (apt-get install build-essential)" >&2; exit 2; }
command -v srec_cat >/dev/null || { echo "srec_cat missing (apt-get install srecord)" >&2; exit 2; }
command -v hyperfine >/dev/null || { echo "hyperfine missing (apt-get install hyperfine)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time missing (apt-get install time)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/romwright-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

# One run of each command line given, in turn, $stale run before each: their
# microseconds of wall time, one line each, output discarded.
micros() {
    hyperfine -N --runs 1 --style none --prepare "$stale" --export-csv times.csv "$@" >/dev/null
    # command,mean,stddev,median,user,system,min,max: the mean of one run
    awk -F, 'NR > 1 { printf "%d\n", $(NF - 6) * 1e6 }' times.csv
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# A fixed-seed 32 KiB image in 16-byte data records.
image() {
awk -v seed="$1" 'BEGIN {
    srand(seed)
    for (a = 0; a < 32768; a += 16) {
        line = sprintf(":10%04X00", a); sum = 16 + int(a / 256) + a % 256
        for (i = 0; i < 16; i++) { b = int(rand() * 256); line = line sprintf("%02X", b); sum += b }
        printf "%s%02X\n", line, (256 - sum % 256) % 256
    }
    print ":00000001FF"
}'
}
image 32768 > image.hex
image 1 > stale.hex
srec_cat image.hex -intel -o /dev/null -VHDL # checks the records

cc -O2 -static -o floor.built "$repo/bench/floor.c"
# Both programs timed from copies made the same way: how an executable's
# file came into the page cache (a linker's writes, a copy, a read from disk)
# moves the cost of starting it by a tenth of these figures.
cp floor.built floor && rm floor.built
cp "$cli" romwright-cli && cli=$work/romwright-cli
"$cli" --size 32k image.hex rom.vhd >/dev/null
vhd_bytes=$(stat -c %s rom.vhd)
"$cli" --style sync --size 32k image.hex sync.vhd >/dev/null
sync_bytes=$(stat -c %s sync.vhd)
"$cli" --size 32k --entity rom stale.hex stale.vhd >/dev/null
"$cli" --style sync --size 32k --entity sync stale.hex stale-sync.vhd >/dev/null

: > small_rw.txt; : > small_srec.txt; : > small_floor.txt; : > small_sync.txt; : > small_floor_sync.txt
qcli=$(printf %q "$cli")
small=("./floor image.hex floor.vhd $vhd_bytes" "$qcli --size 32k image.hex rom.vhd"
    "srec_cat image.hex -intel -o srec.vhd -VHDL"
    "./floor image.hex floor-sync.vhd $sync_bytes" "$qcli --style sync --size 32k image.hex sync.vhd")
# Each command's own output replaced just before it, and nothing else: the
# copies are dirty pages the kernel writes back while later commands run.
prep=("cp stale.vhd floor.vhd" "cp stale.vhd rom.vhd" "cp stale.vhd srec.vhd"
    "cp stale-sync.vhd floor-sync.vhd" "cp stale-sync.vhd sync.vhd")
# Each round runs the five in a fresh random order (seeded, so runs repeat):
# a command is slowed by the one before it (its writeback, srec_cat's 25 ms),
# and in a fixed cyclic order each would always follow the same one.
RANDOM=1
n=${#small[@]}
for ((i = 0; i < small_runs; i++)); do
    perm=($(seq 0 $((n - 1))))
    for ((j = n - 1; j > 0; j--)); do
        r=$((RANDOM % (j + 1)))
        t=${perm[j]} perm[j]=${perm[r]} perm[r]=$t
    done
    order=() preps=()
    for j in "${perm[@]}"; do order+=("${small[j]}"); preps+=(--prepare "${prep[j]}"); done
    hyperfine -N --runs 1 --style none "${preps[@]}" --export-csv times.csv "${order[@]}" >/dev/null
    mapfile -t ran < <(awk -F, 'NR > 1 { printf "%d\n", $(NF - 6) * 1e6 }' times.csv)
    times=()
    for ((j = 0; j < n; j++)); do times[perm[j]]=${ran[j]}; done
    floor=${times[0]} rw=${times[1]} srec=${times[2]} floor_sync=${times[3]} sync=${times[4]}
    echo "$floor" >> small_floor.txt
    echo "$rw" >> small_rw.txt
    echo "$srec" >> small_srec.txt
    echo "$floor_sync" >> small_floor_sync.txt
    echo "$sync" >> small_sync.txt
done
floor_us=$(median < small_floor.txt)
rw_us=$(median < small_rw.txt)
srec_us=$(median < small_srec.txt)
floor_sync_us=$(median < small_floor_sync.txt)
sync_us=$(median < small_sync.txt)
"$cli" --size 32k image.hex rom.vhd >/dev/null # removed before the last run's later commands

# Every format at 32 KiB and at 1 MiB (a 1 MiB image in extended linear
# address records), and wider words at 1 MiB: each against the floor writing
# as many bytes as its output, each output replaced by the stale image's
# first, the pair's order alternating; medians of SHAPE_RUNS rounds. Target:
# at most 1.15x the floor each. The default shape at 32 KiB is the rows above.
shape_runs=${SHAPE_RUNS:-51}
awk -v seed=5 'BEGIN {
    srand(seed)
    for (a = 0; a < 1048576; a += 16) {
        if (a % 65536 == 0) { hi = a / 65536; printf ":02000004%04X%02X\n", hi, (256 - (6 + hi) % 256) % 256 }
        lo = a % 65536
        line = sprintf(":10%04X00", lo); sum = 16 + int(lo / 256) + lo % 256
        for (i = 0; i < 16; i++) { b = int(rand() * 256); line = line sprintf("%02X", b); sum += b }
        printf "%s%02X\n", line, (256 - sum % 256) % 256
    }
    print ":00000001FF"
}' > image1m.hex
srec_cat image1m.hex -intel -o /dev/null -binary # checks the records
# size, output file, options
shapes=(
    "32k mf.mem --format mem" "32k mf.mif --format mif" "32k mf.coe --format coe"
    "32k mf.v --format verilog"
    "1M mf.vhd" "1M mf.vhd --style sync" "1M mf.v --format verilog"
    "1M mf.mem --format mem" "1M mf.mif --format mif" "1M mf.coe --format coe"
    "1M mf.vhd --width 32" "1M mf.vhd --style sync --width 32 --endian big" "1M mf.mem --format mem --width 64"
)
: > shape_rows.txt
shapes_ok=1
for shape in "${shapes[@]}"; do
    read -r size out opts <<< "$shape"
    in=image.hex; [[ $size == 1M ]] && in=image1m.hex
    # shellcheck disable=SC2086
    "$cli" --extended --size "$size" $opts "$in" "$out" >/dev/null
    out_bytes=$(stat -c %s "$out")
    # shellcheck disable=SC2086
    "$cli" --size "$size" $opts stale.hex "stale_$out" >/dev/null
    pair=("$qcli --extended --size $size $opts $in $out" "./floor $in floor.out $out_bytes")
    pair_prep=("cp stale_$out $out" "cp stale_$out floor.out")
    : > mf_rw.txt; : > mf_floor.txt
    for ((i = 0; i < shape_runs; i++)); do
        a=$((i % 2)) b=$((1 - i % 2))
        hyperfine -N --runs 1 --style none --prepare "${pair_prep[a]}" --prepare "${pair_prep[b]}" \
            --export-csv times.csv "${pair[a]}" "${pair[b]}" >/dev/null
        mapfile -t ran < <(awk -F, 'NR > 1 { printf "%d\n", $(NF - 6) * 1e6 }' times.csv)
        echo "${ran[a]}" >> mf_rw.txt
        echo "${ran[b]}" >> mf_floor.txt
    done
    awk -v o="${opts:---format vhdl}" -v s="$size" -v n="$shape_runs" -v bytes="$out_bytes" -v rw="$(median < mf_rw.txt)" \
        -v floor="$(median < mf_floor.txt)" 'BEGIN {
        r = rw / floor
        printf "| %s image, %s, whole process, median of %d | %.2f ms | floor %.2f ms (%d bytes) | <= 1.15x the floor | %.3fx %s |\n",
            s == "1M" ? "1 MiB" : "32 KiB", o, n, rw / 1000, floor / 1000, bytes, r, r <= 1.15 ? "PASS" : "FAIL"
        exit r > 1.15
    }' >> shape_rows.txt || shapes_ok=0
    rm -f "$out" "stale_$out" floor.out
done
rm -f image1m.hex

# The big input: whole copies of the data records, one end record at the end.
grep -v '^:......01' image.hex > records.hex
copies=$(( (big_bytes + $(stat -c %s records.hex) - 1) / $(stat -c %s records.hex) ))
for ((i = 0; i < 64; i++)); do cat records.hex; done > chunk.hex
{
    for ((i = 0; i < copies / 64; i++)); do cat chunk.hex; done
    for ((i = 0; i < copies % 64; i++)); do cat records.hex; done
    echo ":00000001FF"
} > big.hex
rm chunk.hex
size=$(stat -c %s big.hex)
mkdir big
# Into the page cache, and its 256 MiB of dirty pages written back first:
# otherwise the disk's writeback runs through the timed runs that follow.
cat big.hex > /dev/null
sync
stale="cp stale.vhd big/rom.vhd"

: > big_rw.txt; : > big_wc.txt; : > big_rss.txt
for ((i = 0; i < big_runs; i++)); do
    { read -r wc; read -r rw; } < <(micros "wc -l big.hex" "$qcli --size 32k big.hex big/rom.vhd")
    echo "$wc" >> big_wc.txt
    echo "$rw" >> big_rw.txt
    cp stale.vhd big/rom.vhd
    /usr/bin/time -o rss.txt -f %M "$cli" --size 32k big.hex big/rom.vhd >/dev/null
    cat rss.txt >> big_rss.txt
done
# The same input through a pipe, which is read whole before the run.
cp stale.vhd big/rom.vhd
cat big.hex | /usr/bin/time -o rss.txt -f %M "$cli" --size 32k - big/rom.vhd >/dev/null
pipe_rss_kib=$(cat rss.txt)
rm big.hex

# Inputs with no record at all: as fast as records, whatever they hold. The
# slowest of the four, each the median of three runs.
: > blank_rw.txt
stale="cp stale.vhd blank.vhd"
for fill in '\n' ' ' '\r' ' \r\t\n'; do
    awk -v f="$fill" -v n="$big_bytes" 'BEGIN { s = f; while (length(s) < 65536) s = s s; s = substr(s, 1, 65536)
        for (i = 0; i < n / 65536; i++) printf "%s", s }' > blank.hex
    cat blank.hex > /dev/null
    sync
    for ((i = 0; i < 3; i++)); do micros "$qcli --size 32k blank.hex blank.vhd"; done | median >> blank_rw.txt
done
rm -f blank.hex
blank_us=$(sort -n blank_rw.txt | tail -n 1)

cmp -s big/rom.vhd rom.vhd || { echo "the big input's output differs from the image's" >&2; exit 1; }
wc_us=$(median < big_wc.txt)
big_us=$(median < big_rw.txt)
rss_kib=$(sort -n big_rss.txt | tail -n 1)

awk -v sync="$sync_us" -v floorsync="$floor_sync_us" -v blank="$blank_us" -v bytes="$big_bytes" -v rw="$rw_us" -v srec="$srec_us" -v floor="$floor_us" -v wc="$wc_us" -v big="$big_us" -v size="$size" \
    -v rss="$rss_kib" -v prss="$pipe_rss_kib" -v sr="$small_runs" -v br="$big_runs" -v shapes="$shapes_ok" 'BEGIN {
    ratio = srec / rw;  ok1 = ratio >= 5
    over = rw / floor;  ok0 = over <= 1.15
    overs = sync / floorsync; ok5 = overs <= 1.15
    mbs = size / big;   wcmbs = size / wc;  share = mbs / wcmbs;  ok2 = share >= 0.5
    rssmib = rss / 1024; ok3 = rssmib < 64
    bmbs = bytes / blank; ok4 = bmbs >= mbs
    printf "| Measure | romwright-cli | Reference | Target | Result |\n"
    printf "|---|---|---|---|---|\n"
    printf "| 32 KiB image, whole process, median of %d | %.2f ms | floor %.2f ms | <= 1.15x the floor | %.3fx %s |\n", sr, rw / 1000, floor / 1000, over, ok0 ? "PASS" : "FAIL"
    printf "| 32 KiB image, --style sync, whole process, median of %d | %.2f ms | floor %.2f ms | <= 1.15x the floor | %.3fx %s |\n", sr, sync / 1000, floorsync / 1000, overs, ok5 ? "PASS" : "FAIL"
    printf "| 32 KiB image, whole process, median of %d | %.2f ms | srec_cat -VHDL %.2f ms (%.1fx the floor) | >= 5x faster | %.1fx %s |\n", sr, rw / 1000, srec / 1000, srec / floor, ratio, ok1 ? "PASS" : "FAIL"
    printf "| %.0f MiB input, throughput, median of %d | %.0f MB/s | wc -l %.0f MB/s | >= 0.5x wc -l | %.2fx %s |\n", size / 1048576, br, mbs, wcmbs, share, ok2 ? "PASS" : "FAIL"
    printf "| %.0f MiB input, peak RSS, highest of %d | %.1f MiB | | < 64 MiB | %s |\n", size / 1048576, br, rssmib, ok3 ? "PASS" : "FAIL"
    prssmib = prss / 1024; ok6 = prssmib < 64
    printf "| %.0f MiB input through a pipe, peak RSS | %.1f MiB | | < 64 MiB | %s |\n", size / 1048576, prssmib, ok6 ? "PASS" : "FAIL"
    printf "| 256 MiB of only LF, blanks, CR or a mix, slowest of the four | %.0f MB/s | the records %.0f MB/s | as fast | %.2fx %s |\n", bmbs, mbs, bmbs / mbs, ok4 ? "PASS" : "FAIL"
    while ((getline row < "shape_rows.txt") > 0) print row
    exit !(ok0 && ok1 && ok2 && ok3 && ok4 && ok5 && ok6 && shapes)
}'
